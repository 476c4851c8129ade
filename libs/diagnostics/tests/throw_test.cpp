/*
 * Checks what QARN_THROW adds to an exception, namely function, file, line and stack trace, and
 * that its type and message survive. The typed tests throw through throwIt, which first records
 * the expected line in throwLine for the catching test to compare. The others cover exceptions
 * that already carry attachments and expressions that throw while being evaluated.
 */
#include <qarn/diag/throw.hpp>

#include "addr2line_path.hpp"

#include <boost/exception/diagnostic_information.hpp>
#include <boost/exception/get_error_info.hpp>
#include <boost/exception_ptr.hpp>
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace qarn::diag {
namespace {

template <class E>
class ThrowStandard : public ::testing::Test {};

using StandardTypes = ::testing::Types<std::logic_error, std::runtime_error, std::invalid_argument, std::out_of_range,
                                       std::domain_error>;
TYPED_TEST_SUITE(ThrowStandard, StandardTypes);

// Shared by all instances of throwIt and overwritten before each throw, so it is valid only for
// the latest one.
int throwLine = 0;

template <class E>
[[noreturn, gnu::noinline]] void throwIt(std::string const& text) {
  // Names the line of the throw below; the two statements must stay on adjacent lines or the
  // comparison fails.
  throwLine = __LINE__ + 1;
  QARN_THROW(E(text));
}

TYPED_TEST(ThrowStandard, CaughtAsItsTypeAndAsBoostExceptionWithLocationAndTrace) {
  try {
    throwIt<TypeParam>("bad value 42");
    FAIL() << "nothing thrown";
  } catch (TypeParam const& e) {
    EXPECT_STREQ(e.what(), "bad value 42");
    // The standard type has no boost::exception base, so only a cast at run time can reach the one
    // added by the throw.
    auto const* bx = dynamic_cast<boost::exception const*>(&e);
    ASSERT_NE(bx, nullptr);
    char const* const* function = boost::get_error_info<boost::throw_function>(*bx);
    char const* const* file = boost::get_error_info<boost::throw_file>(*bx);
    int const* line = boost::get_error_info<boost::throw_line>(*bx);
    StackTrace const* trace = boost::get_error_info<StackTraceInfo>(*bx);
    // The lookup returns null for a missing attachment, so all four are asserted before being
    // dereferenced.
    ASSERT_TRUE(function && file && line && trace);
    EXPECT_NE(std::string(*function).find("throwIt"), std::string::npos) << *function;
    EXPECT_NE(std::string(*file).find("throw_test.cpp"), std::string::npos);
    EXPECT_EQ(*line, throwLine);
    EXPECT_GT(trace->size(), 2u);
    if (!details::addr2line_path().empty()) {
      // Symbolised when read: the throwing function's frame names it with its source file.
      std::string const info = boost::diagnostic_information(*bx, true);
      EXPECT_NE(info.find("qarn::diag::StackTraceTag"), std::string::npos);
      EXPECT_NE(info.find(to_string(*trace)), std::string::npos);
      // Under AddressSanitizer its interceptor of backtrace adds one innermost frame.
      std::size_t const caller = trace->trace_string(0).find("__interceptor_backtrace") == std::string::npos ? 1 : 2;
      std::string const frame = trace->trace_string(caller);
      EXPECT_NE(frame.find("throwIt"), std::string::npos) << frame;
      EXPECT_NE(frame.find("throw_test.cpp"), std::string::npos) << frame;
    }
  }
}

TYPED_TEST(ThrowStandard, SurvivesCloningIntoExceptionPointer) {
  boost::exception_ptr captured;
  try {
    throwIt<TypeParam>("cloned");
  } catch (...) {
    // The pointer keeps the exception alive beyond this handler; the rethrow below must still
    // match the original type and carry the trace.
    captured = boost::current_exception();
  }
  ASSERT_TRUE(captured);
  try {
    boost::rethrow_exception(captured);
  } catch (TypeParam const& e) {
    EXPECT_STREQ(e.what(), "cloned");
    EXPECT_NE(boost::get_error_info<StackTraceInfo>(e), nullptr);
  }
}

using KeyInfo = boost::error_info<struct KeyTag, std::string>;

// Already has boost::exception as a base, so attachments can be added before it is thrown.
struct KeyedError : std::runtime_error, virtual boost::exception {
  using std::runtime_error::runtime_error;
};

TEST(Throw, EarlierAttachmentsKeptLocationReplaced) {
  KeyedError original("keyed");
  // The line and function here are deliberately wrong values that the throw must replace, while
  // the key must be kept.
  original << KeyInfo("calibration.mode") << boost::throw_line(1) << boost::throw_function("old()");
  int expectedLine = 0;
  try {
    expectedLine = __LINE__ + 1;
    QARN_THROW(original);
  } catch (KeyedError const& e) {
    ASSERT_NE(boost::get_error_info<KeyInfo>(e), nullptr);
    EXPECT_EQ(*boost::get_error_info<KeyInfo>(e), "calibration.mode");
    EXPECT_EQ(*boost::get_error_info<boost::throw_line>(e), expectedLine);
    EXPECT_STRNE(*boost::get_error_info<boost::throw_function>(e), "old()");
    EXPECT_NE(boost::get_error_info<StackTraceInfo>(e), nullptr);
  }
}

TEST(Throw, MessageBuiltAfterCapture) {
  // The macro's expression may itself throw; the capture before it must not get in the way.
  auto message = []() -> std::string { throw std::out_of_range("while building the message"); };
  // The exception from message() leaves before the runtime_error exists, so it must arrive
  // unchanged in its place.
  EXPECT_THROW(QARN_THROW(std::runtime_error(message())), std::out_of_range);
}

}  // namespace
}  // namespace qarn::diag
