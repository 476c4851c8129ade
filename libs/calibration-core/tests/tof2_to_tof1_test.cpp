// TOF2 transformations turned into TOF1 ones: which sources qualify, what is carried over (C0,
// C1, C2, the physical constants, for the compensated variant the compensation and the measurement
// mode) and what is dropped.

#include "calibrator_test_support.hpp"
#include "decorator_test_support.hpp"

#include <calibration-core/calibration/tof2_to_tof1.hpp>
#include <calibration-core/factories/measurement_mode_info_factory.hpp>
#include <calibration-core/interfaces/constants/functional_temperaturecompensation.hpp>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <vector>

namespace qarn::calibration::test {
namespace {

using TC = ICalibrationConstantsFunctionalTemperatureCompensation;

/// A transformation without physical constants.
class NoPhysicalConstants : public ForwardingFake {
public:
  explicit NoPhysicalConstants(ICalibrationTransformatorConstPtr inner) : ForwardingFake(std::move(inner)) {}
  // A clone keeps this wrapper type, so code that works on a copy of the source still finds no
  // physical constants.
  std::unique_ptr<ICloneable> Clone() const override { return std::make_unique<NoPhysicalConstants>(*this); }
  boost::shared_ptr<ICalibrationConstantsPhysical> GetPhysicalConstants() const override { return {}; }
};

ICalibrationTransformatorPtr compensatedTof2Model() {
  // The factory returns an owning pointer; release() passes that ownership to the shared pointer,
  // which from then on is the one to delete the record.
  boost::shared_ptr<TC> constants(createCalibrationConstantsFunctionalTOF2TemperatureCompensation(
                                      150, 4e5, 0.02, 2e-6, 2.5, {24.5, 25.5}, {1.5, -0.5},
                                      TC::TEMPERATURE_COMPENSATION_SEVERAL_TEMPERATURES)
                                      .release());
  ICalibrationTransformatorPtr model = modelOf(constants);
  // The third argument, 3, is the scan mode that the compensated test reads back from the
  // converted model.
  model->SetMeasurementModeInfo(createMeasurementModeInfo(1, 2, 3, 1));
  return model;
}

TEST(Tof2ToTof1, CarriesC0C1C2AndThePhysicalConstants) {
  // C3 and the shift are set to nonzero values on purpose: with zeros, dropping them could not be
  // told from carrying them over.
  ICalibrationTransformatorPtr const source = modelOf(tof2Of({150, 4e5, 0.02, 2e-6, 2.5}));
  source->SetMeasurementModeInfo(createMeasurementModeInfo(1, 2, 3, 1));
  ICalibrationTransformatorPtr target;
  // The target is still null here, so the test has to stop if the conversion fails; the lines
  // below dereference it.
  ASSERT_TRUE(TOF2ToTOF1Transformator(source, target));
  Fitted const f = fittedOf(target);
  EXPECT_EQ(f.strategy, 1);
  EXPECT_EQ(f.c0, 150.0);
  EXPECT_EQ(f.C1, 4e5);
  EXPECT_EQ(f.c2, 0.02);
  EXPECT_TRUE(target->GetPhysicalConstants()->Equals(source->GetPhysicalConstants()));
  EXPECT_EQ(target->GetFunctionalConstants()->GetCalibMode(), -1) << "the factory's default, not the source's mode";
  EXPECT_FALSE(target->GetMeasurementModeInfo()) << "the plain variant drops the measurement mode";
  // C3 and the shift are gone: the result is the TOF1 model of the same three numbers.
  EXPECT_TRUE(target->Equals(*modelOf(tof1Of({150, 4e5, 0.02}))));
  // The source takes the root of 502.5 and the target that of 500. Times the slope of about 1581,
  // this puts the source's raw value about 88 higher.
  EXPECT_NE(target->MassToRaw(500.0), source->MassToRaw(500.0));

  // A compensated TOF2 source is TOF2 as well: the plain variant makes a plain TOF1 model of it.
  ICalibrationTransformatorPtr plain;
  // The function called decides the kind of result, not the source: the compensation is dropped
  // here and the strategy is 1, where the other function yields 9.
  ASSERT_TRUE(TOF2ToTOF1Transformator(compensatedTof2Model(), plain));
  EXPECT_EQ(plain->GetStrategyID(), 1);
}

TEST(Tof2ToTof1, CompensatedVariantCarriesTheCompensationAndTheMeasurementMode) {
  ICalibrationTransformatorPtr const source = compensatedTof2Model();
  ICalibrationTransformatorPtr target;
  ASSERT_TRUE(TOF2ToTOF1TempCompTransformatorVar(source, target));
  EXPECT_EQ(target->GetStrategyID(), 9);
  Fitted const f = fittedOf(target);
  EXPECT_EQ(f.c0, 150.0);
  EXPECT_EQ(f.C1, 4e5);
  EXPECT_EQ(f.c2, 0.02);
  // The getter returns the general constants interface. The cast yields null for a plain TOF1
  // record, so the assertion below also proves that the result is a compensated one.
  auto const compensation = boost::dynamic_pointer_cast<TC>(target->GetFunctionalConstants());
  ASSERT_TRUE(compensation);
  EXPECT_EQ(compensation->GetTemperatures(), (V{24.5, 25.5}));
  EXPECT_EQ(compensation->GetCorrectionFactors(), (V{1.5, -0.5}));
  EXPECT_EQ(compensation->GetCompensationMode(), TC::TEMPERATURE_COMPENSATION_SEVERAL_TEMPERATURES);
  // The plain variant leaves this pointer empty, so it is asserted before the scan mode is read
  // through it.
  ASSERT_TRUE(target->GetMeasurementModeInfo());
  EXPECT_EQ(target->GetMeasurementModeInfo()->GetScanMode(), 3);
  EXPECT_TRUE(target->GetPhysicalConstants()->Equals(source->GetPhysicalConstants()));
}

TEST(Tof2ToTof1, UnsuitableSourcesLeaveTheTargetAlone) {
  ICalibrationTransformatorPtr const tof1 = modelOf(tof1Of({150, 4e5, 0.02}));
  ICalibrationTransformatorPtr const tof2 = modelOf(tof2Of({150, 4e5, 0.02, 2e-6, 2.5}));
  // The wrapper forwards to a model that would qualify, so the lack of physical constants is the
  // one reason for the refusal.
  ICalibrationTransformatorPtr const noPhysical = boost::make_shared<NoPhysicalConstants>(tof2);
  ICalibrationTransformatorPtr const noPhysicalCompensated = boost::make_shared<NoPhysicalConstants>(compensatedTof2Model());
  struct Case {
    char const* name;
    ICalibrationTransformatorPtr source;
    bool plain, compensated;
  };
  // The two flags are the return values expected from the plain and the compensated function. The
  // third case separates them: a plain TOF2 source suits the first function but has no
  // compensation for the second.
  std::vector<Case> const cases{
      {"no source", {}, false, false},
      {"TOF1 source", tof1, false, false},
      {"plain TOF2 for the compensated variant", tof2, true, false},
      {"no physical constants", noPhysical, false, false},
      {"compensated, no physical constants", noPhysicalCompensated, false, false},
  };
  for (Case const& c : cases) {
    ICalibrationTransformatorPtr const before = tof1;
    // The target starts as an existing model, not as null, so a refused conversion that cleared or
    // replaced it would be noticed.
    ICalibrationTransformatorPtr target = before;
    EXPECT_EQ(TOF2ToTOF1Transformator(c.source, target), c.plain) << c.name;
    if (!c.plain) {
      // Comparing addresses is stricter than Equals: an equal copy put in the target's place would
      // fail as well.
      EXPECT_EQ(target.get(), before.get()) << c.name;
    }
    // A successful first conversion has replaced the target, so it is reset before the second
    // function is judged.
    target = before;
    EXPECT_EQ(TOF2ToTOF1TempCompTransformatorVar(c.source, target), c.compensated) << c.name;
    if (!c.compensated) {
      EXPECT_EQ(target.get(), before.get()) << c.name;
    }
  }
}

}  // namespace
}  // namespace qarn::calibration::test
