#include <qarn/sys/type_info.hpp>

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

namespace qarn::algorithm::tags {
struct MzTag {};
}  // namespace qarn::algorithm::tags

namespace {

struct LocalToThisFile {};

TEST(NiceName, DemanglesFundamentalAndLibraryTypes) {
  EXPECT_EQ(qarn::sys::niceName(typeid(int)), "int");
  EXPECT_EQ(qarn::sys::niceName(typeid(void)), "void");
  EXPECT_EQ(qarn::sys::niceName(typeid(double)), "double");
  EXPECT_EQ(qarn::sys::niceName(typeid(std::string)),
            "std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >");
  EXPECT_EQ(qarn::sys::niceName(typeid(std::vector<std::vector<int>>)),
            "std::vector<std::vector<int, std::allocator<int> >, std::allocator<std::vector<int, "
            "std::allocator<int> > > >");
}

TEST(NiceName, QualifiedAndFileLocalTypes) {
  EXPECT_EQ(qarn::sys::niceName(typeid(qarn::algorithm::tags::MzTag)), "qarn::algorithm::tags::MzTag");
  // Types in an anonymous namespace carry a '*' mark in their mangled name.
  EXPECT_EQ(qarn::sys::niceName(typeid(LocalToThisFile)), "(anonymous namespace)::LocalToThisFile");
}

TEST(Identifiers, ThreadIdsStableWithinAndDistinctAcrossThreads) {
  const auto mine = qarn::sys::currentThreadIdBits();
  EXPECT_EQ(mine, qarn::sys::currentThreadIdBits());
  std::uint64_t other = 0, otherPid = 0;
  std::thread worker([&] {
    other = qarn::sys::currentThreadIdBits();
    otherPid = qarn::sys::currentProcessIdBits();
  });
  worker.join();
  EXPECT_NE(other, mine);
  EXPECT_EQ(otherPid, qarn::sys::currentProcessIdBits());
  EXPECT_EQ(otherPid, static_cast<std::uint64_t>(::getpid()));
}

}  // namespace
