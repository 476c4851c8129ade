// The bodies of the 4D workflow that lead into its MS/MS branch: the extraction preparation and
// the router in front of "Msms".

#include <pelta/decide_msms.hpp>
#include <pelta/prepare_msms_extraction.hpp>

#include <qarn/test_support/log_capture.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using qarn::io::calibration::CalibrationStateSelector;
using qarn::io::mavo::MsInputInfo;
using qarn::io::mavo::QuelfReaderConfig;
using qarn::zvx::pelta::DecideMsms;
using qarn::zvx::pelta::PrepareMsmsExtraction;
using Result = PrepareMsmsExtraction::MsResult;

// Calls two processing bodies directly, with no workflow graph around them, and judges them by
// what they return and by what they log. Both tests start from the description built here and
// change a field per case, so its file name and its analysis name reappear in the expected log
// texts. Each call runs inside capturedLog, and linesOf then picks out the lines of one level and
// one logger, which ties the message texts and logger names to these tests.
MsInputInfo analysis() {
  MsInputInfo info;
  info.fileName = "/data/run.d/analysis.tdf";
  info.analysisName = "run.d";
  info.polarity = "positive";
  info.numberMsSpectra = 40;
  info.numberPrecursors = 12;
  info.segments.push_back({1, 0.5, 90.0, false});
  return info;
}

// The selector of the MS/MS branch is the MS1 result's: copied when present, cleared when
// absent, whatever the description carried.
TEST(PrepareMsmsExtraction, ReplacesTheSelectorByTheMs1ResultsAndReadsEveryPrecursor) {
  std::optional<CalibrationStateSelector> const none;
  std::optional<CalibrationStateSelector> const ms1 = CalibrationStateSelector::useByUUID("ms1-state");
  std::optional<CalibrationStateSelector> const own = CalibrationStateSelector::useLast();
  struct Case {
    std::optional<CalibrationStateSelector> description;
    std::optional<CalibrationStateSelector> result;
    std::string debug;
  };
  // The four cases cross an absent or present selector in the description with an absent or
  // present one in the result. The expectation follows the second column alone: {own, none} must
  // come out cleared, and {own, ms1} must come out as ms1.
  for (Case const& c : {Case{none, none, "No CalibrationStateSelector for QUELF data of 'run.d'"},
                        Case{own, none, "No CalibrationStateSelector for QUELF data of 'run.d'"},
                        Case{none, ms1, "CalibrationStateSelector for QUELF data of 'run.d': " + ms1->to_string()},
                        Case{own, ms1, "CalibrationStateSelector for QUELF data of 'run.d': " + ms1->to_string()}}) {
    MsInputInfo in = analysis();
    in.calibrationStateSelector = c.description;
    Result result;
    result.calibrationResult.calibrationStateSelector = c.result;
    // Two precursors with three feature IDs between them, so the "Assigned 2 precursor IDs"
    // expected below counts map entries and not features.
    result.precursorAssignments = {{1, {0}}, {5, {1, 2}}};
    MsInputInfo out;
    QuelfReaderConfig config;
    // The output configuration starts with a selection that requests nothing and a leftover
    // precursor ID, so the checks below pass only if process overwrites both.
    config.selectionMode = 0;
    config.precursorIds = {99};
    std::string const log = qarn::test_support::capturedLog([&] { PrepareMsmsExtraction().process(in, result, out, config); });

    EXPECT_EQ(out.calibrationStateSelector.has_value(), c.result.has_value());
    if (c.result) {
      EXPECT_EQ(out.calibrationStateSelector->to_string(), c.result->to_string());
    }
    EXPECT_EQ(out.fileName, in.fileName);
    EXPECT_EQ(out.numberPrecursors, in.numberPrecursors);
    EXPECT_EQ(out.segments, in.segments);
    EXPECT_EQ(in.calibrationStateSelector.has_value(), c.description.has_value()) << "the input stays as it was";
    EXPECT_NE(config.selectionMode, 0) << "every precursor, also those without features";
    EXPECT_TRUE(config.precursorIds.empty());
    EXPECT_TRUE(config.mobilityStripes.empty());
    std::string const logger = "qarn.zvx.PrepareMsmsExtraction";
    // The level is given with its trailing blank, padded to the width of "DEBUG".
    EXPECT_EQ(qarn::test_support::linesOf(log, "INFO ", logger), "Assigned 2 precursor IDs from MS1 result of run.d\n");
    EXPECT_EQ(qarn::test_support::linesOf(log, "DEBUG", logger), c.debug + "\n");
  }
}

TEST(DecideMsms, SendsAnalysesWithPrecursorsOnAndOthersToPortOne) {
  struct Case {
    std::uint64_t precursors;
    int port;
    std::string debug;
  };
  // The cases 1 and 0 mark the boundary: a single precursor is enough for port 0, and only a count
  // of zero leads to port 1.
  for (Case const& c : {Case{12, 0, "There are MSMS precursors to be retrieved for '/data/run.d/analysis.tdf'. Sending item on to MSMS workflow."},
                        Case{1, 0, "There are MSMS precursors to be retrieved for '/data/run.d/analysis.tdf'. Sending item on to MSMS workflow."},
                        Case{0, 1, "No MSMS precursors to be retrieved for '/data/run.d/analysis.tdf'"}}) {
    MsInputInfo info = analysis();
    info.numberPrecursors = c.precursors;
    // Starts at a value that is no port, so a port that was never assigned cannot pass for a
    // decision.
    int port = -1;
    std::string const log = qarn::test_support::capturedLog([&] { port = DecideMsms().decide(info, QuelfReaderConfig()); });
    EXPECT_EQ(port, c.port) << c.precursors;
    EXPECT_EQ(qarn::test_support::linesOf(log, "DEBUG", "qarn.pelta.DecideMsms"), c.debug + "\n");
  }
}

}  // namespace
