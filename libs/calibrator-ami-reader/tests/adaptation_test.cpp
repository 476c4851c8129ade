// Adaptation of a spectrum's calibrator to a reference calibrator, and the conversion of
// temperature-compensated second-generation time-of-flight calibrators into first-generation ones,
// on transformations built with the calibration library's factories.

#include "ami_test_support.hpp"

#include <calibrator-ami-reader/cac_exception.hpp>
#include <calibrator-ami-reader/calibrator_deserialization.hpp>
#include <calibrator-ami-reader/tof2_to_tof1_temp_comp.hpp>

#include <calibration-core/factories/measurement_mode_info_factory.hpp>
#include <calibration-core/interfaces/constants/functional_temperaturecompensation.hpp>
#include <calibration-core/interfaces/constants/physical_tof.hpp>
#include <calibration-core/transformation/temperature_compensation.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace ami_test;
using namespace qarn::calibration;
using qarn::io::ami_reader::AdaptCalibratorToReference;
using qarn::io::ami_reader::CACException;
using qarn::io::ami_reader::ConvertTOF2Calibrator2TOF1Calibrator;
using Mode = ICalibrationConstantsFunctionalTemperatureCompensation;

ICalibrationTransformatorPtr shared(std::unique_ptr<ICalibrationTransformator> t) { return ICalibrationTransformatorPtr(t.release()); }

ICalibrationTransformatorPtr tof1(double c0, double c1, double c2, double delay, double base) {
  return shared(createTransformator(createCalibrationConstantsFunctionalTOF1(c0, c1, c2), createCalibrationConstantsPhysicalTOF(delay, base)));
}

ICalibrationTransformatorPtr tof1Compensated(double c0, double c1, std::vector<double> const& temperatures,
                                             std::vector<double> const& factors, double delay, double base) {
  return shared(createTransformator(
      ICalibrationConstantsFunctionalPtr(
          createCalibrationConstantsFunctionalTOF1TemperatureCompensation(c0, c1, 0.0, temperatures, factors, 1).release()),
      createCalibrationConstantsPhysicalTOF(delay, base)));
}

ICalibrationTransformatorPtr tof2Compensated(std::vector<double> const& temperatures, std::vector<double> const& factors,
                                             double delay, double base) {
  return shared(createTransformator(
      ICalibrationConstantsFunctionalPtr(createCalibrationConstantsFunctionalTOF2TemperatureCompensation(
                                             150.0, 4e5, 1e-3, 1e-7, 2.0, temperatures, factors, Mode::TEMPERATURE_COMPENSATION_SEVERAL_TEMPERATURES)
                                             .release()),
      createCalibrationConstantsPhysicalTOF(delay, base)));
}

double timeDelay(ICalibrationTransformatorPtr const& t) {
  return boost::dynamic_pointer_cast<ICalibrationConstantsPhysicalTOF>(t->GetPhysicalConstants())->GetTimeDelay();
}

TEST(AdaptCalibratorToReference, TakesTheReferenceCoefficientsAndKeepsThePhysicalConstants) {
  ICalibrationTransformatorPtr const reference = tof1(150.0, 4e5, 1e-3, 2000.0, 0.25);
  ICalibrationTransformatorPtr c = tof1(90.0, 3e5, 0.0, 1500.0, 0.5);
  ICalibrationTransformatorPtr const original = c;
  AdaptCalibratorToReference(c, *reference);
  ASSERT_TRUE(c);
  EXPECT_NE(c, original);
  EXPECT_EQ(c->GetStrategyID(), 1);
  EXPECT_EQ(tof1C1(c), tof1C1(reference));
  EXPECT_EQ(timeDelay(c), 1500.0);
  ICalibrationTransformatorPtr const expected = tof1(150.0, 4e5, 1e-3, 1500.0, 0.5);
  for (double index : {0.0, 1000.5, 90000.0}) EXPECT_EQ(c->DIndexToMass(index), expected->DIndexToMass(index)) << index;
}

TEST(AdaptCalibratorToReference, CompensatesAReferenceToTheCalibratorsTemperatures) {
  // TOF1 reference at 25 degrees with 20 ppm per degree; the spectrum was measured at 27.
  ICalibrationTransformatorPtr const reference = tof1Compensated(150.0, 4e5, {25.0}, {20.0}, 2000.0, 0.25);
  ICalibrationTransformatorPtr c = tof1Compensated(90.0, 3e5, {27.0}, {0.0}, 1500.0, 0.5);
  AdaptCalibratorToReference(c, *reference);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->GetStrategyID(), 9);
  EXPECT_EQ(getTemperatureCompensationInfoRequired(*c).temperatures, std::vector<double>{27.0});
  EXPECT_EQ(timeDelay(c), 1500.0);
  EXPECT_FALSE(c->GetMeasurementModeInfo());
  // At a fixed flight time the mass is G times the uncompensated one, G = 1 + (25 - 27) x 20 / 1e6.
  double const g = 1.0 + (25.0 - 27.0) * 20.0 / 1e6;
  ICalibrationTransformatorPtr const plain = tof1(150.0, 4e5, 0.0, 1500.0, 0.5);
  for (double index : {1000.5, 50000.0, 150000.0}) {
    EXPECT_NEAR(c->DIndexToMass(index) / plain->DIndexToMass(index), g, 1e-12) << index;
  }
}

TEST(AdaptCalibratorToReference, CompensatesASecondGenerationReference) {
  ICalibrationTransformatorPtr const reference = tof2Compensated({25.0, 30.0}, {20.0, -6.0}, 2000.0, 0.25);
  ICalibrationTransformatorPtr c = tof2Compensated({26.0, 29.5}, {0.0, 0.0}, 1500.0, 0.5);
  AdaptCalibratorToReference(c, *reference);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->GetStrategyID(), 13);
  EXPECT_EQ(getTemperatureCompensationInfoRequired(*c).temperatures, (std::vector<double>{26.0, 29.5}));
  EXPECT_EQ(timeDelay(c), 1500.0);
  auto const expected = performTemperatureCompensation(*reference, {26.0, 29.5}, createCalibrationConstantsPhysicalTOF(1500.0, 0.5));
  for (double index : {1000.5, 50000.0}) EXPECT_EQ(c->DIndexToMass(index), expected->DIndexToMass(index)) << index;
}

TEST(AdaptCalibratorToReference, CompensationFailuresBecomeTheInvalidDataError) {
  ICalibrationTransformatorPtr const reference = tof2Compensated({25.0, 30.0}, {20.0, -6.0}, 2000.0, 0.25);
  ICalibrationTransformatorPtr c = tof1(90.0, 3e5, 0.0, 1500.0, 0.5);
  EXPECT_EQ(thrownText<CACException>([&] { AdaptCalibratorToReference(c, *reference); }),
            "CACException The analysis contains invalid internal data. The internal calibration information is invalid. Please "
            "reload the raw data. (Hint: 'Transformator has no temperature-compensation information')  0");
  // Temperatures that do not fit the reference's factors fail the same way.
  ICalibrationTransformatorPtr one = tof1Compensated(90.0, 3e5, {27.0}, {0.0}, 1500.0, 0.5);
  std::string const text = thrownText<CACException>([&] { AdaptCalibratorToReference(one, *reference); });
  EXPECT_NE(text.find("(Hint: 'Number of reference temperatures"), std::string::npos) << text;
}

TEST(AdaptCalibratorToReference, FactoryFailuresOfOtherReferencesPropagate) {
  ICalibrationTransformatorPtr const trap =
      shared(createTransformator(createCalibrationConstantsFunctionalHalvery(0.5, 0.01, 1e-7, 2), createCalibrationConstantsPhysicalHalvery(50.0, 10.0)));
  ICalibrationTransformatorPtr c = tof1(90.0, 3e5, 0.0, 1500.0, 0.5);
  EXPECT_EQ(thrownText<std::invalid_argument>([&] { AdaptCalibratorToReference(c, *trap); }),
            "createTransformator: invalid calibration constants: types differ");
  ICalibrationTransformatorPtr none;
  EXPECT_THROW(AdaptCalibratorToReference(none, *trap), std::invalid_argument);
}

TEST(TOF2ToTOF1TempCompTransformator, CarriesCoefficientsAndCompensationOver) {
  ICalibrationTransformatorPtr const source = tof2Compensated({25.0, 26.0}, {0.5, 0.75}, 2000.0, 0.25);
  source->SetMeasurementModeInfo(createMeasurementModeInfo(1, 1, 0, 0));
  ICalibrationTransformatorPtr out;
  ASSERT_TRUE(TOF2ToTOF1TempCompTransformator(source, out));
  ASSERT_TRUE(out);
  EXPECT_EQ(out->GetStrategyID(), 9);
  auto const k = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTOF1>(out->GetFunctionalConstants());
  ASSERT_TRUE(k);
  EXPECT_EQ(k->GetC0(), 150.0);
  EXPECT_EQ(k->GetC1(), 4e5);
  EXPECT_EQ(k->GetC2(), 1e-3);
  auto const info = getTemperatureCompensationInfoRequired(*out);
  EXPECT_EQ(info, (TemperatureCompensationInfo{{25.0, 26.0}, {0.5, 0.75}, 3}));
  EXPECT_EQ(timeDelay(out), 2000.0);
  EXPECT_FALSE(out->GetMeasurementModeInfo());
}

TEST(TOF2ToTOF1TempCompTransformator, RefusesOtherCalibratorsAndLeavesThePointer) {
  ICalibrationTransformatorPtr const plainTof2 =
      shared(createTransformator(createCalibrationConstantsFunctionalTOF2(150.0, 4e5, 1e-3, 0.0, 0.0), createCalibrationConstantsPhysicalTOF(2000.0, 0.25)));
  ICalibrationTransformatorPtr const tof1Calibrator = tof1(150.0, 4e5, 0.0, 2000.0, 0.25);
  for (ICalibrationTransformatorPtr const& source : {plainTof2, tof1Calibrator, ICalibrationTransformatorPtr()}) {
    ICalibrationTransformatorPtr const marker = tof1(1.0, 2e5, 0.0, 1.0, 1.0);
    ICalibrationTransformatorPtr out = marker;
    EXPECT_FALSE(TOF2ToTOF1TempCompTransformator(source, out));
    EXPECT_EQ(out, marker);
    EXPECT_FALSE(ConvertTOF2Calibrator2TOF1Calibrator(source, out));
    EXPECT_EQ(out, marker);
    ICalibrationTransformatorPtr inPlace = source;
    EXPECT_FALSE(ConvertTOF2Calibrator2TOF1Calibrator(inPlace));
    EXPECT_EQ(inPlace, source);
  }
}

TEST(TOF2ToTOF1TempCompTransformator, InPlaceConversionReplacesThePointer) {
  ICalibrationTransformatorPtr const source = tof2Compensated({25.0}, {0.5}, 2000.0, 0.25);
  ICalibrationTransformatorPtr p = source;
  ASSERT_TRUE(ConvertTOF2Calibrator2TOF1Calibrator(p));
  EXPECT_NE(p, source);
  EXPECT_EQ(p->GetStrategyID(), 9);
  EXPECT_EQ(source->GetStrategyID(), 13);
}

}  // namespace
