#include <qarn/test_support/log_capture.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace qarn::test_support {

namespace {

// Points the logger at a configuration that sends every level to standard output. It must run
// before the first logger is made, so it is a global test environment; it is linked into a test
// program together with capturedLog.
class LogToStdout : public ::testing::Environment {
public:
  void SetUp() override {
    path_ = "/tmp/qarn-tests-logconf-" + std::to_string(::getpid()) + ".xml";
    std::ofstream(path_) << "<qarn-logconf><sink name=\"out\" class=\"qarn.logging.StdOutSink\"/>"
                            "<root level=\"TRACE\"><sink ref=\"out\"/></root></qarn-logconf>";
    ::setenv("QARN_LOGGING_LOGCONF_PATH", path_.c_str(), 1);
  }
  void TearDown() override { std::remove(path_.c_str()); }

private:
  std::string path_;
};

[[maybe_unused]] ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new LogToStdout);

}  // namespace

std::string capturedLog(std::function<void()> const& f) {
  ::testing::internal::CaptureStdout();
  try {
    f();
  } catch (...) {
    ::testing::internal::GetCapturedStdout();
    throw;
  }
  return ::testing::internal::GetCapturedStdout();
}

std::string linesOf(std::string const& log, std::string const& level, std::string const& logger) {
  std::string const tag = "[" + level + "] " + logger + ": ";
  std::istringstream in(log);
  std::string line;
  std::string out;
  while (std::getline(in, line)) {
    auto const at = line.find(tag);
    if (at != std::string::npos) out += line.substr(at + tag.size()) + "\n";
  }
  return out;
}

std::size_t countOf(std::string const& text, std::string const& needle) {
  std::size_t count = 0;
  for (std::size_t pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos + needle.size())) ++count;
  return count;
}

}  // namespace qarn::test_support
