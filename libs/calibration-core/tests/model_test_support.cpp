#include "model_test_support.hpp"

#include <calibration-core/factories/transformator_factories.hpp>

#include <qarn/diag/throw.hpp>

#include <calibration-core/interfaces/clone.hpp>

#include <boost/exception/get_error_info.hpp>
#include <boost/make_shared.hpp>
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
  return {std::move(name), shared, Domain{}, 0.0, 0.0};
}

NamedModel namedShared(std::string name, ICalibrationTransformatorPtr const& model, Domain domain, double massOutTolerance,
                       double massInTolerance) {
  std::shared_ptr<ICalibrationTransformator> shared(clone(*model).release());
  shared->SetIndexOffset(0.25);
  return {std::move(name), shared, domain, massOutTolerance, massInTolerance};
}

}  // namespace

std::vector<NamedModel> allModels() {
  Grid const grid = instrumentGrid();
  auto const base = boost::make_shared<CalibrationTransformatorTOFLinear>(tof1Linear(150.0, 4e5, 0.0, grid));
  Domain zelt1Domain;
  zelt1Domain.massLow = 60.0;
  zelt1Domain.massHigh = 2800.0;
  zelt1Domain.clipEdges = true;
  Domain zelt2Domain;
  zelt2Domain.rawLow = 200.0;
  zelt2Domain.clipEdges = true;
  return {
      named("TOF1 linear", tof1Linear(150.0, 4e5, 0.0, grid)),
      named("TOF1 quadratic", tof1Quadratic(150.0, 4e5, 1e-3, grid)),
      named("TOF2 linear", tof2Linear(150.0, 4e5, 2.0, grid)),
      named("TOF2 quadratic", tof2Quadratic(150.0, 4e5, 1e-3, 2.0, grid)),
      named("TOF2 cubic", tof2Cubic(150.0, 4e5, 1e-3, 1e-7, 2.0, grid)),
      namedShared("ZELT1", createCalibrationTransformatorZELT1(instrumentZelt1Polynomial(true), base), zelt1Domain, 0.0, 0.0),
      namedShared("ZELT2", createCalibrationTransformatorZELT2(instrumentZelt2Polynomial(true), base), zelt2Domain, 1e-9, 0.0),
      namedShared("PSD", createCalibrationTransformatorPSD(base, instrumentPsdPolynomial()), Domain{}, 0.0, 1e-9),
  };
}

ICalibrationPolynomialZELT1Ptr instrumentZelt1Polynomial(bool ignoreIndexBounds) {
  ICalibrationPolynomialZELT1Ptr p = createCalibrationPolynomialZELT1();
  p->SetZELTCoefficients({0.0, 0.0, 0.0, 1e-5, 1.2e-6});
  p->SetParentMassCalib(800.0);
  p->SetParentMass(600.0);
  p->SetMinCalibTime(5000.0);
  p->SetMaxCalibTime(50000.0);
  p->SetMinIndex(12040);
  p->SetMaxIndex(192040);
  p->SetTimeCorr(10.0);
  p->SetTimeZELT(10.0);
  p->SetIgnoreIndexBounds(ignoreIndexBounds);
  return p;
}

ICalibrationPolynomialZELT2Ptr instrumentZelt2Polynomial(bool globalEnabled) {
  ICalibrationPolynomialZELT2Ptr p = createCalibrationPolynomialZELT2();
  p->SetParentPolynomials({createCalibrationPolynomialSimple({150.0, 900.0, 0.05}, 500.0, 1.0, 60.0),
                           createCalibrationPolynomialSimple({160.0, 905.0, 0.04}, 1500.0, 1.0, 60.0)});
  std::vector<double> const global = globalEnabled ? std::vector<double>{0.001, 1.00002} : std::vector<double>{0.0, 1.0};
  p->SetGlobalPolynomial(createCalibrationPolynomialSimple(global, 1000.0, 0.0, 1e5));
  p->SetInterpolationMode(0);
  p->SetParentMassMeas(1000.0);
  p->SetParentMass(1000.0);
  p->SetTimeCorr(5.0);
  p->SetTimeZELT(5.0);
  p->SetMinIndex(0);
  p->SetMaxIndex(200000);
  p->SetIgnoreIndexBounds(true);
  return p;
}

ICalibrationPolynomialPSDFASTPtr instrumentPsdPolynomial() {
  return createCalibrationPolynomialPSDFAST({0.5, 0.02, 0.98}, {1.0, 0.0, 0.0}, 2000.0, 1.0, 900.0, 1000.0, 0.0, 200000.0);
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
