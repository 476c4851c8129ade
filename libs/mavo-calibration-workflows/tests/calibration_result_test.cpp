// The calibration result: its text form piece by piece and the three result makers.
#include <mavo-calibration-workflows/calibration_result.hpp>
#include <mavo-calibration-workflows/make_calibration_result_no_recalibration.hpp>
#include <mavo-calibration-workflows/make_recalibration_result.hpp>
#include <mavo-calibration-workflows/make_recalibration_result_with_mobility.hpp>

#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/algorithm_node.hpp>
#include <mavo/nodes/top_level_workflow.hpp>

#include <qarn/test_support/log_capture.hpp>

#include <gtest/gtest.h>

#include <string>

namespace qarn::mavo_calibration {
namespace {

using qarn::algorithm::CalibrationCharacteristicsLCMS;
using qarn::algorithm::CalibrationCharacteristicsMobility;
using qarn::algorithm::LockMassDiagnostics;
using qarn::io::calibration::CalibrationStateSelector;
using qarn::test_support::capturedLog;
using qarn::test_support::linesOf;

// These three lines stand for sections of the text form that have no data. The tests compare whole
// strings, so the leading tab and the closing newline are part of the contract.
std::string const kNoMass = "\tNo mass recalibration (lcms or lock mass)\n";
std::string const kNoLockMass = "\tNo lock mass recalibration.\n";
std::string const kNoMobility = "\tNo mobility recalibration.\n";

// Builds the header line that starts every text form. The flags are passed as the words "yes" and
// "no", so the expectation does not depend on how the result renders a bool. An empty key leaves
// "{}" at the end of the line.
std::string firstLine(char const* instrument, char const* requested, char const* existing, std::string const& key) {
  return std::string("CalibrationResult {usedInstrumentCalibration: ") + instrument + ", recalibrationRequested: " + requested +
         ", usedExistingCalibrationState: " + existing + ", calibration state UUID = {" + key + "}\n";
}

/// Lock mass 622.029 found in `found` of `total` spectra.
LockMassDiagnostics lockMass(int found, int total, bool success) {
  // The hits come first and the misses after them, ten time units apart: lockMass(1, 3, true)
  // records one mass at 0 and misses at 10 and 20, a coverage of one third.
  LockMassDiagnostics d;
  d.set_lock_mz(0, 622.029);
  for (int i = 0; i < total; ++i) {
    if (i < found)
      d.append_mz(10.0 * i, 622.03);
    else
      d.append_not_found(10.0 * i);
  }
  // Success is set by hand and does not follow from the coverage, so lockMass(3, 4, false) finds
  // the mass in three of four spectra and still counts as failed.
  d.setSuccessfulCalibration(success);
  return d;
}

// The two switches are independent: the success flag decides usedInstrumentCalibration in the
// makers, while an empty referenceMz turns the text form into "No mass calibrants.".
CalibrationCharacteristicsLCMS characteristics(bool success, bool withReferences) {
  CalibrationCharacteristicsLCMS c;
  c.successfulCalibration = success;
  if (withReferences) c.referenceMz = {322.048, 622.029, 922.010};
  return c;
}

// Mirrors characteristics() for ion mobility: without calibrants the text form prints "No mobility
// calibrants.", with the single one added here it prints the full report.
CalibrationCharacteristicsMobility mobility(bool success, bool withCalibrants) {
  CalibrationCharacteristicsMobility m;
  m.successfulCalibration = success;
  if (withCalibrants) m.calibrants.push_back({0.99, 622.029, 1, true, 0.98, 0.99, 1e4});
  return m;
}

// An empty selector describes data that was read without a stored calibration state. The fixed
// name "run7.d" is what the log check of the maker test looks for.
qarn::io::mavo::MsInputInfo description(std::optional<CalibrationStateSelector> selector) {
  qarn::io::mavo::MsInputInfo info;
  info.analysisName = "run7.d";
  info.calibrationStateSelector = std::move(selector);
  return info;
}

TEST(CalibrationResult, TextFormPieceByPiece) {
  struct Case {
    char const* name;
    CalibrationResult result;
    std::string expected;
  };
  std::vector<Case> cases;
  // A default result claims instrument calibration and nothing else, so the header reads yes, no,
  // no with an empty key, and both sections fall back to their placeholder lines.
  cases.push_back({"fresh", CalibrationResult{}, firstLine("yes", "no", "no", "") + kNoMass + kNoMobility});
  {
    CalibrationResult r;
    r.calibrationStateSelector = CalibrationStateSelector::useLast();
    // A selector for the last state is engaged but carries no key, so it prints the same as no
    // selector at all. The case stores a copy of r, which is why r can be changed for the next
    // one.
    cases.push_back({"selector without key", r, firstLine("yes", "no", "no", "") + kNoMass + kNoMobility});
    r.calibrationStateSelector = CalibrationStateSelector::useByUUID("0f1e-42");
    r.usedInstrumentCalibration = false;
    r.usedExistingCalibrationState = true;
    cases.push_back({"selector by key", r, firstLine("no", "no", "yes", "0f1e-42") + kNoMass + kNoMobility});
  }
  {
    CalibrationResult r;
    r.recalibrationRequested = true;
    // Engaged diagnostics replace the single kNoMass line by two pieces, the calibrant part and
    // the lock mass part, and each has its own wording when it is empty.
    r.lcmsDiagnostics = LcmsCalibrationDiagnostics{characteristics(false, false), std::nullopt};
    cases.push_back({"no calibrants, no lock mass", r,
                     firstLine("yes", "yes", "no", "") + "No mass calibrants.\n" + kNoLockMass + kNoMobility});
    r.lcmsDiagnostics->lockMassDiagnostics = lockMass(1, 3, true);
    // 1/3 in single precision is 0.3333333433..., times 100 printed with six digits.
    cases.push_back({"no calibrants, lock mass", r,
                     firstLine("yes", "yes", "no", "") + "No mass calibrants.\nLockMassCalibration { mz = 622.029, coverage = 33.3333 %}\n" +
                         kNoMobility});
  }
  {
    CalibrationResult r;
    r.mobilityCharacteristics = mobility(false, false);
    // This piece ends without a newline, unlike kNoMobility and the full report in the next case.
    cases.push_back({"no mobility calibrants", r, firstLine("yes", "no", "no", "") + kNoMass + "No mobility calibrants."});
    r.mobilityCharacteristics = mobility(true, true);
    // The report is taken from toString() of an equal object, so this case pins its position and
    // the added newline, not the wording of the report itself.
    cases.push_back({"mobility report", r, firstLine("yes", "no", "no", "") + kNoMass + mobility(true, true).toString() + "\n"});
  }
  {
    CalibrationResult r;
    CalibrationCharacteristicsLCMS const c = characteristics(true, true);
    r.lcmsDiagnostics = LcmsCalibrationDiagnostics{c, std::nullopt};
    cases.push_back({"LC-MS report", r,
                     firstLine("yes", "no", "no", "") + c.logCalibrationCharacteristics("") + "\n" + kNoLockMass + kNoMobility});
  }
  // EXPECT_EQ lets the loop go on after a mismatch, and the case name tells which piece is wrong.
  for (Case const& c : cases) EXPECT_EQ(c.result.toString(), c.expected) << c.name;
}

TEST(CalibrationResult, CopiesKeepWhichOptionalsAreEngaged) {
  CalibrationResult full;
  full.calibrationStateSelector = CalibrationStateSelector::useByUUID("k");
  full.lcmsDiagnostics = LcmsCalibrationDiagnostics{characteristics(true, true), lockMass(2, 2, true)};
  full.mobilityCharacteristics = mobility(true, true);
  // The text form shows the key, the lock mass part and the mobility report, so equal strings mean
  // that all three optionals came over with their content.
  CalibrationResult target = full;
  EXPECT_EQ(target.toString(), full.toString());
  // Assigning an empty result over a full one must disengage the optionals. If one were left as it
  // was, old diagnostics would show up in a result that has none.
  target = CalibrationResult{};
  EXPECT_FALSE(target.calibrationStateSelector || target.lcmsDiagnostics || target.mobilityCharacteristics);
  EXPECT_EQ(target.toString(), CalibrationResult{}.toString());
}

TEST(CalibrationResultMakers, NoRecalibrationFollowsTheDescriptionsSelector) {
  // The body is const and is used for both inputs, so process() has to work without changing the
  // body.
  MakeCalibrationResultNoRecalibration const body;
  {
    CalibrationResult r;
    std::string const log = capturedLog([&] { body.process(description(CalibrationStateSelector::useByUUID("abc")), r); });
    EXPECT_FALSE(r.usedInstrumentCalibration);
    EXPECT_TRUE(r.usedExistingCalibrationState);
    EXPECT_FALSE(r.recalibrationRequested);
    // A fatal assertion, because the next line dereferences the optional.
    ASSERT_TRUE(r.calibrationStateSelector);
    EXPECT_EQ(r.calibrationStateSelector->stateKey(), std::optional<std::string>("abc"));
    EXPECT_FALSE(r.lcmsDiagnostics || r.mobilityCharacteristics);
    // One statement: the whole multi-line text form follows the file name.
    EXPECT_NE(log.find("qarn.zvx.MakeCalibrationResultNoRecalibration: 'run7.d': " + r.toString()), std::string::npos) << log;
  }
  {
    CalibrationResult r;
    r.recalibrationRequested = true;  // a body overwrites the flags of whatever it is given
    body.process(description(std::nullopt), r);
    EXPECT_TRUE(r.usedInstrumentCalibration);
    EXPECT_FALSE(r.usedExistingCalibrationState);
    EXPECT_FALSE(r.recalibrationRequested);
    EXPECT_FALSE(r.calibrationStateSelector);
  }
}

// Both makers report instrument calibration only if no recalibration succeeded. The LC-MS maker
// looks at the mass calibration and the lock mass, the mobility maker also at the mobility result.
// In "mobility rescues" the same diagnostics therefore give true from the first and false from the
// second.
TEST(CalibrationResultMakers, RecalibrationResultsTellWhetherAnyRecalibrationSucceeded) {
  struct Case {
    char const* name;
    bool lcms;
    // Three states: empty means no lock mass step was run, false that it ran and failed, true that
    // it succeeded. Empty and false lead to the same flag but differ in whether diagnostics are
    // present.
    std::optional<bool> lockMassSuccess;
    std::optional<bool> mobilitySuccess;  // only for the mobility maker
    bool instrumentLcms;                  // expected usedInstrumentCalibration, LC-MS maker
    bool instrumentMobility;              // expected usedInstrumentCalibration, mobility maker
  } const cases[] = {
      {"all failed", false, std::nullopt, std::nullopt, true, true},
      {"LC-MS succeeded", true, std::nullopt, std::nullopt, false, false},
      {"lock mass rescues", false, true, std::nullopt, false, false},
      {"lock mass failed too", false, false, false, true, true},
      {"mobility rescues", false, std::nullopt, true, true, false},
      {"mobility failed", false, std::nullopt, false, true, true},
  };
  MakeReCalibrationResult const lcmsBody;
  MakeReCalibrationResultWithMobility const mobilityBody;
  for (Case const& c : cases) {
    LcmsCalibrationDiagnostics d{characteristics(c.lcms, true), std::nullopt};
    if (c.lockMassSuccess) d.lockMassDiagnostics = lockMass(3, 4, *c.lockMassSuccess);
    // The selector here names the state that results from the recalibration, so its key is passed
    // on while usedExistingCalibrationState stays false.
    auto const input = description(CalibrationStateSelector::useByUUID("new-state"));

    CalibrationResult fromLcms;
    std::string const log = capturedLog([&] { lcmsBody.process(input, d, fromLcms); });
    // The match is exact: one DEBUG line and no second one. The mobility maker below must write
    // none under its own logger name.
    EXPECT_EQ(linesOf(log, "DEBUG", "qarn.zvx.MakeReCalibrationResult"), "Preparing CalibrationResult after recalibration\n") << c.name;
    EXPECT_EQ(fromLcms.usedInstrumentCalibration, c.instrumentLcms) << c.name;
    EXPECT_TRUE(fromLcms.recalibrationRequested) << c.name;
    EXPECT_FALSE(fromLcms.usedExistingCalibrationState) << c.name;
    ASSERT_TRUE(fromLcms.lcmsDiagnostics) << c.name;
    EXPECT_EQ(fromLcms.lcmsDiagnostics->lockMassDiagnostics.has_value(), c.lockMassSuccess.has_value()) << c.name;
    EXPECT_EQ(fromLcms.lcmsDiagnostics->calibrationCharacteristics.referenceMz, d.calibrationCharacteristics.referenceMz);
    ASSERT_TRUE(fromLcms.calibrationStateSelector) << c.name;
    EXPECT_EQ(fromLcms.calibrationStateSelector->stateKey(), std::optional<std::string>("new-state"));
    EXPECT_FALSE(fromLcms.mobilityCharacteristics) << c.name;

    // Left disengaged when the case has no mobility outcome, and the result has to keep that
    // difference from a failed calibration.
    MakeReCalibrationResultWithMobility::MobilityCharacteristics m;
    if (c.mobilitySuccess) m = mobility(*c.mobilitySuccess, true);
    CalibrationResult fromMobility;
    // The description has no selector this time, so the result must not have one either, even
    // though a recalibration was requested.
    std::string const quiet = capturedLog([&] { mobilityBody.process(description(std::nullopt), d, m, fromMobility); });
    EXPECT_EQ(linesOf(quiet, "DEBUG", "qarn.zvx.MakeReCalibrationResultWithMobility"), "") << c.name;
    EXPECT_EQ(fromMobility.usedInstrumentCalibration, c.instrumentMobility) << c.name;
    EXPECT_TRUE(fromMobility.recalibrationRequested) << c.name;
    EXPECT_FALSE(fromMobility.calibrationStateSelector) << c.name;
    EXPECT_EQ(fromMobility.mobilityCharacteristics.has_value(), c.mobilitySuccess.has_value()) << c.name;
  }
}

TEST(CalibrationResultMakers, AreAlgorithmNodeBodiesWithoutParametersOrEvents) {
  qarn::mavo::TopLevelWorkflow top("Top");
  qarn::mavo::addNewChild<qarn::mavo::AlgorithmNode<MakeCalibrationResultNoRecalibration>>(top, "NoRecalibrationResult");
  qarn::mavo::addNewChild<qarn::mavo::AlgorithmNode<MakeReCalibrationResult>>(top, "MakeReCalibrationResult");
  qarn::mavo::addNewChild<qarn::mavo::AlgorithmNode<MakeReCalibrationResultWithMobility>>(top, "WithMobility");
  // The count shows that all three nodes were really added, without which the two checks for
  // emptiness below would prove nothing.
  EXPECT_EQ(top.getChildNodes().size(), 3u);
  EXPECT_TRUE(top.getEventList().empty());
  EXPECT_TRUE(top.getParameterDefinition().getKeys().empty());
}

}  // namespace
}  // namespace qarn::mavo_calibration
