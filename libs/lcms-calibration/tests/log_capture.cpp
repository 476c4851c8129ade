#include "log_capture.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

namespace qarn::algorithm::test {

namespace {

// Points the logger at a configuration that sends every level to standard output. It must run
// before the first logger is made, so it is a global test environment.
class LogToStdout : public ::testing::Environment {
public:
  void SetUp() override {
    path_ = "/tmp/lcms-calibration-tests-logconf-" + std::to_string(::getpid()) + ".xml";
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

}  // namespace qarn::algorithm::test
