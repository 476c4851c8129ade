// Temperature compensation of transformations: the factor G and the new reference temperatures,
// modes 1 and 3, the order of the checks, the transformation forms (measurement mode cleared,
// decorators and the given transformation kept), reading and attaching the information with and
// without replace, and the zero-coefficient path of the calibration database reader rebuilt from
// plain values.

#include "calibration_test_support.hpp"
#include "decorator_test_support.hpp"
#include "trap_ftms_model_test_support.hpp"

#include <calibration-core/factories/constants_factories.hpp>
#include <calibration-core/interfaces/clone.hpp>
#include <calibration-core/factories/measurement_mode_info_factory.hpp>
#include <calibration-core/factories/transformator_factories.hpp>
#include <calibration-core/transformation/decorators/calibration_transformator_index_bounds_checker.hpp>
#include <calibration-core/transformation/temperature_compensation.hpp>
#include <calibration-core/utilities/i_calibration_utilities.hpp>

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

using namespace qarn::calibration;
using namespace qarn::calibration::test;
using Transformation::CalibrationTransformatorIndexBoundsChecker;
using TC = ICalibrationConstantsFunctionalTemperatureCompensation;
using V = std::vector<double>;

namespace {

// The first- and second-generation models built below share this grid, so a mass that differs
// between a model and its compensated result comes from the functional constants and not from the
// physical side.
Grid const kGrid{2000.0, 0.25};

/// A compensated TOF1 transformation: reference temperatures and factors, mode 2.
ModelPtr compensatedTof1Model(V temperatures, V factors, double c2 = 0.0) {
  ICalibrationConstantsFunctionalPtr functional(
      createCalibrationConstantsFunctionalTOF1TemperatureCompensation(150.0, 4e5, c2, temperatures, factors, 2).release());
  return ModelPtr(createTransformator(functional, physical(kGrid)));
}

// The second-generation counterpart. Here c2, c3 and the shift 2.5 are nonzero, so that a time
// coefficient left unscaled, or a shift scaled along with them, shows up in the checks.
ModelPtr compensatedTof2Model(V temperatures, V factors) {
  ICalibrationConstantsFunctionalPtr functional(createCalibrationConstantsFunctionalTOF2TemperatureCompensation(
                                                    150.0, 4e5, 1e-3, 2e-8, 2.5, temperatures, factors,
                                                    TC::TEMPERATURE_COMPENSATION_REFERENCE)
                                                    .release());
  return ModelPtr(createTransformator(functional, physical(kGrid)));
}

/// Functional constants claiming a time-of-flight strategy without offering its interface.
class StrategyOnlyConstants : public virtual ICalibrationConstantsFunctional {
public:
  explicit StrategyOnlyConstants(int strategy) : strategy_(strategy) {}
  std::unique_ptr<ICloneable> Clone() const override { return std::make_unique<StrategyOnlyConstants>(*this); }
  int GetCalibMode() const override { return -1; }
  void SetCalibMode(int const&) override {}
  bool Equals(ICalibrationConstantsFunctionalPtr const&) const override { return false; }
  int GetStrategyID() const override { return strategy_; }
  void AssimilateIndexOffset(double) override {}
  std::string ToString() const override { return {}; }

private:
  int strategy_;
};

/// A transformation without functional constants.
class NoFunctionalConstants : public ForwardingFake {
public:
  // The wrapped model is an ordinary time-of-flight one, so the empty functional constants are the
  // one thing that sets this fake apart from a model the functions accept.
  NoFunctionalConstants() : ForwardingFake(tofModel()) {}
  NoFunctionalConstants(NoFunctionalConstants const& other) : ForwardingFake(other) {}
  std::unique_ptr<ICloneable> Clone() const override { return std::make_unique<NoFunctionalConstants>(*this); }
  ICalibrationConstantsFunctionalPtr GetFunctionalConstants() const override { return {}; }
};

/// The transformation's functional constants as compensated constants (a copy).
boost::shared_ptr<TC> compensationOf(ICalibrationTransformator const& t) {
  auto record = boost::dynamic_pointer_cast<TC>(t.GetFunctionalConstants());
  if (!record) throw std::logic_error("not compensated");
  return record;
}

TEST(TemperatureCompensation, OneSensorScalesEveryMassByG) {
  ModelPtr const reference = compensatedTof1Model({25.0}, {2.0});
  // The null last argument means that no new physical constants are given, so the result stays on
  // the reference's grid and the mass ratio below depends on G alone.
  auto const compensated = performTemperatureCompensation(*reference, V{27.0}, nullptr);
  // G is 1 plus the sum of (reference - spectrum) * factor, taken in parts per million. Here (25 -
  // 27) * 2 = -4, so G = 0.999996 and the masses shrink by 4 ppm.
  double const g = 1.0 + (25.0 - 27.0) * 2.0 / 1e6;
  // Three raw values far apart show that the ratio does not depend on the position in the
  // spectrum. The tolerance of 1e-15 leaves room for a few rounding steps near 1, far below the
  // 4e-6 being measured.
  for (double raw : {3000.0, 9000.0, 20000.0}) {
    EXPECT_NEAR(compensated->RawToMass(raw) / reference->RawToMass(raw), g, 1e-15) << raw;
  }
  EXPECT_EQ(compensated->GetStrategyID(), 9);
  auto const record = compensationOf(*compensated);
  // The spectrum's temperature becomes the new reference temperature while the factor stays, so
  // the result describes the state it was compensated to.
  EXPECT_EQ(record->GetTemperatures(), V{27.0});
  EXPECT_EQ(record->GetCorrectionFactors(), V{2.0});
  EXPECT_EQ(record->GetCompensationMode(), TC::TEMPERATURE_COMPENSATION_ONE_TEMPERATURE);
  EXPECT_EQ(record->GetCalibMode(), -1);
  auto const& tof1 = dynamic_cast<ICalibrationConstantsFunctionalTOF1 const&>(*record);
  EXPECT_EQ(tof1.GetC0(), 150.0);
  // Mathematically this is 4e5 * G. It is spelled as division by G of 1e12 / c1 = 2.5e6 and
  // conversion back, because the exact comparison needs the same rounding steps as the
  // computation.
  EXPECT_EQ(tof1.GetC1(), 1e12 / (1e12 / 4e5 / g));
}

TEST(TemperatureCompensation, EqualTemperaturesKeepTheCoefficientsAndChangeTheMode) {
  ModelPtr const reference = compensatedTof1Model({25.0, 31.0}, {2.0, -0.5}, 1e-3);
  // Both differences are zero, so the factors 2.0 and -0.5 have no effect and G is exactly 1. What
  // is left to see is the conversion of c1 and back, and the change from reference mode to a
  // compensated one.
  auto const compensated = performTemperatureCompensation(*reference, V{25.0, 31.0}, nullptr);
  auto const record = compensationOf(*compensated);
  auto const& tof1 = dynamic_cast<ICalibrationConstantsFunctionalTOF1 const&>(*record);
  EXPECT_EQ(tof1.GetC1(), 1e12 / (1e12 / 4e5));
  EXPECT_EQ(tof1.GetC2(), 1e-3);
  // Two temperatures select the mode for several temperatures, where the single sensor of the
  // previous test selects the mode for one. The number of temperatures decides, not the size of
  // the correction.
  EXPECT_EQ(record->GetCompensationMode(), TC::TEMPERATURE_COMPENSATION_SEVERAL_TEMPERATURES);
  for (double raw : {3000.0, 20000.0}) EXPECT_DOUBLE_EQ(compensated->RawToMass(raw), reference->RawToMass(raw));
}

TEST(TemperatureCompensation, SecondGenerationDividesTheTimeCoefficientsAndKeepsTheShift) {
  ModelPtr const reference = compensatedTof2Model({25.0, 30.0}, {2.0, 4.0});
  V const spectrum{26.0, 28.5};
  auto const compensated = performTemperatureCompensation(*reference, spectrum, nullptr);
  // The sensors contribute (25 - 26) * 2 = -2 and (30 - 28.5) * 4 = 6. Their sum is 4, so G =
  // 1.000004. The opposite signs would expose a sum of absolute values or a swapped pairing.
  double const g = 1.0 + ((25.0 - 26.0) * 2.0 + (30.0 - 28.5) * 4.0) / 1e6;
  EXPECT_EQ(compensated->GetStrategyID(), 13);
  auto const record = compensationOf(*compensated);
  EXPECT_EQ(record->GetTemperatures(), spectrum);
  EXPECT_EQ(record->GetCompensationMode(), 3);
  auto const& tof2 = dynamic_cast<ICalibrationConstantsFunctionalTOF2 const&>(*record);
  EXPECT_EQ(tof2.GetC0(), 150.0);
  // c1 is multiplied by G while c2 and c3 are divided by it. c1 enters the time through its
  // reciprocal, 1e12 / c1, so multiplying it is the same division applied to that term.
  EXPECT_NEAR(tof2.GetC1() / (4e5 * g), 1.0, 1e-15);
  EXPECT_NEAR(tof2.GetC2() / (1e-3 / g), 1.0, 1e-15);
  EXPECT_NEAR(tof2.GetC3() / (2e-8 / g), 1.0, 1e-15);
  EXPECT_EQ(tof2.GetDM(), 2.5);
}

TEST(TemperatureCompensation, ChecksInOrder) {
  auto const tof1 = createCalibrationConstantsFunctionalTOF1(150.0, 4e5, 0.0);
  auto const trap = createCalibrationConstantsFunctionalHalvery();
  // The lambda takes the constants through their base interface, so one form serves
  // first-generation, trap and fake constants. The three lists are reference temperatures, factors
  // and spectrum temperatures, in that order.
  auto const run = [](ICalibrationConstantsFunctional const& f, V r, V k, V s) { performTemperatureCompensation(f, r, k, s); };
  // Counts first, even on constants of another strategy.
  EXPECT_EQ(messageOf<std::runtime_error>([&] { run(*trap, {1.0, 2.0}, {1.0}, {1.0}); }),
            "Number of reference temperatures (2) must match number of compensation factors (1).");
  // The factors match the reference temperatures here, so the first count check passes and the
  // second one, against the spectrum temperatures, is reached.
  EXPECT_EQ(messageOf<std::runtime_error>([&] { run(*trap, {1.0, 2.0}, {1.0, 2.0}, {1.0, 2.0, 3.0}); }),
            "Number of reference temperatures (2) must match number of spectrum temperatures (3).");
  // Then the strategy, then the interface of the strategy.
  EXPECT_EQ(messageOf<std::runtime_error>([&] { run(*trap, {}, {}, {}); }), "Unexpected strategy ID 2.");
  // The lists are empty here too, yet the failure is the cast and not the complaint about missing
  // temperatures. This fixes the place of the emptiness check: after the cast.
  EXPECT_THROW(run(StrategyOnlyConstants(1), {}, {}, {}), std::bad_cast);
  EXPECT_THROW(run(StrategyOnlyConstants(13), {1.0}, {1.0}, {1.0}), std::bad_cast);
  // Empty lists fail only after the strategy check, with a stack trace.
  EXPECT_EQ(messageOf<std::runtime_error>([&] { run(*tof1, {}, {}, {}); }), "Number of temperatures must be > 0.");
  // The line above has already shown that this call throws, so the catch block is entered and only
  // the attached stack trace is left to check.
  try {
    run(*tof1, {}, {}, {});
  } catch (std::exception const& e) {
    EXPECT_TRUE(hasStackTrace(e));
  }
  // Plain constants are compensated from the values given.
  auto const fromPlain = performTemperatureCompensation(*tof1, V{20.0}, V{1.0}, V{20.0});
  EXPECT_EQ(fromPlain->GetStrategyID(), 9);
  // This form takes its reference temperatures and factors from the constants themselves. Plain
  // first-generation constants hold none, so it refuses them, although the form above accepts the
  // same constants.
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { performTemperatureCompensation(*tof1, V{20.0}); }),
            "Reference functional constants must have temperature-compensation info.");
}

TEST(TemperatureCompensation, TransformationFormsKeepTheChainAndClearTheMeasurementMode) {
  ModelPtr const model = compensatedTof1Model({25.0}, {2.0});
  // Index offset and measurement mode are set on the innermost model before it is wrapped, so the
  // test can follow both through the two decorators.
  model->SetIndexOffset(0.5);
  model->SetMeasurementModeInfo(createMeasurementModeInfo(2, 0, 0, 0));
  auto const hpcPolynomial = createCalibrationPolynomialHPC({2e-3, 1.5e-6}, 0.0, 0.0, 100.0, 2000.0);
  // The bounds checker is outermost, around the HPC decorator, around the model. Compensation has
  // to replace the constants at the core and rebuild both layers around it.
  ModelPtr const chain = boost::make_shared<CalibrationTransformatorIndexBoundsChecker>(
      createCalibrationTransformatorHPC(model, hpcPolynomial), 0.0, 90000.0);
  // The mass is taken before the compensation, since a later reading could not reveal a change
  // made to the given chain.
  double const before = chain->RawToMass(9000.0);

  auto const compensated = performTemperatureCompensation(*chain, V{27.0}, nullptr);
  EXPECT_FALSE(compensated->GetMeasurementModeInfo());
  EXPECT_EQ(compensated->GetIndexOffset(), 0.5);
  auto const utilities = createCalibrationUtilities();
  // The utilities are asked through a ModelPtr, so a clone of the result is handed to them.
  ModelPtr const shared(clone(*compensated).release());
  EXPECT_TRUE(utilities->HasHPCCorrection(shared));
  int lower = 0, upper = 0;
  EXPECT_TRUE(utilities->GetIndexBounds(shared, lower, upper));
  // The limit was given as the double 90000.0 and is read back as an int.
  EXPECT_EQ(upper, 90000);
  // The given chain is unchanged, measurement mode included.
  EXPECT_EQ(chain->RawToMass(9000.0), before);
  EXPECT_TRUE(chain->GetMeasurementModeInfo());
  EXPECT_EQ(compensationOf(*chain)->GetTemperatures(), V{25.0});

  // New physical constants replace the given transformation's.
  auto const moved = performTemperatureCompensation(*model, V{25.0}, physical({1000.0, 0.5}));
  auto const tofPhysical = boost::dynamic_pointer_cast<ICalibrationConstantsPhysicalTOF>(moved->GetPhysicalConstants());
  ASSERT_TRUE(tofPhysical);
  EXPECT_EQ(tofPhysical->GetTimeDelay(), 1000.0);

  // The form with explicit reference values works on plain constants and clears the mode too.
  ModelPtr const plain(createTransformatorTof(kGrid.delay, kGrid.base, 150.0, 4e5, 0.0));
  plain->SetMeasurementModeInfo(createMeasurementModeInfo(2, 0, 0, 0));
  auto const explicitForm = performTemperatureCompensation(*plain, V{25.0}, V{2.0}, V{27.0}, nullptr);
  EXPECT_EQ(explicitForm->GetStrategyID(), 9);
  EXPECT_FALSE(explicitForm->GetMeasurementModeInfo());
  // (25 - 27) * 2 / 1e6 = -4e-6, the same factor as in the one-sensor test, reached here without a
  // compensated reference.
  EXPECT_NEAR(explicitForm->RawToMass(9000.0) / plain->RawToMass(9000.0), 1.0 - 4e-6, 1e-15);

  NoFunctionalConstants const none;
  std::string const message = "Reference transformator needs non-null functional constants";
  EXPECT_EQ(messageOf<std::runtime_error>([&] { performTemperatureCompensation(none, V{27.0}, nullptr); }), message);
  // Empty lists would be an error of their own, so this message shows that missing constants are
  // detected before the lists are looked at.
  EXPECT_EQ(messageOf<std::runtime_error>([&] { performTemperatureCompensation(none, V{}, V{}, V{}, nullptr); }), message);
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { performTemperatureCompensation(*plain, V{27.0}, nullptr); }),
            "Reference functional constants must have temperature-compensation info.");
}

TEST(TemperatureCompensationInfo, ReadFromCompensatedConstantsOnly) {
  // Plain constants and missing constants both give an empty result rather than an error. The
  // Required form is for callers that cannot go on without the information.
  EXPECT_FALSE(getTemperatureCompensationInfo(*tofModel()));
  EXPECT_FALSE(getTemperatureCompensationInfo(NoFunctionalConstants()));
  EXPECT_EQ(messageOf<std::runtime_error>([] { getTemperatureCompensationInfoRequired(*tofModel()); }),
            "Transformator has no temperature-compensation information");

  auto const info = getTemperatureCompensationInfoRequired(*compensatedTof1Model({25.0, 30.0}, {2.0, 1.0}));
  // The three parts are temperatures, factors and mode. The two comparisons that follow change the
  // mode and then the number of temperatures, and either is enough to make the records unequal.
  EXPECT_EQ(info, (TemperatureCompensationInfo{{25.0, 30.0}, {2.0, 1.0}, 2}));
  EXPECT_NE(info, (TemperatureCompensationInfo{{25.0, 30.0}, {2.0, 1.0}, 3}));
  EXPECT_NE(info, (TemperatureCompensationInfo{{25.0}, {2.0, 1.0}, 2}));
  double const nan = std::numeric_limits<double>::quiet_NaN();
  // The values are compared as doubles, so a record with a NaN temperature is unequal even to one
  // built from the same values.
  EXPECT_NE((TemperatureCompensationInfo{{nan}, {}, 0}), (TemperatureCompensationInfo{{nan}, {}, 0}));

  for (int mode : {4, -1}) {
    // Attaching stores the mode as given, even 4 or -1. The range 0 to 3 is enforced on reading,
    // so a bad mode surfaces there and not where it was written.
    auto const stored = addTemperatureCompensationInfo(*tofModel(), {{25.0}, {2.0}, mode}, false);
    EXPECT_EQ(messageOf<std::runtime_error>([&] { getTemperatureCompensationInfo(*stored); }),
              "ICalibrationConstantsFunctionalTemperatureCompensation::compensationModeFromInt: No such compensation mode: " +
                  std::to_string(mode));
  }
}

TEST(TemperatureCompensationInfo, AttachedWithAndWithoutReplace) {
  TemperatureCompensationInfo const info{{25.0, 30.0}, {0.5, 0.25}, 3};
  ModelPtr const tof1 = tofModel();
  tof1->SetIndexOffset(0.5);
  auto const attached = addTemperatureCompensationInfo(*tof1, info, false);
  EXPECT_EQ(attached->GetStrategyID(), 9);
  EXPECT_EQ(getTemperatureCompensationInfoRequired(*attached), info);
  EXPECT_EQ(attached->GetIndexOffset(), 0.5);
  EXPECT_EQ(attached->GetCalibMode(), -1);
  // The comparison is exact because attaching leaves the coefficients alone: the information
  // describes the calibration and does not apply a correction.
  for (int i : {0, 5000, 90000}) EXPECT_EQ(attached->IndexToMass(i), tof1->IndexToMass(i));
  EXPECT_FALSE(getTemperatureCompensationInfo(*tof1));

  ModelPtr const tof2(createTransformator(createCalibrationConstantsFunctionalTOF2(150.0, 4e5, 1e-3, 2e-8, 2.5), physical(kGrid)));
  auto const attached2 = addTemperatureCompensationInfo(*tof2, info, false);
  EXPECT_EQ(attached2->GetStrategyID(), 13);
  EXPECT_EQ(getTemperatureCompensationInfoRequired(*attached2), info);
  EXPECT_EQ(attached2->IndexToMass(5000), tof2->IndexToMass(5000));

  // Already compensated: refused without replace, replaced with it.
  EXPECT_EQ(messageOf<std::runtime_error>([&] { addTemperatureCompensationInfo(*attached, {{20.0}, {1.0}, 1}, false); }),
            "Already contains temp-comp info.");
  try {
    addTemperatureCompensationInfo(*attached, {{20.0}, {1.0}, 1}, false);
  } catch (std::exception const& e) {
    EXPECT_TRUE(hasStackTrace(e));
  }
  // Replacing swaps the whole record. The two old temperatures and factors and mode 3 give way to
  // one of each and mode 1, with nothing merged.
  auto const replaced = addTemperatureCompensationInfo(*attached, {{20.0}, {1.0}, 1}, true);
  EXPECT_EQ(getTemperatureCompensationInfoRequired(*replaced), (TemperatureCompensationInfo{{20.0}, {1.0}, 1}));

  // The replace flag does not help here: strategies 3 and 2 are refused whichever way it is set.
  EXPECT_EQ(messageOf<std::runtime_error>([] { addTemperatureCompensationInfo(ftms04(-2.0, 1e8), {}, true); }),
            "Cannot add temperature-compensation info to a transformator of strategy 3.");
  EXPECT_EQ(messageOf<std::runtime_error>(
                [] { addTemperatureCompensationInfo(trapLinear(0.5, 0.1, 0.0), {}, false); }),
            "Cannot add temperature-compensation info to a transformator of strategy 2.");
  // Missing constants raise invalid_argument here, while the compensation functions raise
  // runtime_error for the same state. Callers that catch by type depend on the difference.
  EXPECT_EQ(messageOf<std::invalid_argument>([] { addTemperatureCompensationInfo(NoFunctionalConstants(), {}, false); }),
            "need non-null functional constants");
}

// The calibration database reader's reference path: a time-of-flight reference gets the stored
// temperatures and coefficients attached; a frame's calibration is the reference compensated to the
// frame's temperatures, or, when both coefficients are 0, the reference with the frame's
// temperatures written into a copy of its constants.
TEST(TemperatureCompensationInfo, ReaderPathsFromPlainValues) {
  ModelPtr const stored(createTransformatorTof(kGrid.delay, kGrid.base, 150.0, 4e5, 1e-3));
  V const frameTemperatures{26.5, 31.25};

  ModelPtr const zeroReference(addTemperatureCompensationInfo(*stored, {{25.0, 30.0}, {0.0, 0.0}, 3}, false));
  auto const copy = boost::dynamic_pointer_cast<TC>(zeroReference->GetFunctionalConstants());
  ASSERT_TRUE(copy);
  // Setting temperatures puts the record into mode 2, the reference mode, so the mode must be set
  // after the temperatures. In the other order the frame would be recorded as uncompensated.
  copy->SetTemperatures(frameTemperatures);
  copy->SetCompensationMode(3);
  // The null physical constants keep those of the reference, and the coefficients are untouched,
  // which is why the masses below can be compared exactly.
  auto const frame = createTransformatorLike(*zeroReference, copy, nullptr);
  EXPECT_EQ(getTemperatureCompensationInfoRequired(*frame), (TemperatureCompensationInfo{frameTemperatures, {0.0, 0.0}, 3}));
  for (int i : {0, 5000, 90000}) EXPECT_EQ(frame->IndexToMass(i), stored->IndexToMass(i));
  // The reference keeps its own temperatures.
  EXPECT_EQ(getTemperatureCompensationInfoRequired(*zeroReference).temperatures, (V{25.0, 30.0}));
  // Compensating with zero coefficients gives the same masses.
  auto const viaCompensation = performTemperatureCompensation(*zeroReference, frameTemperatures, nullptr);
  // Zero factors make G exactly 1, but c1 still passes through the division and back, so this
  // comparison allows a few units in the last place where the one for the frame does not.
  for (int i : {0, 5000, 90000}) EXPECT_DOUBLE_EQ(viaCompensation->IndexToMass(i), stored->IndexToMass(i));

  ModelPtr const reference(addTemperatureCompensationInfo(*stored, {{25.0, 30.0}, {0.5, 0.0}, 3}, false));
  auto const compensated = performTemperatureCompensation(*reference, frameTemperatures, nullptr);
  // The second factor is 0, so the change from 30 to 31.25 adds nothing and (25 - 26.5) * 0.5 =
  // -0.75 gives G = 0.99999925. One nonzero factor is enough to need the real compensation. c2 is
  // 1e-3 here, so the mass ratio also covers that term.
  double const g = 1.0 + (25.0 - 26.5) * 0.5 / 1e6;
  EXPECT_NEAR(compensated->RawToMass(9000.0) / stored->RawToMass(9000.0), g, 1e-15);
  EXPECT_EQ(getTemperatureCompensationInfoRequired(*compensated), (TemperatureCompensationInfo{frameTemperatures, {0.5, 0.0}, 3}));
}

}  // namespace
