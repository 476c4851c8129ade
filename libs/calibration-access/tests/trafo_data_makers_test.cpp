// The rows the record makers make of every transformation model, and their refusals.
#include "writer_test_support.hpp"

#include <calibration-table-writer/trafo_data_makers.hpp>

#include <calibration-core/factories/constants_factories.hpp>
#include <calibration-core/transformation/decorators/calibration_transformator_index_bounds_checker.hpp>
#include <calibration-core/transformation/linear/calibration_transformator_linear.hpp>
#include <calibration-core/transformation/tof/calibration_transformator_tof_linear.hpp>
#include <tims-calibration/linear_voltage_ramp.hpp>
#include <tims-calibration/transformators.hpp>

#include <sstream>

namespace calibration_writer_test {
namespace {

using namespace qarn::calibration;

/// "model: v1 v2 ..." with integers marked "i".
std::string text(TrafoData const& record) {
  // The stream's default six significant digits give texts such as 1.5e+08. The "i" keeps types
  // apart: a count stored as a double would print 2 instead of 2i and fail the comparison.
  std::ostringstream out;
  out << record.modelType << ":";
  for (auto const& value : record.values) {
    if (auto const* integer = std::get_if<std::int64_t>(&value)) {
      out << " " << *integer << "i";
    } else {
      out << " " << std::get<double>(value);
    }
  }
  return out.str();
}

// The three forms differ in what precedes the coefficients. For TOF1 the frame form is "100 31000
// 0.5 0 0", the reference form puts four temperature slots before it, and the general form also
// puts 0.25 and 2000 before those. The ion trap and FTMS have no such slots, so their permitted
// forms are identical.
TEST(TrafoDataMakers, RecordsOfEveryModelInTheirThreeForms) {
  struct Case {
    char const* label;
    MzTrafo model;
    char const* frame;      // writer form, not a reference
    char const* reference;  // writer form, reference; nullptr: refused
    char const* general;    // digitizer columns, not a reference
  } const cases[] = {
      {"TOF1", tof1(100, 31000, 0.5, 0.25, 2000), "1: 100 31000 0.5 0 0", "1: 0 0 0 0 100 31000 0.5 0 0",
       "1: 0.25 2000 0 0 0 0 100 31000 0.5 0 0"},
      {"TOF1 compensated", tof1Compensated(100, 31000, 0.5, {25.5, 30}, {0.75, 1.5}, 0.25, 2000), "1: 100 31000 0.5 0 0",
       "1: 25.5 30 0.75 1.5 100 31000 0.5 0 0", "1: 0.25 2000 25.5 30 0.75 1.5 100 31000 0.5 0 0"},
      {"TOF2", tof2(100, 31000, 0.5, 0.125, -2, 0.25, 2000), "1: 100 31000 0.5 0.125 -2", "1: 0 0 0 0 100 31000 0.5 0.125 -2",
       "1: 0.25 2000 0 0 0 0 100 31000 0.5 0.125 -2"},
      {"TOF2 with zero c3 and dm", tof2(100, 31000, 0.5, 0, 0, 0.25, 2000), "1: 100 31000 0.5 0 0",
       "1: 0 0 0 0 100 31000 0.5 0 0", "1: 0.25 2000 0 0 0 0 100 31000 0.5 0 0"},
      {"TOF1 with HPC", hpc(tof1(100, 31000, 0.5, 0.25, 2000), 2), "2: 100 31000 0.5 0.125 -0.5 100 1500 2i 0.001 -1e-06",
       "2: 0 0 0 0 100 31000 0.5 0.125 -0.5 100 1500 2i 0.001 -1e-06",
       "2: 0.25 2000 0 0 0 0 100 31000 0.5 0.125 -0.5 100 1500 2i 0.001 -1e-06"},
      {"TOF1 with HPC off", hpc(tof1(100, 31000, 0.5, 0.25, 2000), 2, false), "1: 100 31000 0.5 0 0",
       "1: 0 0 0 0 100 31000 0.5 0 0", "1: 0.25 2000 0 0 0 0 100 31000 0.5 0 0"},
      {"ion trap", trap(0.5, 2, 0.001, 50, 10), "3: 0.5 2 0.001 50 10", "3: 0.5 2 0.001 50 10", "3: 0.5 2 0.001 50 10"},
      {"FTMS04", ftms04(-3.5, 1.5e8, 4, 1, 1e5, 9e5, 1001), "4: 4i -3.5 1.5e+08 1i 100000 900000 1001i", nullptr,
       "4: 4i -3.5 1.5e+08 1i 100000 900000 1001i"},
      {"FTMS1356", ftms15(2.5e9, -3.5, 1.5e8, 3, 0, 1e5, 9e5, 1001), "5: 3i 2.5e+09 -3.5 1.5e+08 0i 100000 900000 1001i",
       nullptr, "5: 3i 2.5e+09 -3.5 1.5e+08 0i 100000 900000 1001i"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.label);
    // Declared inside the loop so that every model starts without constants; the ion trap and FTMS
    // must leave it empty.
    std::optional<DigitizerConstants> constants;
    EXPECT_EQ(text(makeMzTrafoData(*c.model, false, constants)), c.frame);
    // The model type is read from the first character of the expected text: 1 and 2 are the
    // time-of-flight records, with HPC in the second.
    bool const timeOfFlight = c.frame[0] == '1' || c.frame[0] == '2';
    // It has to stop the test on a mismatch, since the optional is dereferenced next.
    ASSERT_EQ(constants.has_value(), timeOfFlight);
    if (timeOfFlight) {
      EXPECT_EQ(constants->timebase, 0.25);
      EXPECT_EQ(constants->delay, 2000);
    }
    if (c.reference != nullptr) {
      // For time of flight, constants was already filled by the first call, and the same model
      // must be accepted again.
      EXPECT_EQ(text(makeMzTrafoData(*c.model, true, constants)), c.reference);
    } else {
      EXPECT_EQ(failure([&] { makeMzTrafoData(*c.model, true, constants); }), "runtime: ICR as reference trafo is not supported.");
    }
    // Without the constants argument there is nowhere to hand back the digitizer values, so they
    // become columns of the record.
    EXPECT_EQ(text(makeMzTrafoData(*c.model, false)), c.general);
  }
}

// The bounds checker is the outermost object here, so a maker that looked just at the outer type
// would miss the HPC part and produce model type 1.
TEST(TrafoDataMakers, TheHpcDecoratorIsFoundBehindOtherDecorators) {
  // Clone hands over ownership through release(). The cast pointer shares that ownership, so the
  // clone outlives the temporary it was cast from.
  auto const bounded = Transformation::CalibrationTransformatorIndexBoundsChecker(
      boost::dynamic_pointer_cast<ICalibrationTransformator>(boost::shared_ptr<ICloneable>(hpc(tof1(100, 31000, 0.5), 1)->Clone().release())),
      0, 1000);
  std::optional<DigitizerConstants> constants;
  // The integer gives the number of HPC coefficients that follow: 1i is followed by 0.001 alone,
  // while 2i in the table above is followed by two values.
  EXPECT_EQ(text(makeMzTrafoData(bounded, false, constants)), "2: 100 31000 0.5 0.125 -0.5 100 1500 1i 0.001");
}

/// A linear model that claims a time-of-flight strategy.
class RelabelledLinear : public Transformation::CalibrationTransformatorLinear {
public:
  RelabelledLinear(int strategy)
      : CalibrationTransformatorLinear(createCalibrationConstantsFunctionalLinear(0.0, 1.0),
                                       createCalibrationConstantsPhysicalLinear(0.0, 1.0)),
        strategy_(strategy) {}
  // The maker chooses its branch by this number, and then finds that the linear constants are not
  // of the kind that branch needs.
  int GetStrategyID() const override { return strategy_; }

private:
  int strategy_;
};

/// A first-generation time-of-flight model with functional constants of another kind.
class MislabelledTof : public Transformation::CalibrationTransformatorTOFLinear {
public:
  // The base receives proper TOF1 and physical constants, so the functional constants returned by
  // the override are the sole mismatch.
  MislabelledTof(int strategy, ICalibrationConstantsFunctionalPtr constants)
      : CalibrationTransformatorTOFLinear(createCalibrationConstantsFunctionalTOF1(100, 31000, 0),
                                          createCalibrationConstantsPhysicalTOF(2000, 0.25)),
        strategy_(strategy),
        constants_(std::move(constants)) {}
  int GetStrategyID() const override { return strategy_; }
  // Hides the constants given to the base from callers that ask through the interface.
  ICalibrationConstantsFunctionalPtr GetFunctionalConstants() const override { return constants_; }

private:
  int strategy_;
  ICalibrationConstantsFunctionalPtr constants_;
};

// Strategy numbers are not the model types of the records: strategy 2 asks for ion-trap constants,
// yet ion-trap records have model type 3. A model whose strategy and constants disagree must be
// refused with a message instead of being written from the wrong fields.
TEST(TrafoDataMakers, RefusedTransformations) {
  std::optional<DigitizerConstants> constants;
  struct Case {
    char const* label;
    std::shared_ptr<ICalibrationTransformator> model;
    char const* error;
  } const cases[] = {
      {"linear", linear(0, 1), "invalid: m/z transformator strategy 4 not supported yet."},
      {"PSD strategy", std::make_shared<RelabelledLinear>(6), "invalid: m/z transformator strategy 6 not supported yet."},
      {"time of flight without its physical constants", std::make_shared<RelabelledLinear>(1),
       "runtime: No TOF physical constants available."},
      {"ion trap without its constants", std::make_shared<RelabelledLinear>(2),
       "runtime: No Halvery functional constants available."},
      {"FTMS without its constants", std::make_shared<RelabelledLinear>(3), "invalid: No FTMS functional constants available."},
      {"TOF1 strategy with TOF2 constants",
       std::make_shared<MislabelledTof>(1, createCalibrationConstantsFunctionalTOF2(1, 2, 3, 4, 5)),
       "invalid: No TOF1 functional constants available."},
      {"TOF2 strategy with TOF1 constants",
       std::make_shared<MislabelledTof>(12, createCalibrationConstantsFunctionalTOF1(1, 2, 3)),
       "invalid: No TOF2 functional constants available."},
      {"TOF2 with HPC", hpc(tof2(100, 31000, 0, 0, 0.5), 3), "runtime: TOF2+HPC not supported."},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.label);
    // The expected text begins with the kind of exception, so a change from "invalid" to "runtime"
    // fails here too.
    EXPECT_EQ(failure([&] { makeMzTrafoData(*c.model, false, constants); }), c.error);
  }
}

// A reference needs lists of equal length, which are filled up with zeros to two places: {25} and
// {0.5} become "25 0 0.5 0". Empty lists are valid and give four zeros.
TEST(TrafoDataMakers, ReferenceTemperatureListsAreCheckedAndPadded) {
  std::optional<DigitizerConstants> constants;
  EXPECT_EQ(text(makeMzTrafoData(*tof1Compensated(100, 31000, 0, {25}, {0.5}), true, constants)),
            "1: 25 0 0.5 0 100 31000 0 0 0");
  EXPECT_EQ(text(makeMzTrafoData(*tof1Compensated(100, 31000, 0, {}, {}), true, constants)), "1: 0 0 0 0 100 31000 0 0 0");
  EXPECT_EQ(failure([&] { makeMzTrafoData(*tof1Compensated(100, 31000, 0, {25}, {0.5, 0.25}), true, constants); }),
            "runtime: Reference trafo must have as many coeffs as temperatures.");
  // Outside a reference, factors beyond two are cut and the lengths need not agree.
  EXPECT_EQ(text(makeMzTrafoData(*tof1Compensated(100, 31000, 0, {25}, {0.5, 0.25, 0.125}), false)),
            "1: 0.25 2000 25 0 0.5 0.25 100 31000 0 0 0");
  // The limit of two temperatures holds outside a reference as well. Surplus factors can be cut,
  // but a third temperature is refused even when there are no factors.
  EXPECT_EQ(failure([&] { makeMzTrafoData(*tof1Compensated(100, 31000, 0, {1, 2, 3}, {}), false); }),
            "runtime: Temperature-compensated trafo can't have more than two temperatures.");
}

TEST(TrafoDataMakers, MobilityRecords) {
  using namespace qarn::calibration::tims;
  auto const ramp = makeLvrTransformatorLinear(LinearVoltageRamp(5, 900, -200.0, -40.0), 2.5, 0.25, 310.0, 50.0, 1900.0);
  // The cast passes the ramp as the general interface, so the maker has to find the ramp side by
  // itself.
  EXPECT_EQ(text(makeMobTrafoData(static_cast<ITransformator const&>(*ramp))), "2: 5i 900i -200 -40 2.5 1i 0.25 310 50 1900");
  auto const scans = makeScanNumberLinearTransformator(1.6, -0.001);
  EXPECT_EQ(failure([&] { makeMobTrafoData(*scans); }), "invalid: mobility transformator strategy 1 not supported yet.");
}

/// A strategy-2 mobility transformation without the linear-voltage-ramp side.
class BareStrategyTwo : public qarn::calibration::tims::ITransformator {
public:
  std::string toString() const override { return "bare"; }
  double scanNumberToOneOverK0(double) const override { return 0; }
  double scanNumberToVoltage(double) const override { return 0; }
  double oneOverK0ToScanNumber(double) const override { return 0; }
  double voltageToScanNumber(double) const override { return 0; }
  double voltageToOneOverK0(double) const override { return 0; }
  double oneOverK0ToVoltage(double) const override { return 0; }
  void scanNumberToOneOverK0(std::vector<double>&, int, int) const override {}
  void scanNumberToVoltage(std::vector<double>&, int, int) const override {}
  // Only this answer matters to the test. The conversions are stubs that exist because the
  // interface requires them.
  int getStrategy() const override { return 2; }
};

TEST(TrafoDataMakers, AStrategyTwoMobilityWithoutItsRampSideIsABadCast) {
  // Ten characters cover "bad_cast: " exactly; the text after it comes from the standard library
  // and differs between implementations.
  EXPECT_EQ(failure([&] { makeMobTrafoData(BareStrategyTwo{}); }).substr(0, 10), "bad_cast: ");
}

}  // namespace
}  // namespace calibration_writer_test
