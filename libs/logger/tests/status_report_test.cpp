/*
 * Checks the text and the output stream of the logger's own status messages by capturing standard
 * output and standard error around each call. The tests go from the plain report through the
 * formatted and exception forms down to the raw output function.
 */
#include <qarn/logging/status.hpp>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace qarn::logging::impl {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

TEST(StatusReport, WordStreamAndBaseName) {
  struct Case {
    int status;
    char const* file;
    bool toStderr;
    char const* expected;
  } const cases[] = {
      {1, "/src/logging/reader", true, ">>>>>>>>|- WARN in [qarn-logconf:reader:12] - msg\n"},
      {0, "C:\\src\\sink.cpp", false, ">>>>>>>>|- INFO in [qarn-logconf:sink.cpp:12] - msg\n"},
      {2, "plain.cpp", true, ">>>>>>>>|- ERROR in [qarn-logconf:plain.cpp:12] - msg\n"},
      {7, "a/b\\c", true, ">>>>>>>>|- ??? in [qarn-logconf:c:12] - msg\n"},
      {-1, "x", false, ">>>>>>>>|- ??? in [qarn-logconf:x:12] - msg\n"},
  };
  for (auto const& c : cases) {
    CaptureStdout();
    CaptureStderr();
    do_report(static_cast<Status::type>(c.status), "msg\n", c.file, 12, "f");
    std::string out = GetCapturedStdout();
    std::string err = GetCapturedStderr();
    EXPECT_EQ(c.toStderr ? err : out, c.expected) << c.status;
    EXPECT_EQ(c.toStderr ? out : err, "") << c.status;
  }
}

TEST(StatusReport, LongMessagesAreCut) {
  std::string message(5000, 'm');
  message += "\n";
  CaptureStderr();
  do_report_fmt(Status::ERROR, "f.cpp", 1, "f", "%s", message.c_str());
  std::string err = GetCapturedStderr();
  // The limit covers the prefix as well as the message, and the cut also takes the final newline.
  EXPECT_EQ(err.size(), 4095u);
  EXPECT_EQ(err.back(), 'm');
}

TEST(StatusReport, ActiveExceptionForms) {
  CaptureStderr();
  try {
    throw std::runtime_error("boom");
  } catch (...) {
    // The report looks up the exception being handled, so the call has to stay inside the catch
    // block.
    do_report_active_exception_fmt("/x/y.cpp", 3, "f", "context %d", 42);
  }
  std::string err = GetCapturedStderr();
  // A result of 0 from rfind with start 0 means that the text begins with this prefix.
  EXPECT_EQ(err.rfind(">>>>>>>>|- ERROR in [qarn-logconf:y.cpp:3] - context 42:\n", 0), 0u) << err;
  EXPECT_NE(err.find("boom"), std::string::npos);
  EXPECT_EQ(err.back(), '\n');

  CaptureStderr();
  try {
    throw 5;
  } catch (...) {
    do_report_active_exception("ctx", "y.cpp", 3, "f");
  }
  EXPECT_EQ(GetCapturedStderr(), ">>>>>>>>|- ERROR in [qarn-logconf:y.cpp:3] - ctx:\n unknown exception.\n");
}

TEST(StatusReport, OutputMessageIsUnchanged) {
  CaptureStdout();
  CaptureStderr();
  output_message(Status::INFO, "to out");
  output_message(Status::WARN, "to err");
  EXPECT_EQ(GetCapturedStdout(), "to out");
  EXPECT_EQ(GetCapturedStderr(), "to err");
}

}  // namespace
}  // namespace qarn::logging::impl
