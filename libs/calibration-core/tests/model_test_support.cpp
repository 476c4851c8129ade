#include "model_test_support.hpp"

#include <qarn/diag/throw.hpp>

#include <boost/exception/get_error_info.hpp>
#include <boost/pointer_cast.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <unistd.h>

namespace qarn::calibration::test {

namespace {

// Points the logger at a configuration written for this process. It must run before the first
// logger is made, so it is a global test environment.
class LogToStdout : public ::testing::Environment {
public:
  void SetUp() override {
    path_ = "/tmp/calibration-core-tests-logconf-" + std::to_string(::getpid()) + ".xml";
    std::ofstream(path_) << "<qarn-logconf><sink name=\"out\" class=\"qarn.logging.StdOutSink\"/>"
                            "<root level=\"WARN\"><sink ref=\"out\"/></root>"
                            "<logger name=\"qarn.calibration_core\" level=\"TRACE\"/></qarn-logconf>";
    ::setenv("QARN_LOGGING_LOGCONF_PATH", path_.c_str(), 1);
  }
  void TearDown() override { std::remove(path_.c_str()); }

private:
  std::string path_;
};

[[maybe_unused]] ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new LogToStdout);

template <class M>
NamedModel named(std::string name, M model) {
  auto shared = std::make_shared<M>(std::move(model));
  shared->SetIndexOffset(0.25);
  return {std::move(name), shared};
}

}  // namespace

std::vector<NamedModel> allModels() {
  Grid const grid{2000.0, 0.25};
  return {
      named("TOF1 linear", tof1Linear(150.0, 4e5, 0.0, grid)),
      named("TOF1 quadratic", tof1Quadratic(150.0, 4e5, 1e-3, grid)),
      named("TOF2 linear", tof2Linear(150.0, 4e5, 2.0, grid)),
      named("TOF2 quadratic", tof2Quadratic(150.0, 4e5, 1e-3, 2.0, grid)),
      named("TOF2 cubic", tof2Cubic(150.0, 4e5, 1e-3, 1e-7, 2.0, grid)),
  };
}

ICalibrationConstantsFunctionalTOF1Ptr compensatedTOF1(double c0, double c1, double c2) {
  boost::shared_ptr<ICalibrationConstantsFunctionalTemperatureCompensation> record(
      createCalibrationConstantsFunctionalTOF1TemperatureCompensation(c0, c1, c2, std::vector<double>{25.0}).release());
  return boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTOF1>(record);
}

ICalibrationConstantsFunctionalTOF2Ptr compensatedTOF2(double c0, double c1, double c2, double c3, double dm) {
  boost::shared_ptr<ICalibrationConstantsFunctionalTemperatureCompensation> record(
      createCalibrationConstantsFunctionalTOF2TemperatureCompensation(c0, c1, c2, c3, dm, std::vector<double>{25.0}).release());
  return boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTOF2>(record);
}

bool hasStackTrace(std::exception const& e) {
  auto const* withInfo = dynamic_cast<boost::exception const*>(&e);
  return withInfo != nullptr && boost::get_error_info<qarn::diag::StackTraceInfo>(*withInfo) != nullptr;
}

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

}  // namespace qarn::calibration::test
