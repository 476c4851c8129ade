// Scaling a time-of-flight calibration's m/z axis: every index reads the factor times the old m/z,
// for both generations, plain and temperature-compensated, with the temperatures, calibration mode
// and strategy kept; factors and models that cannot be scaled are refused.

#include <calibration-core/factories/tof2_constants_factory.hpp>
#include <calibration-core/factories/tof_constants_factory.hpp>
#include <calibration-core/factories/transformator_factories.hpp>
#include <calibration-core/transformation/mass_scaling.hpp>
#include <calibration-core/transformation/temperature_compensation.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace qarn::calibration {
namespace {

using TC = ICalibrationConstantsFunctionalTemperatureCompensation;

ICalibrationTransformatorPtr make(ICalibrationConstantsFunctionalPtr const& functional) {
  return ICalibrationTransformatorPtr(
      createTransformator(functional, createCalibrationConstantsPhysicalTOF(2000.0, 0.25)).release());
}

TEST(MassScaling, EveryIndexReadsTheFactorTimesTheOldMz) {
  struct Case {
    char const* name;
    ICalibrationTransformatorPtr transformator;
  };
  Case const cases[] = {
      {"TOF1", make(createCalibrationConstantsFunctionalTOF1(150.0, 4e5, 0.002, 6))},
      {"TOF1 compensated", make(ICalibrationConstantsFunctionalPtr(
                               createCalibrationConstantsFunctionalTOF1TemperatureCompensation(
                                   150.0, 4e5, 0.002, {25.0, 30.0}, {20.0, -6.0}, 3)
                                   .release()))},
      {"TOF2 linear", make(createCalibrationConstantsFunctionalTOF2(150.0, 4e5, 0.0, 0.0, 0.0, 19))},
      {"TOF2 quadratic compensated",
       make(ICalibrationConstantsFunctionalPtr(createCalibrationConstantsFunctionalTOF2TemperatureCompensation(
                                                   150.0, 4e5, 0.002, 0.0, 0.0, {25.0}, {20.0},
                                                   TC::TEMPERATURE_COMPENSATION_ONE_TEMPERATURE)
                                                   .release()))},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    for (double const factor : {1.0 - 12e-6, 1.0, 1.0 + 7.5e-6, 1.01}) {
      auto const scaled = scaledMassTransformator(*c.transformator, factor);
      ASSERT_TRUE(scaled);
      EXPECT_EQ(scaled->GetStrategyID(), c.transformator->GetStrategyID());
      EXPECT_EQ(scaled->GetFunctionalConstants()->GetCalibMode(), c.transformator->GetFunctionalConstants()->GetCalibMode());
      EXPECT_EQ(getTemperatureCompensationInfo(*scaled), getTemperatureCompensationInfo(*c.transformator));
      for (double const index : {1000.0, 25000.5, 80000.0, 160000.25}) {
        double const before = c.transformator->DIndexToMass(index);
        EXPECT_NEAR(scaled->DIndexToMass(index) / before, factor, 1e-12) << index;
      }
    }
  }
}

TEST(MassScaling, FactorsAndModelsThatCannotBeScaledAreRefused) {
  auto const tof = make(createCalibrationConstantsFunctionalTOF1(150.0, 4e5, 0.002));
  for (double const factor : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
    EXPECT_THROW(scaledMassTransformator(*tof, factor), std::invalid_argument) << factor;
  auto const ftms = createCalibrationTransformatorFTMS(0.0, -50.0, 5e4, 1e8, 5e5, 100001u, false, 0, 0);
  EXPECT_FALSE(massScalingSupported(ftms->GetStrategyID()));
  try {
    scaledMassTransformator(*ftms, 1.0);
    ADD_FAILURE() << "an FTMS transformation was scaled";
  } catch (std::invalid_argument const& e) {
    EXPECT_NE(std::string(e.what()).find("strategy 3"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace qarn::calibration
