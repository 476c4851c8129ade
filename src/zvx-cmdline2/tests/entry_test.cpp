#include "child_run.hpp"

#include <gtest/gtest.h>

namespace zvx_test {
namespace {

TEST(Entry, Smoke) {
  TempDir dir;
  auto r = runEntry(dir, {"--ff", "3d", "--analysisDirectory", "/data/x.d"});
  std::cout << r.status << "\n---out\n" << r.out << "\n---err\n" << r.err << "\n---log\n";
  for (auto& rec : r.log) std::cout << rec.level << "|" << rec.logger << "|" << rec.message << "\n";
}

}  // namespace
}  // namespace zvx_test
