/*
 * Throws a standard exception through QARN_THROW and checks that it can be caught as
 * boost::exception with its trace, line and message in place.
 */
#include <qarn/diag/throw.hpp>

#include <boost/exception/get_error_info.hpp>
#include <gtest/gtest.h>

#include <stdexcept>

TEST(ThrowSmoke, CaughtAsStandardAndBoostException) {
  try {
    QARN_THROW(std::invalid_argument("bad value"));
  } catch (boost::exception const& e) {
    EXPECT_NE(boost::get_error_info<qarn::diag::StackTraceInfo>(e), nullptr);
    EXPECT_NE(boost::get_error_info<boost::throw_line>(e), nullptr);
    EXPECT_STREQ(dynamic_cast<std::exception const&>(e).what(), "bad value");
  }
}
