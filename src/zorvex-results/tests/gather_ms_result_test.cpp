// Gathering the MS1 result: the calibration-state check, the summaries of both finders and the
// diagnostics after a requested recalibration.
#include <zorvex/gather_pelta_result.hpp>
#include <zorvex/gather_zvx_result.hpp>

#include <qarn/test_support/log_capture.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

using qarn::io::calibration::CalibrationStateSelector;
using qarn::io::mavo::MsInputInfo;
using qarn::mavo_calibration::CalibrationResult;
using qarn::test_support::capturedLog;
using qarn::test_support::linesOf;
using Selector = std::optional<CalibrationStateSelector>;

/// The message of the std::runtime_error of `f`, or "accepted".
std::string outcomeOf(std::function<void()> const& f) {
  // Only std::runtime_error is turned into text. Any other exception type passes through and fails
  // the calling test, so a refusal with another type can't look like the expected one. Returning a
  // string lets one EXPECT_EQ cover both refusal and acceptance.
  try {
    f();
  } catch (std::runtime_error const& e) {
    return e.what();
  }
  return "accepted";
}

// The table shows that the check isn't symmetric. A selector on one side alone is refused,
// whichever side it is. With both present, a uuid in the opened selector must be matched by the
// reported one: X against Y or against "first" is refused. An opened selector without a uuid
// accepts what is reported, so "last" against uuid Y passes.
TEST(GatherMsResult, CalibrationStateCheck) {
  std::string const ambiguous = "Calibration state selector is ambiguous!";
  Selector const none;
  Selector const uuidX = CalibrationStateSelector::useByUUID("X");
  Selector const uuidY = CalibrationStateSelector::useByUUID("Y");
  Selector const first = CalibrationStateSelector::useFirst();
  Selector const last = CalibrationStateSelector::useLast("src");
  struct Case {
    char const* what;
    Selector opened;
    Selector reported;
    std::string outcome;
  };
  Case const cases[] = {
      {"both absent", none, none, "accepted"},
      {"only the description's", uuidX, none, ambiguous},
      {"only the description's (last)", last, none, ambiguous},
      {"only the result's", none, uuidX, ambiguous},
      {"same uuid", uuidX, uuidX, "accepted"},
      {"other uuid", uuidX, uuidY, ambiguous},
      {"uuid against first (no uuid)", uuidX, first, ambiguous},
      {"last against a uuid", last, uuidY, "accepted"},
      {"first against last", first, last, "accepted"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    // The input info, the calibration and both results are built anew for each case, so a selector
    // or a copied flag from one case can't reach the next.
    MsInputInfo info;
    info.calibrationStateSelector = c.opened;
    CalibrationResult calibration;
    calibration.calibrationStateSelector = c.reported;
    // This flag serves as a marker for the copy. It is expected to be false in a result that was
    // refused and true in one that was accepted, so the check below relies on a new result
    // starting with false.
    calibration.recalibrationRequested = true;
    qarn::zvx::ZvxMsResult<qarn::zvx::FeatureFinder4d> result;
    EXPECT_EQ(outcomeOf([&] { qarn::zvx::pelta::GatherPeltaResult().process({}, {}, info, calibration, result); }),
              c.outcome);
    // A refused result stays empty; an accepted one carries the calibration result.
    EXPECT_EQ(result.calibrationResult.recalibrationRequested, c.outcome == "accepted");
    // The 3D gatherer gets the same inputs and must give the same message, so a change to the
    // check in one gatherer has to be made in the other too.
    qarn::zvx::ZvxMsResult<qarn::zvx::FeatureFinder3d> result3d;
    EXPECT_EQ(outcomeOf([&] { qarn::zvx::GatherZvxResult().process({}, {}, info, calibration, result3d); }), c.outcome);
  }
}

TEST(GatherMsResult, CopiesTheInputsAndLogsTheSummaryOfEachFinder) {
  qarn::zvx::MiniFeatures4d features;
  // One default row is enough, and the m/z set on it gives the table comparison below a value that
  // a default row need not have.
  features.push_back(qarn::zvx::MiniFeature4d());
  features.getRow(0).get<qarn::algorithm::tags::MZ>() = 512.25;
  // Both map entries point to row 0. That gives 2 assignments against 1 feature, so swapped
  // numbers in the summary line would be noticed.
  qarn::zvx::TriggerPrecursorAssignmentMap const assignments{{4, {0}}, {5, {0}}};
  MsInputInfo info;
  CalibrationResult calibration;
  calibration.usedInstrumentCalibration = false;

  qarn::zvx::ZvxMsResult<qarn::zvx::FeatureFinder4d> result;
  // The captured log is reduced to the DEBUG lines of one logger, so messages from other loggers
  // don't disturb the exact text comparison. No selector is set on either side here, which the
  // summary prints as N/A.
  std::string const log =
      capturedLog([&] { qarn::zvx::pelta::GatherPeltaResult().process(features, assignments, info, calibration, result); });
  EXPECT_EQ(result.featureTable, features);
  EXPECT_EQ(result.precursorAssignments, assignments);
  EXPECT_FALSE(result.calibrationResult.usedInstrumentCalibration);
  EXPECT_EQ(linesOf(log, "DEBUG", "qarn.pelta.GatherPeltaResult"),
            "Gathering pelta results: 1 features, 2 assignments.  CalibrationStateSelector: N/A\n"
            "Gathering pelta results done.\n");

  // The selector has to be set on both sides. With it in the info alone, process() would throw
  // before there was a complete log to compare.
  info.calibrationStateSelector = CalibrationStateSelector::useByUUID("abc");
  calibration.calibrationStateSelector = info.calibrationStateSelector;
  qarn::zvx::ZvxMsResult<qarn::zvx::FeatureFinder3d> result3d;
  std::string const log3d =
      capturedLog([&] { qarn::zvx::GatherZvxResult().process({}, {}, info, calibration, result3d); });
  EXPECT_EQ(linesOf(log3d, "DEBUG", "qarn.zvx.GatherZvxResult"),
            "Gathering zvx results: 0 features, 0 assignments.  CalibrationStateSelector: Using calibration state "
            "with uuid [abc].\nGathering zvx results done.\n");
  // ASSERT rather than EXPECT, because the next line dereferences the optional and must not run
  // when it is empty.
  ASSERT_TRUE(result3d.calibrationResult.calibrationStateSelector.has_value());
  EXPECT_EQ(result3d.calibrationResult.calibrationStateSelector->stateKey(), std::optional<std::string>("abc"));
}

// The same filled diagnostics are gathered twice, and just the request flag differs between the
// passes. This shows that the flag decides about the logging, not the presence of the data.
TEST(GatherMsResult, DiagnosticsAreLoggedOnlyAfterARequestedRecalibration) {
  CalibrationResult calibration;
  qarn::mavo_calibration::LcmsCalibrationDiagnostics lcms;
  qarn::algorithm::LockMassDiagnostics lockMass;
  lockMass.set_lock_mz(0, 622.029);
  // One retention time with a found lock mass and one without give 1 of 2, which is the 50%
  // coverage expected in the log line below.
  lockMass.append_mz(1.0, 622.03);
  lockMass.append_not_found(2.0);
  lcms.lockMassDiagnostics = lockMass;
  calibration.lcmsDiagnostics = lcms;
  calibration.mobilityCharacteristics = qarn::algorithm::CalibrationCharacteristicsMobility();
  // The expected reports come from the diagnostics objects themselves, so a change in their
  // wording doesn't break this test. Further down just the first line of each is searched for.
  std::string const lcmsReport = lcms.calibrationCharacteristics.logCalibrationCharacteristics("");
  std::string const mobilityReport = calibration.mobilityCharacteristics->toString();

  for (bool requested : {false, true}) {
    SCOPED_TRACE(requested);
    calibration.recalibrationRequested = requested;
    // Neither the info nor the calibration holds a selector, so the state check accepts both
    // passes and the gathering reaches the logging.
    MsInputInfo const info;
    qarn::zvx::ZvxMsResult<qarn::zvx::FeatureFinder4d> result;
    std::string const pelta = linesOf(
        capturedLog([&] { qarn::zvx::pelta::GatherPeltaResult().process({}, {}, info, calibration, result); }), "DEBUG",
        "qarn.pelta.GatherPeltaResult");
    qarn::zvx::ZvxMsResult<qarn::zvx::FeatureFinder3d> result3d;
    std::string const zvx = linesOf(
        capturedLog([&] { qarn::zvx::GatherZvxResult().process({}, {}, info, calibration, result3d); }), "DEBUG",
        "qarn.zvx.GatherZvxResult");
    std::string const lockLine = "LockMassCalibration for mz = 622.029, coverage = 50%\n";
    EXPECT_EQ(qarn::test_support::countOf(pelta, lockLine), requested ? 1u : 0u);
    EXPECT_EQ(qarn::test_support::countOf(zvx, lockLine), requested ? 1u : 0u);
    EXPECT_EQ(pelta.find(lcmsReport.substr(0, lcmsReport.find('\n'))) != std::string::npos, requested);
    // The mobility report belongs to the ion-mobility finder only.
    std::string const mobilityHead = mobilityReport.substr(0, mobilityReport.find('\n'));
    EXPECT_EQ(pelta.find(mobilityHead) != std::string::npos, requested);
    // The 3D gatherer receives the same calibration with mobility characteristics in it, so their
    // absence from its log is its own choice and holds in both passes.
    EXPECT_EQ(zvx.find(mobilityHead), std::string::npos);
    if (!requested) {
      EXPECT_EQ(qarn::test_support::countOf(pelta, "\n"), 2u);  // summary and "done" only
    } else {
      // The order is part of the expectation: the lock mass line comes before the mobility report.
      EXPECT_LT(pelta.find(lockLine), pelta.find(mobilityHead));
    }
  }
}

}  // namespace
