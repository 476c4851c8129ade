// The constants factories hand out new, independent records through their interfaces, with the
// arguments in the constructors' order, and pass constructor failures on.

#include "calibration_test_support.hpp"

#include <calibration-core/factories/constants_factories.hpp>
#include <calibration-core/interfaces/constants/functional_tof1.hpp>
#include <calibration-core/interfaces/constants/functional_tof2.hpp>

#include <boost/pointer_cast.hpp>

#include <gtest/gtest.h>

using namespace qarn::calibration;
using qarn::calibration::test::messageOf;
using V = std::vector<double>;
using TC = ICalibrationConstantsFunctionalTemperatureCompensation;

// The arguments are mostly distinct small numbers, so that a factory which swapped two of them
// would return a wrong value from some getter.
TEST(ConstantsFactories, TimeOfFlightRecords) {
  auto physical = createCalibrationConstantsPhysicalTOF(5, 0.5);
  EXPECT_EQ(physical->GetTimeDelay(), 5.0);
  EXPECT_EQ(physical->GetTimeBase(), 0.5);
  EXPECT_EQ(createCalibrationConstantsPhysicalTOF()->GetTimeBase(), 1.0);

  // The calibration mode is the optional last argument. Left out, it reads as -1; the next calls
  // pass 7 and see it returned.
  auto tof1 = createCalibrationConstantsFunctionalTOF1(1, 2, 3);
  EXPECT_EQ(tof1->GetC2(), 3.0);
  EXPECT_EQ(tof1->GetCalibMode(), -1);
  EXPECT_EQ(createCalibrationConstantsFunctionalTOF1(1, 2, 3, 7)->GetCalibMode(), 7);
  // The default c1 is 1e12 rather than 0 or 1, which makes the derived A1 = 1e12 / c1 equal to 1.
  EXPECT_EQ(createCalibrationConstantsFunctionalTOF1()->GetC1(), 1e12);

  auto tof2 = createCalibrationConstantsFunctionalTOF2(1, 2, 3, 4, 5, 6);
  EXPECT_EQ(tof2->GetDM(), 5.0);
  EXPECT_EQ(tof2->GetCalibMode(), 6);
  EXPECT_EQ(createCalibrationConstantsFunctionalTOF2(1, 2, 3, 4, 5)->GetCalibMode(), -1);
  // The strategy ID identifies the kind of record: 12 here, while the compensated records below
  // report 13 for TOF2 and 9 for TOF1.
  EXPECT_EQ(createCalibrationConstantsFunctionalTOF2()->GetStrategyID(), 12);

  // Each call makes a new record.
  auto again = createCalibrationConstantsFunctionalTOF2(1, 2, 3, 4, 5, 6);
  // Both records were made from equal arguments, so a shared or cached object would show the 100
  // in tof2 as well.
  again->SetC0(100);
  EXPECT_EQ(tof2->GetC0(), 1.0);
}

TEST(ConstantsFactories, TemperatureCompensatedRecords) {
  // One row per factory overload: the record it returned and what its getters must report. The
  // name appears in the trace when a row fails.
  struct Case {
    char const* name;
    std::unique_ptr<TC> record;
    int strategy;
    V temperatures, factors;
    int mode;
    double c0;
  };
  // The rows are pushed one at a time because a Case holds a unique_ptr and cannot be copied,
  // which filling the vector from an initializer list would require.
  std::vector<Case> cases;
  // Without a mode argument the record reports mode 2, whether or not temperatures are given. Only
  // the overloads that take a mode change this.
  cases.push_back({"TOF1 ()", createCalibrationConstantsFunctionalTOF1TemperatureCompensation(), 9, {}, {}, 2, 0});
  cases.push_back({"TOF1 (t)", createCalibrationConstantsFunctionalTOF1TemperatureCompensation(V{20}), 9, {20}, {}, 2, 0});
  cases.push_back({"TOF1 (c, t)", createCalibrationConstantsFunctionalTOF1TemperatureCompensation(1, 2, 3, V{20}), 9, {20}, {}, 2, 1});
  cases.push_back(
      {"TOF1 (c, t, m)", createCalibrationConstantsFunctionalTOF1TemperatureCompensation(1, 2, 3, V{20}, 1), 9, {20}, {}, 1, 1});
  // Temperatures come before factors. Both are vectors of the same type, so the compiler would not
  // notice a swap; the different values {20, 21} and {4, 5} do.
  cases.push_back({"TOF1 (c, t, f, m)",
                   createCalibrationConstantsFunctionalTOF1TemperatureCompensation(1, 2, 3, V{20, 21}, V{4, 5}, 3), 9,
                   {20, 21}, {4, 5}, 3, 1});
  cases.push_back({"TOF2 ()", createCalibrationConstantsFunctionalTOF2TemperatureCompensation(), 13, {}, {}, 2, 0});
  cases.push_back({"TOF2 (t)", createCalibrationConstantsFunctionalTOF2TemperatureCompensation(V{20}), 13, {20}, {}, 2, 0});
  cases.push_back(
      {"TOF2 (c, t)", createCalibrationConstantsFunctionalTOF2TemperatureCompensation(1, 2, 3, 4, 5, V{20}), 13, {20}, {}, 2, 1});
  // The TOF2 rows pass the mode as an enumerator, and the expected column pins its number: one
  // temperature is 1, several temperatures is 3.
  cases.push_back({"TOF2 (c, t, m)",
                   createCalibrationConstantsFunctionalTOF2TemperatureCompensation(1, 2, 3, 4, 5, V{20},
                                                                                  TC::TEMPERATURE_COMPENSATION_ONE_TEMPERATURE),
                   13, {20}, {}, 1, 1});
  cases.push_back({"TOF2 (c, t, f, m)",
                   createCalibrationConstantsFunctionalTOF2TemperatureCompensation(
                       1, 2, 3, 4, 5, V{20, 21}, V{4, 5}, TC::TEMPERATURE_COMPENSATION_SEVERAL_TEMPERATURES),
                   13, {20, 21}, {4, 5}, 3, 1});
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    // A null record must end the test here, since the next lines dereference it.
    ASSERT_TRUE(c.record);
    EXPECT_EQ(c.record->GetStrategyID(), c.strategy);
    EXPECT_EQ(c.record->GetTemperatures(), c.temperatures);
    EXPECT_EQ(c.record->GetCorrectionFactors(), c.factors);
    EXPECT_EQ(c.record->GetCompensationMode(), c.mode);
    EXPECT_EQ(c.record->GetCalibMode(), -1);
    // The factories return the temperature compensation interface, so the coefficients are reached
    // by a cast across to the quadratic view. A0 equals c0: 1 in the rows with constants, 0 in the
    // others.
    auto* quadratic = dynamic_cast<ICalibrationConstantsFunctionalComputationQuadratic*>(c.record.get());
    ASSERT_NE(quadratic, nullptr);
    EXPECT_EQ(quadratic->GetA0(), c.c0);
    // Strategy 9 must offer the TOF1 interface, and the remaining rows, all with strategy 13, the
    // TOF2 one.
    bool const offersItsGeneration = c.strategy == 9 ? dynamic_cast<ICalibrationConstantsFunctionalTOF1*>(c.record.get()) != nullptr
                                                     : dynamic_cast<ICalibrationConstantsFunctionalTOF2*>(c.record.get()) != nullptr;
    EXPECT_TRUE(offersItsGeneration);
  }
}

// The conversion overloads build a record from an existing compensated one. They work within a
// generation and from TOF1 to TOF2, but not from TOF2 back to TOF1.
TEST(ConstantsFactories, ConversionFormsPassConstructorFailuresOn) {
  // The factory's unique result is released into the pointer type that the conversion overloads
  // and Equals are called with.
  ICalibrationConstantsFunctionalTemperatureCompensationPtr tof2(
      createCalibrationConstantsFunctionalTOF2TemperatureCompensation(1, 2, 3, 4, 5, V{20}).release());
  ICalibrationConstantsFunctionalTemperatureCompensationPtr tof1(
      createCalibrationConstantsFunctionalTOF1TemperatureCompensation(1, 2, 3, V{20}, V{1}, 3).release());

  // A second-generation source is refused with the same exception type as a null one.
  EXPECT_THROW(createCalibrationConstantsFunctionalTOF1TemperatureCompensation(tof2), std::invalid_argument);
  EXPECT_THROW(createCalibrationConstantsFunctionalTOF1TemperatureCompensation(nullptr), std::invalid_argument);
  EXPECT_THROW(createCalibrationConstantsFunctionalTOF2TemperatureCompensation(nullptr), std::invalid_argument);

  // The result takes the strategy ID of its new generation but keeps the correction factors of its
  // source.
  auto fromTof1 = createCalibrationConstantsFunctionalTOF2TemperatureCompensation(tof1);
  EXPECT_EQ(fromTof1->GetStrategyID(), 13);
  EXPECT_EQ(fromTof1->GetCorrectionFactors(), V{1});
  // Converting within a generation amounts to a copy, so the result must equal its source.
  EXPECT_TRUE(createCalibrationConstantsFunctionalTOF1TemperatureCompensation(tof1)->Equals(tof1));
  EXPECT_TRUE(createCalibrationConstantsFunctionalTOF2TemperatureCompensation(tof2)->Equals(tof2));
}
