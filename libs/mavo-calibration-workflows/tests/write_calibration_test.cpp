// The calibration state writer node body, checked with plain SQL on the file it writes: which
// state, which information, which frames, and what a failure leaves behind.
#include "write_calibration_support.hpp"

#include <mavo-calibration-workflows/calibration_metadata.hpp>
#include <mavo-calibration-workflows/write_calibration.hpp>

#include <parameters/parameter_set.hpp>
#include <qarn/test_support/log_capture.hpp>

#include <boost/exception/diagnostic_information.hpp>
#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <regex>

namespace qarn::mavo_calibration::test {
namespace {

using qarn::io::DataFormat;
using qarn::io::calibration::CalibrationStateSelector;
using qarn::io::mavo::MsInputInfo;
using qarn::mavo::ProcessingEvent;
using qarn::test_support::capturedLog;
using qarn::test_support::linesOf;
using Mobility = WriteCalibration::MobilityCharacteristics;

constexpr char const* loggerName = "qarn.mavo_calibration.WriteCalibration";

// The definition is loaded first so that the parameter exists with its default. An empty argument
// leaves that default, itself an empty list, in place.
WriteCalibration configured(std::vector<double> const& referenceMobility = {}) {
  qarn::mavo::ParameterSet set("");
  WriteCalibration::getParameterDefinition(set);
  if (!referenceMobility.empty()) set.setParameterValue("referenceMobilityCCSList", referenceMobility);
  WriteCalibration body;
  body.setParameters(set);
  return body;
}

/// The information of the state's polarity as key -> value.
std::map<std::string, std::string> information(SqlFile& file, char polarity = '+') {
  std::map<std::string, std::string> info;
  // The query does not filter by state. With several states in the file, rows with the same key
  // would overwrite each other in the map, so this suits files that hold one state.
  for (auto const& row : file.rows(std::string("SELECT KeyName, Value FROM CalibrationInfo WHERE KeyPolarity='") + polarity + "'")) {
    info[row[0]] = row[1];
  }
  return info;
}

/// FrameId -> calibration id of a mapping table, in frame order.
std::vector<std::pair<long long, long long>> mapping(SqlFile& file, std::string const& table, std::string const& column) {
  std::vector<std::pair<long long, long long>> out;
  // Rows of all states are returned together, so callers use it on files with a single state. A
  // NULL id would arrive as the text "NULL" and make stoll throw.
  for (auto const& row : file.rows("SELECT FrameId, " + column + " FROM " + table + " ORDER BY FrameId")) {
    out.emplace_back(std::stoll(row[0]), std::stoll(row[1]));
  }
  return out;
}

// An m/z calibration is stored under the number of the frame that owns it, so the pair (2, 1) says
// that frame 2 uses the calibration of frame 1.
std::vector<std::pair<long long, long long>> mzMapping(SqlFile& file) {
  return mapping(file, "FrameMzCalibrationMapping", "FrameMzCalibrationId");
}
// The ids here are not tied to frame numbers, so the tests compare them with each other instead of
// with fixed values.
std::vector<std::pair<long long, long long>> mobilityMapping(SqlFile& file) {
  return mapping(file, "TimsCalibrationMapping", "TimsCalibrationId");
}

/// The stored constants of one frame's own m/z calibration.
std::vector<std::string> mzRow(SqlFile& file, long long id) {
  // A missing id makes at(0) throw, which fails the test instead of comparing two empty rows as
  // equal.
  return file.rows("SELECT ModelType, C0, C1 FROM FrameMzCalibration WHERE Id=" + std::to_string(id)).at(0);
}

TEST_F(WriteCalibrationTest, StoresOneStateWithInformationLockMassFramesAndClones) {
  MsInputInfo const input = description(DataFormat::tdf, 6, 4);
  // Five entries for 6 + 4 = 10 spectra: frames 6 to 10 have no transformations of their own and
  // must be filled in by the writer.
  auto const metadata = metadataFor(idRange(1, 5), true);
  // The list repeats the mobilities of the two calibrants that were found, but reaches the file
  // through the parameter, not through the characteristics.
  WriteCalibration body = configured({0.7, 1.2});
  WriterCallback callback;
  body.setAlgorithmCallbackInfo(&callback);
  MsInputInfo output;
  std::string const log = capturedLog([&] {
    body.process(input, metadata, withLockMass(massDiagnostics(true), true), mobilityCharacteristics(true), output);
  });

  SqlFile file(calibrationFile());
  EXPECT_EQ(file.value("PRAGMA integrity_check"), "ok");
  ASSERT_EQ(file.count("CalibrationState"), 1);
  std::string const key = file.value("SELECT Key FROM CalibrationState");
  EXPECT_EQ(file.value("SELECT Source FROM CalibrationState"), "mavo");
  EXPECT_EQ(file.value("SELECT HasFrameCalibrators FROM CalibrationState"), "1");
  ASSERT_TRUE(output.calibrationStateSelector);
  // The selector handed on must name the state just written, so that later steps read this state
  // and not another one in the file.
  EXPECT_EQ(output.calibrationStateSelector->stateKey(), key);
  EXPECT_EQ(output.fileName, input.fileName);
  EXPECT_EQ(output.sampleName, input.sampleName);
  EXPECT_EQ(output.numberMsSpectra, 6u);
  EXPECT_TRUE(callback.events.empty());
  // Asserted, not merely expected, because back() on an empty vector is undefined.
  ASSERT_FALSE(callback.progress.empty());
  EXPECT_EQ(callback.progress.back(), 1.0);

  // One polarity, all 25 keys.
  EXPECT_EQ(file.count("CalibrationInfo WHERE KeyPolarity='-'"), 0);
  auto const info = information(file);
  EXPECT_EQ(info.size(), 25u);
  // ISO date and time with milliseconds and a numeric zone offset, in the form of
  // 1999-02-02T00:00:00.000+02:00. The value depends on the clock, so only its shape can be
  // checked.
  EXPECT_TRUE(std::regex_match(info.at("CalibrationDateTime"),
                               std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)")))
      << info.at("CalibrationDateTime");
  // Both recalibrations of one run share a single time stamp.
  EXPECT_EQ(info.at("MobilityCalibrationDateTime"), info.at("CalibrationDateTime"));
  EXPECT_EQ(info.at("CalibrationUser"), "mavo");
  EXPECT_EQ(info.at("MobilityCalibrationUser"), "mavo");
  EXPECT_EQ(info.at("CalibrationSoftware"), "mavo-calibration-workflows");
  EXPECT_EQ(info.at("CalibrationSoftwareVersion"), "2.8.0.3");
  EXPECT_EQ(info.at("MzCalibrationMode"), "4");
  // Fixed notation with six decimals: 0.8125 becomes 0.812500, unlike the lists, which drop
  // trailing zeros.
  EXPECT_EQ(info.at("MzStandardDeviationPPM"), "0.812500");
  // All four reference masses are listed, also 736.2097, which was not found; the peak blobs below
  // hold three values.
  EXPECT_EQ(info.at("ReferenceMassList"), "150.0371,443.1234,736.2097,1029.296");
  // The range runs from the smallest to the largest retention time of the peak table, although the
  // table lists 80.25 first.
  EXPECT_EQ(info.at("MzCalibrationSpectrumDescription"), "lcms-calibration {RT range = [12.500000,80.250000] s");
  EXPECT_EQ(info.at("ReferencePeakMasses"), "blob:150.0371,443.1234,1029.296");
  EXPECT_EQ(info.at("MeasuredMassPeakIntensities"), "blob:100000,25000,8000");
  EXPECT_EQ(info.at("MassesPreviousCalibration"), "blob:150.0374,443.1243,1029.298");
  EXPECT_EQ(info.at("MassesCorrectedCalibration"), "blob:150.0372,443.1235,1029.2961");
  EXPECT_EQ(info.at("CalibrationMobilogramDescription"), "lcms-calibration {RT range = [3.500000,61.000000] s");
  EXPECT_EQ(info.at("MobilityStandardDeviationPercent"), "0.004200");
  EXPECT_EQ(info.at("ReferenceMobilityList"), "0.7,1.2");
  // The calibrant that was not found is left out of all four lists alike.
  EXPECT_EQ(info.at("ReferencePeakMobilities"), "blob:0.7,1.2");
  EXPECT_EQ(info.at("MeasuredMobilityPeakIntensities"), "blob:5000,3000");
  EXPECT_EQ(info.at("MobilitiesPreviousCalibration"), "blob:0.71,1.19");
  EXPECT_EQ(info.at("MobilitiesCorrectedCalibration"), "blob:0.7005,1.1995");
  // Never set here.
  EXPECT_EQ(info.at("ReferenceMassPeakNames"), "blob:");
  EXPECT_EQ(info.at("MeasuredTimesOfFlight"), "blob:");
  EXPECT_EQ(info.at("ReferenceMobilityPeakNames"), "blob:");
  EXPECT_EQ(info.at("MeasuredTimsVoltages"), "blob:");

  // The lock-mass trace: coverage 3 of 4, deviations in Da, the missing one NaN.
  Rows const lockMass = file.rows("SELECT Id, LockMass, PercentFound, RetentionTimesInSeconds, MassDeviationInDa "
                                  "FROM LcMsLockMassCalibrationDiagnostic");
  ASSERT_EQ(lockMass.size(), 1u);
  EXPECT_EQ(lockMass[0][0], "1");
  EXPECT_EQ(lockMass[0][1], "622.02896");
  EXPECT_EQ(lockMass[0][2], "75.0");
  EXPECT_EQ(lockMass[0][3], "blob:10,11,12,13");
  // Computed with the same subtraction of doubles instead of written as 0.00104 and so on, so that
  // the expected text carries the same rounding residue as the stored one.
  std::vector<double> const deviations = {622.03 - 622.02896, std::nan(""), 622.025 - 622.02896, 622.0285 - 622.02896};
  std::string expected = "blob:";
  for (std::size_t i = 0; i < deviations.size(); ++i) {
    // Converted one value at a time, so the missing spectrum can be written as "nan" in its own
    // place between its neighbours.
    expected += (i ? "," : "") + (std::isnan(deviations[i]) ? std::string("nan") : doubleVectorToString({deviations[i]}));
  }
  EXPECT_EQ(lockMass[0][4], expected);

  // Frames 1 to 5 with their own calibrations, 6 to 10 cloned from frame 5, for both axes.
  std::vector<std::pair<long long, long long>> expectedMz;
  // Frame 3 maps to 3 and frame 8 to 5: from the last entry on, the id stays at 5.
  for (long long frame = 1; frame <= 10; ++frame) expectedMz.emplace_back(frame, std::min(frame, 5LL));
  EXPECT_EQ(mzMapping(file), expectedMz);
  EXPECT_EQ(file.count("FrameMzCalibration"), 5);
  auto const mobility = mobilityMapping(file);
  // The loop below reads up to index 9, so a shorter mapping has to end the test here.
  ASSERT_EQ(mobility.size(), 10u);
  EXPECT_EQ(file.count("TimsCalibration"), 5);
  // Index i holds frame i + 1, so mobility[4] is the last frame with an entry of its own, and the
  // five after it must share its id.
  for (std::size_t i = 5; i < 10; ++i) EXPECT_EQ(mobility[i].second, mobility[4].second) << "frame " << i + 1;

  // Comparing all lines of the level, not searching for one, also catches an additional or
  // repeated message.
  EXPECT_EQ(linesOf(log, "INFO ", loggerName), "Trying to open " + directory + " in CalibrationWriterSqlite\n" +
                                                   "CalibrationWriter done for 'run7.d', CalibrationStateId = '" + key + "'\n");
  EXPECT_EQ(linesOf(log, "DEBUG", loggerName),
            "Writing meta data for mass recalibration.\nWriting meta data for mobility recalibration.\n"
            "Adding lock mass diagnostics for trace 0\n");
  // The last overall frame is the sum of both spectrum counts, 6 + 4 = 10, and not the last entry
  // of the map. The line is searched for, so other trace output does not matter.
  EXPECT_NE(linesOf(log, "TRACE", loggerName).find("lastFrame = 5, #MsFrames = 6, #MsmsFrames = 4, lastOverallFrameId = 10\n"),
            std::string::npos);
  EXPECT_EQ(linesOf(log, "WARN ", loggerName), "");
}

// One success among mass, lock mass and mobility is enough for a state to be written. Within that
// state, the keys of a recalibration that did not succeed keep their placeholders.
TEST_F(WriteCalibrationTest, TheKeysStoredFollowWhichRecalibrationSucceeded) {
  struct Case {
    char const* label;
    bool mass;
    std::optional<bool> lockMass;  // absent: no lock-mass record
    std::optional<bool> mobility;  // absent: no mobility characteristics
    // False where none of the three succeeded, whether they failed or did not run.
    bool written;
  } const cases[] = {
      {"mass only", true, std::nullopt, std::nullopt, true},
      {"lock mass only", false, true, std::nullopt, true},
      {"mobility only", false, false, true, true},
      {"mass, lock-mass record failed", true, false, false, true},
      {"nothing succeeded", false, false, false, false},
      {"nothing ran", false, std::nullopt, std::nullopt, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case starts without a file; otherwise the state count would grow from case to case, and
    // the cases that write nothing would find the file of an earlier one.
    boost::filesystem::remove(calibrationFile());
    MsInputInfo input = description(DataFormat::tdf, 3, 0);
    // Set beforehand so that an empty selector in the output proves it was cleared, not merely
    // never filled.
    input.calibrationStateSelector = CalibrationStateSelector::useLast();
    LcmsCalibrationDiagnostics diagnostics = massDiagnostics(c.mass);
    if (c.lockMass) diagnostics = withLockMass(diagnostics, *c.lockMass);
    Mobility mobility;
    if (c.mobility) mobility = mobilityCharacteristics(*c.mobility);
    MsInputInfo output;
    std::string const log =
        capturedLog([&] { configured({0.7}).process(input, metadataFor({1, 2, 3}, true), diagnostics, mobility, output); });

    if (!c.written) {
      // With no success the writer must not even leave an empty database behind.
      EXPECT_FALSE(fileExists());
      EXPECT_FALSE(output.calibrationStateSelector);
      EXPECT_EQ(linesOf(log, "INFO ", loggerName),
                "Trying to open " + directory + " in CalibrationWriterSqlite\n"
                "Not writing calibration state because no recalibration was done successfully (mass, lock mass, "
                "mobility recalibration).\n");
      // There is no file to inspect, and opening a missing one read-only would throw.
      continue;
    }
    SqlFile file(calibrationFile());
    ASSERT_EQ(file.count("CalibrationState"), 1);
    ASSERT_TRUE(output.calibrationStateSelector);
    EXPECT_EQ(output.calibrationStateSelector->stateKey(), file.value("SELECT Key FROM CalibrationState"));
    auto const info = information(file);
    // Mode 0 stands for a mass calibration that did not succeed; a successful lock mass alone does
    // not change it.
    EXPECT_EQ(info.at("MzCalibrationMode"), c.mass ? "4" : "0");
    EXPECT_EQ(info.at("ReferenceMassList"), c.mass ? "150.0371,443.1234,736.2097,1029.296" : "<unknown>");
    // Comparing two truth values checks both directions: the placeholder is there when mass failed
    // and gone when it succeeded.
    EXPECT_EQ(info.at("MzCalibrationSpectrumDescription") == "<unknown>", !c.mass);
    EXPECT_EQ(info.at("ReferencePeakMasses") == "blob:", !c.mass);
    EXPECT_EQ(info.at("MzStandardDeviationPPM"), c.mass ? "0.812500" : "0.000000");
    bool const mobilityDone = c.mobility.value_or(false);
    // The parameter is set to 0.7 in all cases, so the placeholder shows that the list depends on
    // the success of the mobility recalibration, not on the parameter being given.
    EXPECT_EQ(info.at("ReferenceMobilityList"), mobilityDone ? "0.7" : "<unknown>");
    // A fixed date serves as the placeholder, which tells a mobility calibration that did not take
    // place from one of this run.
    EXPECT_EQ(info.at("MobilityCalibrationDateTime") == "1999-02-02T00:00:00.000+02:00", !mobilityDone);
    EXPECT_EQ(info.at("CalibrationMobilogramDescription") == "<unknown>", !mobilityDone);
    EXPECT_EQ(info.at("ReferencePeakMobilities") == "blob:", !mobilityDone);
    // A record of a failed lock mass is not stored, just as if there were none.
    EXPECT_EQ(file.count("LcMsLockMassCalibrationDiagnostic"), c.lockMass.value_or(false) ? 1 : 0);
    // Frame calibrations are stored for whichever recalibration succeeded, even for mobility
    // alone.
    EXPECT_EQ(file.count("FrameMzCalibrationMapping"), 3);
  }
}

TEST_F(WriteCalibrationTest, AnEmptyReferenceMobilityListKeepsItsPlaceholder) {
  MsInputInfo output;
  capturedLog([&] {
    // Mobility succeeds but no list is configured, so the reference list stays a placeholder while
    // the peak lists still come from the characteristics. The description counts no spectra, yet
    // the one entry of the map is enough for a state.
    configured().process(description(), metadataFor({1}, true), massDiagnostics(false), mobilityCharacteristics(true), output);
  });
  SqlFile file(calibrationFile());
  auto const info = information(file);
  EXPECT_EQ(info.at("ReferenceMobilityList"), "<unknown>");
  EXPECT_EQ(info.at("ReferencePeakMobilities"), "blob:0.7,1.2");
}

// The empty map wins over three successful recalibrations. In contrast to a run where nothing
// succeeded, the incoming selector is passed on, so "abc" must come out again.
TEST_F(WriteCalibrationTest, AnEmptyMapWritesNothingAndKeepsTheSelector) {
  MsInputInfo input = description();
  input.calibrationStateSelector = CalibrationStateSelector::useByUUID("abc");
  MsInputInfo output;
  std::string const log = capturedLog([&] {
    configured().process(input, {}, withLockMass(massDiagnostics(true), true), mobilityCharacteristics(true), output);
  });
  EXPECT_FALSE(fileExists());
  ASSERT_TRUE(output.calibrationStateSelector);
  EXPECT_EQ(output.calibrationStateSelector->stateKey(), "abc");
  // The message about opening the writer is absent: the run ends before a writer is set up.
  EXPECT_EQ(linesOf(log, "INFO ", loggerName),
            "Frame meta data is empty. Not writing new calibration state to calibration.sqlite file.\n");
}

// With entries for frames 3 and 4 only, frames 1 and 2 borrow the transformations of frame 3, and
// a warning names the range.
TEST_F(WriteCalibrationTest, AMapStartingAboveFrameOneGivesFrameOneTheFirstTransformations) {
  struct Case {
    DataFormat::type format;
    bool mobility;
  } const cases[] = {{DataFormat::tdf, true}, {DataFormat::qdx, false}};
  for (Case const& c : cases) {
    SCOPED_TRACE(DataFormat::toString(c.format));
    // Both cases expect calibration ids and counts of a file with one state, so the previous file
    // has to go.
    boost::filesystem::remove(calibrationFile());
    MsInputInfo output;
    std::string const log = capturedLog([&] {
      configured().process(description(c.format, 4, 0), metadataFor({3, 4}, c.mobility), massDiagnostics(true), {}, output);
    });
    EXPECT_EQ(linesOf(log, "WARN ", loggerName), "No trafo or metadata for frames #1-2, substituting with first available trafo.\n");
    SqlFile file(calibrationFile());
    // Frame 1 gets a row of its own, filled with the constants of frame 3, and frame 2 points to
    // that row. Frames 3 and 4 keep their own.
    std::vector<std::pair<long long, long long>> const expected = {{1, 1}, {2, 1}, {3, 3}, {4, 4}};
    EXPECT_EQ(mzMapping(file), expected);
    // Rows 1 and 3 both hold c0 = 103 and row 4 holds 104. The inequality makes sure the equality
    // is not met simply because all rows look alike.
    EXPECT_EQ(mzRow(file, 1), mzRow(file, 3));
    EXPECT_NE(mzRow(file, 1), mzRow(file, 4));
    if (c.mobility) {
      auto const mobility = mobilityMapping(file);
      ASSERT_EQ(mobility.size(), 4u);
      // Unlike the m/z side, where frame 1 has its own copy, the mobility mapping of frame 1
      // refers to the very same calibration id as frame 3.
      EXPECT_EQ(mobility[0].second, mobility[2].second);
      EXPECT_EQ(mobility[1].second, mobility[0].second);
      EXPECT_NE(mobility[3].second, mobility[2].second);
    } else {
      EXPECT_EQ(file.count("TimsCalibrationMapping"), 0);
    }
  }
}

// Frame numbers are unsigned, so a range ending at "first frame minus one" would wrap for frame 0
// to 18446744073709551615. Frame 0 has to be stored like the others, with no gap reported before
// it.
TEST_F(WriteCalibrationTest, AMapStartingAtFrameZeroIsStoredInAscendingOrderWithoutAWrappedRange) {
  struct Case {
    char const* label;
    std::vector<std::uint64_t> ids;
    DataFormat::type format;
    // Expected pairs for frames 0 to 3, the spectrum count being 3. In the second case frames 1
    // and 2 lie between entries and take frame 0; in the first, frame 3 lies past the last entry
    // and takes frame 2.
    std::vector<std::pair<long long, long long>> mz;
  } const cases[] = {
      {"0, 1, 2 (frame store)", {0, 1, 2}, DataFormat::tdf, {{0, 0}, {1, 1}, {2, 2}, {3, 2}}},
      {"0, 3 (LC-MS)", {0, 3}, DataFormat::qdx, {{0, 0}, {1, 0}, {2, 0}, {3, 3}}},
      {"0 alone (frame store)", {0}, DataFormat::tdf, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.label);
    boost::filesystem::remove(calibrationFile());
    WriterCallback callback;
    WriteCalibration body = configured();
    body.setAlgorithmCallbackInfo(&callback);
    MsInputInfo output;
    std::string const log = capturedLog([&] {
      body.process(description(c.format, 3, 0), metadataFor(c.ids, c.format == DataFormat::tdf), massDiagnostics(true), {},
                   output);
    });
    EXPECT_TRUE(callback.events.empty()) << (callback.events.empty() ? "" : callback.events[0].getInfo());
    EXPECT_TRUE(output.calibrationStateSelector);
    EXPECT_EQ(linesOf(log, "WARN ", loggerName), "");
    // The wrapped number must not appear at any log level, not just among the warnings.
    EXPECT_EQ(log.find("18446744073709551615"), std::string::npos);
    SqlFile file(calibrationFile());
    EXPECT_EQ(mzMapping(file), c.mz);
    // Four mobility rows, as frame 0 counts in addition to frames 1 to 3. The LC-MS case passes no
    // mobility transformations and stores none.
    EXPECT_EQ(file.count("TimsCalibrationMapping"), c.format == DataFormat::tdf ? 4 : 0);
  }
}

// The spectrum counts add up to 120 + 380 = 500 frames, far past the last entry at 100. Gaps
// between entries are filled from the entry before them.
TEST_F(WriteCalibrationTest, FramesAfterTheLastEntryUpToAllSpectraTakeItsTransformations) {
  MsInputInfo output;
  capturedLog([&] {
    configured().process(description(DataFormat::tdf, 120, 380), metadataFor({1, 50, 100}, true), massDiagnostics(true), {},
                         output);
  });
  SqlFile file(calibrationFile());
  auto const mz = mzMapping(file);
  ASSERT_EQ(mz.size(), 500u);
  for (auto const& [frame, id] : mz) {
    // Frame 49 still belongs to entry 1, frame 50 starts the next one, and frames 100 to 500 use
    // the last.
    long long const expected = frame < 50 ? 1 : frame < 100 ? 50 : 100;
    // Asserted so that the test stops at the first wrong frame instead of reporting hundreds.
    ASSERT_EQ(id, expected) << "frame " << frame;
  }
  auto const mobility = mobilityMapping(file);
  ASSERT_EQ(mobility.size(), 500u);
  for (std::size_t i = 100; i < 500; ++i) ASSERT_EQ(mobility[i].second, mobility[99].second) << "frame " << i + 1;
  // Filled frames add mapping rows but no calibrations: 500 mappings share three.
  EXPECT_EQ(file.count("TimsCalibration"), 3);
}

// The comparison is exact and case-sensitive: "Negative" and an empty text are both stored as
// positive.
TEST_F(WriteCalibrationTest, OnlyTheTextNegativeSelectsTheNegativePolarity) {
  struct Case {
    char const* polarity;
    char stored;
  } const cases[] = {{"negative", '-'}, {"positive", '+'}, {"", '+'}, {"Negative", '+'}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.polarity);
    boost::filesystem::remove(calibrationFile());
    MsInputInfo output;
    capturedLog([&] {
      configured().process(description(DataFormat::tdf, 1, 0, c.polarity), metadataFor({1}, true), massDiagnostics(true), {},
                           output);
    });
    SqlFile file(calibrationFile());
    EXPECT_EQ(file.count(std::string("CalibrationInfo WHERE KeyPolarity='") + c.stored + "'"), 25);
    // Together with the count above, this proves that no key was also written under the other
    // polarity.
    EXPECT_EQ(file.count("CalibrationInfo"), 25);
  }
}

/// The text a caught processing event contributes to the failure's information.
std::string eventText(std::string const& warning) {
  // Built with the event class itself, so the expected text follows its formatting instead of
  // repeating it here.
  return ProcessingEvent("WriteCalibrationIoError", warning).what();
}

// Five kinds of failure run with and without an earlier state and with and without a callback, 20
// runs in all. A failure must undo the whole write: an earlier state stays as it was, and a file
// that was not there before is gone again.
TEST_F(WriteCalibrationTest, AFailedWriteLeavesNoStateClearsTheSelectorAndRaisesTheEvent) {
  struct Case {
    char const* label;
    DataFormat::type format;
    // A function instead of a map, so that each of the four runs of a case gets freshly built
    // entries.
    std::function<qarn::io::mavo::CalibrationMetaDataList()> metadata;
    std::string failure;  // the caught exception's text
    char const* level;    // of the frame's own log line; empty: the writer's failure
  };
  Case const cases[] = {
      {"frame-store entry without mobility", DataFormat::tdf,
       [] {
         auto m = metadataFor({1, 2, 3}, true);
         // The second of three entries is damaged, so frame 1 comes before the failure and the
         // write is already under way. Its time in the message is 2 * 1.5 = 3 s.
         m[2].mobTrafo.reset();
         return m;
       },
       eventText("Mobility trafo is null for frame #2 @ rt = 3.000000"), "WARN "},
      {"other format without mobility", DataFormat::yep, [] { return metadataFor({1, 2}, false); },
       eventText("Unsupported input file format '3'"), "ERROR"},
      {"entry without m/z", DataFormat::qdx,
       [] {
         auto m = metadataFor({1, 2, 3}, false);
         m[2].mzTrafo.reset();
         return m;
       },
       eventText("Mass trafo is null for frame #2 @ rt = 3.000000. Not writing its trafos to calib file."), "WARN "},
      {"first entry, above frame 1, without m/z", DataFormat::tdf,
       [] {
         auto m = metadataFor({3, 4}, true);
         // This entry also stands in for frames 1 and 2. The message must name frame 3 and its
         // time of 4.5 s, not the frame being filled.
         m[3].mzTrafo.reset();
         return m;
       },
       eventText("Mass trafo is null for frame #3 @ rt = 4.500000. Not writing its trafos to calib file."), "WARN "},
      {"one frame id twice", DataFormat::tdf,
       [] {
         auto m = metadataFor({1, 2}, true);
         // The map key stays 2 while the entry claims frame 1, so the calibration id comes from
         // the entry and collides with the first one. The writer refuses it, which is why no log
         // line for the frame is expected.
         m[2].scanId = 1;
         return m;
       },
       "Transformator already set for id 1", ""},
  };
  for (Case const& c : cases) {
    for (bool const existing : {false, true}) {
      for (bool const withCallback : {true, false}) {
        SCOPED_TRACE(std::string(c.label) + (existing ? ", existing file" : ", new file") +
                     (withCallback ? ", callback" : ", no callback"));
        boost::filesystem::remove(calibrationFile());
        std::string before;
        if (existing) {
          MsInputInfo first;
          // Writes a good state first, whose text is compared after the failure.
          capturedLog([&] { configured().process(description(), metadataFor({1}, true), massDiagnostics(true), {}, first); });
          SqlFile file(calibrationFile());
          before = stateRows(file, 1);
        }
        MsInputInfo input = description(c.format, 3, 0);
        // A selector that is set on the way in makes its absence on the way out meaningful.
        input.calibrationStateSelector = CalibrationStateSelector::useLast();
        MsInputInfo output;
        WriteCalibration body = configured();
        WriterCallback callback;
        if (withCallback) body.setAlgorithmCallbackInfo(&callback);
        std::optional<ProcessingEvent> raised;
        std::string const log = capturedLog([&] {
          try {
            body.process(input, c.metadata(), massDiagnostics(true), {}, output);
          } catch (ProcessingEvent const& e) {
            // Kept instead of rethrown, so that capturedLog can still return the log of the failed
            // run.
            raised = e;
          }
        });
        // With a callback the event is reported and process returns; without one it is thrown.
        // Copying the reported event into the same variable lets the checks below serve both ways.
        if (withCallback) {
          EXPECT_FALSE(raised);
          ASSERT_EQ(callback.events.size(), 1u);
          raised = callback.events[0];
          // Checked only where process returned normally; after a throw the output is not looked
          // at.
          EXPECT_FALSE(output.calibrationStateSelector);
        } else {
          ASSERT_TRUE(raised) << "a failed write without a callback must not pass silently";
        }
        EXPECT_EQ(raised->getName(), "WriteCalibrationIoError");
        // The information starts with the path of the calibration file and ": ", which accounts
        // for the 2 extra characters.
        EXPECT_EQ(raised->getInfo().substr(0, calibrationFile().size() + 2), calibrationFile() + ": ");
        EXPECT_NE(raised->getInfo().find(c.failure), std::string::npos) << raised->getInfo();
        EXPECT_NE(linesOf(log, "ERROR", loggerName)
                      .find("Could not write calibration state for " + directory + " using CalibrationWriterSqlite: "),
                  std::string::npos);
        if (*c.level != '\0') {
          // The expected text is the formatted event, while the log holds the bare message.
          // Cutting up to the first parenthesis and dropping the last two characters leaves a
          // piece that both contain.
          std::string const own = c.failure.substr(c.failure.find('(') + 1);
          EXPECT_NE(linesOf(log, c.level, loggerName).find(own.substr(0, own.size() - 2)), std::string::npos);
        }
        if (existing) {
          SqlFile file(calibrationFile());
          EXPECT_EQ(file.value("PRAGMA integrity_check"), "ok");
          EXPECT_EQ(file.count("CalibrationState"), 1);
          EXPECT_EQ(stateRows(file, 1), before);
          // Rows under another state number would be remains of the failed write that the state
          // count alone does not show.
          EXPECT_EQ(file.count("CalibrationInfo WHERE CalibrationState<>1"), 0);
          EXPECT_EQ(file.count("FrameMzCalibrationMapping WHERE CalibrationState<>1"), 0);
        } else {
          EXPECT_FALSE(fileExists());
          // A left-over write-ahead log would belong to a database that no longer exists, so it
          // has to disappear with the file.
          EXPECT_FALSE(boost::filesystem::exists(calibrationFile() + "-wal"));
        }
      }
    }
  }
}

TEST_F(WriteCalibrationTest, AMissingAnalysisDirectoryRaisesTheEventWithTheWritersText) {
  MsInputInfo input = description();
  // The writer works in the directory of the input file, so this points it to one that was never
  // created.
  input.fileName = directory + "/gone.d/analysis.tdf";
  for (bool const withCallback : {true, false}) {
    SCOPED_TRACE(withCallback ? "callback" : "no callback");
    WriteCalibration body = configured();
    WriterCallback callback;
    if (withCallback) body.setAlgorithmCallbackInfo(&callback);
    MsInputInfo output;
    std::optional<ProcessingEvent> raised;
    capturedLog([&] {
      try {
        body.process(input, metadataFor({1}, true), massDiagnostics(true), {}, output);
      } catch (ProcessingEvent const& e) {
        raised = e;
      }
    });
    // After this step the event is in the same variable whether it was reported or thrown.
    if (withCallback) {
      ASSERT_EQ(callback.events.size(), 1u);
      raised = callback.events[0];
    }
    ASSERT_TRUE(raised);
    // The text names the directory, not the calibration file as in the other failures, and is
    // compared in full.
    EXPECT_EQ(raised->getInfo(), directory + "/gone.d: Specified analysis directory does not exist.");
    // The writer must not create the missing directory; the second round also relies on it still
    // being absent.
    EXPECT_FALSE(boost::filesystem::exists(directory + "/gone.d"));
  }
}

// Three identical runs must still yield three states: equal content is not merged or overwritten.
TEST_F(WriteCalibrationTest, EveryRecalibrationAddsAStateAndLeavesTheEarlierOnesAlone) {
  std::vector<std::string> keys;
  for (int run = 0; run < 3; ++run) {
    MsInputInfo output;
    capturedLog([&] { configured().process(description(DataFormat::tdf, 2, 0), metadataFor({1, 2}, true), massDiagnostics(true), {}, output); });
    ASSERT_TRUE(output.calibrationStateSelector);
    keys.push_back(*output.calibrationStateSelector->stateKey());
  }
  SqlFile file(calibrationFile());
  Rows const states = file.rows("SELECT Key FROM CalibrationState ORDER BY Id");
  ASSERT_EQ(states.size(), 3u);
  // Ids ascend in the order of writing, so the state at position i must carry the key that run i
  // returned.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(states[i][0], keys[i]);
  // Two frames in each of three states give 6 rows; a mapping shared or replaced between states
  // would give fewer.
  EXPECT_EQ(file.count("FrameMzCalibrationMapping"), 6);
}

TEST(WriteCalibrationParameters, DeclaresTheReferenceMobilityListAndReadsItTyped) {
  qarn::mavo::ParameterSet set("");
  WriteCalibration::getParameterDefinition(set);
  // The whole key list is compared, so a newly declared parameter has to be added here too.
  EXPECT_EQ(set.getKeys(), std::vector<std::string>{"referenceMobilityCCSList"});
  auto const* parameter = set.getParameterObject("referenceMobilityCCSList");
  ASSERT_NE(parameter, nullptr);
  EXPECT_FALSE(parameter->isRequired());
  EXPECT_EQ(parameter->getDescription(), "vector of CCS values of reference peaks for mobility calibration");
  // The cast throws if the default is of another type, so this checks the declared type along with
  // the emptiness.
  EXPECT_TRUE(boost::any_cast<std::vector<double>>(parameter->getValue()).empty());

  EXPECT_EQ(configured({1.5, 2.25}).referenceMobilityCCSList(), (std::vector<double>{1.5, 2.25}));
  // A value of another type fails the typed read, which names the key.
  qarn::mavo::ParameterSet wrong("");
  // Added by hand under the same key, without the definition, because the value has to be a text
  // where a list of doubles is read.
  wrong.addParameter("referenceMobilityCCSList", "", std::string("1.5"), false);
  WriteCalibration body;
  try {
    body.setParameters(wrong);
    // Reached only if nothing was thrown, which would otherwise let the test pass unnoticed.
    ADD_FAILURE() << "a text value was read as a list";
  } catch (std::exception const& e) {
    // The key is looked for in the full diagnostic text, which includes details attached to a
    // Boost exception that what() need not show.
    EXPECT_NE(boost::diagnostic_information(e).find("referenceMobilityCCSList"), std::string::npos);
  }

  std::set<std::string> events;
  WriteCalibration::getEventList(events);
  EXPECT_EQ(events, std::set<std::string>{"WriteCalibrationIoError"});
}

TEST(CalibrationMetadata, DoubleVectorToStringWritesTenSignificantDigits) {
  // Rounding to ten digits turns 622.0289599999 into 622.02896, as trailing zeros are dropped.
  // 1234567890123 has 13 digits before the point and switches to an exponent, as does 1e-7.
  // 0.0001234567891234 stays in fixed notation, and its leading zeros do not count as digits.
  struct Case {
    std::vector<double> values;
    char const* text;
  } const cases[] = {
      {{}, ""},
      {{1.0}, "1"},
      {{0.5, 2.25, -3.0}, "0.5,2.25,-3"},
      {{622.0289599999}, "622.02896"},
      {{1234567890123.0}, "1.23456789e+12"},
      {{1e-7}, "1e-07"},
      {{0.0001234567891234}, "0.0001234567891"},
      {{1.0 / 3.0, 2.0 / 3.0}, "0.3333333333,0.6666666667"},
  };
  for (Case const& c : cases) EXPECT_EQ(doubleVectorToString(c.values), c.text);
}

TEST(CalibrationMetadata, CalibrationModelsMapToTheStoredModes) {
  using Model = qarn::algorithm::CalibrationCharacteristicsEnums::CalibrationModel;
  // Pairs of model number and stored mode. Several models share a mode, such as 7 to 11, which all
  // give 7. The numbers 12 and -1 check both ends beyond the known models and fall back to 0, the
  // mode also stored when no mass calibration succeeded.
  std::pair<int, int> const cases[] = {{0, 1}, {1, 1}, {2, 3}, {3, 3}, {4, 4}, {5, 4}, {6, 6}, {7, 7},
                                       {8, 7}, {9, 7}, {10, 7}, {11, 7}, {12, 0}, {-1, 0}};
  for (auto const& [model, mode] : cases) {
    EXPECT_EQ(convertToIOCalibrationMode(static_cast<Model::model>(model)), mode) << "model " << model;
  }
}

}  // namespace
}  // namespace qarn::mavo_calibration::test
