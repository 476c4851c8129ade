/*
 * Checks that the formatter fills numbered placeholders from its arguments and keeps
 * Boost.Format's errors for a wrong argument count.
 */
#include <qarn/sys/format.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(Format, FillsPositionalPlaceholdersInOrder) {
  const std::uint64_t a = 4, b = 10, c = 8;
  EXPECT_EQ(qarn::sys::format("Read of %1% bytes at %2% passes the end %3%", a, b, c).str(),
            "Read of 4 bytes at 10 passes the end 8");
  EXPECT_EQ(qarn::sys::format("%2%-%1%", std::string("x"), 7).str(), "7-x");
}

TEST(Format, HexadecimalConversion) {
  const std::uint32_t magic = 0xBFA00001u;
  // The x conversion prints lower-case digits without a "0x" prefix.
  EXPECT_EQ(qarn::sys::format("magic %|1$x| (%2%)", magic, std::string("name")).str(), "magic bfa00001 (name)");
}

TEST(Format, ArgumentCountMismatchRaisesBoostFormatErrors) {
  // Too few arguments show only when str() builds the text; one too many already throws while
  // being passed.
  EXPECT_THROW(qarn::sys::format("%1% %2%", 1).str(), boost::io::too_few_args);
  EXPECT_THROW(qarn::sys::format("%1%", 1, 2), boost::io::too_many_args);
}

TEST(Format, NullTextGivesEmptyFormatter) {
  // The character type is spelled out because nullptr offers nothing to deduce it from.
  EXPECT_EQ(qarn::sys::format<char>(nullptr).str(), "");
}

}  // namespace
