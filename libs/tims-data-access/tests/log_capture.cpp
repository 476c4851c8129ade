#include "log_capture.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace tims_test {

namespace {

// Points the logger at a configuration that sends every level to standard output. It must run
// before the first logger is made, so it is a global test environment.
class LogToStdout : public ::testing::Environment {
 public:
  void SetUp() override {
    path_ = "/tmp/tims-data-access-tests-logconf-" + std::to_string(::getpid()) + ".xml";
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

std::string capturedLog(const std::function<void()>& f) {
  ::testing::internal::CaptureStdout();
  try {
    f();
  } catch (...) {
    ::testing::internal::GetCapturedStdout();
    throw;
  }
  return ::testing::internal::GetCapturedStdout();
}

std::string linesOf(const std::string& log, const std::string& level, const std::string& logger) {
  const std::string tag = "[" + level + "] " + logger + ": ";
  std::istringstream in(log);
  std::string line;
  std::string out;
  while (std::getline(in, line)) {
    const auto at = line.find(tag);
    if (at != std::string::npos) out += line.substr(at + tag.size()) + "\n";
  }
  return out;
}

}  // namespace tims_test
