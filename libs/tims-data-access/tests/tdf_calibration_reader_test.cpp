// The frame store's own calibration tables: m/z of generated TOF1 and TOF2 rows against the
// generator's truth, both temperature-compensation paths, TOF rows with HPC correction,
// references per polarity, mobility rows and calibration information.
#include "calibration_fixtures.hpp"
#include "log_capture.hpp"

#include <tdf-calibration-reader/tdf_calibration_reader_impl.hpp>

#include <calibration-core/factories/constants_factories.hpp>
#include <calibration-core/factories/transformator_factories.hpp>
#include <calibration-core/transformation/temperature_compensation.hpp>
#include <calibration-core/utilities/i_calibration_utilities.hpp>
#include <qarn/io/calibration/corrupt_data_error.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace tims_test {
namespace {

using namespace qarn::calibration;
using qarn::io::calibration::CorruptDataError;
using qarn::io::tims_calibration::TdfCalibrationReaderImpl;
using tdfsynth::MzModel;

// Passed to linesOf with a level, so that the log checks compare this reader's own lines. It has
// to match the reader's logger name exactly. With another name the check that expects no TRACE
// line would still pass, for the wrong reason.
const char* const kLogger = "qarn.io.tims_calibration.TdfCalibrationReaderImpl";
// Positions at which two transformations are compared. Some are fractional because DIndexToMass
// takes a double, so a result that rounded to whole bins would show up.
const std::vector<double> kIndices = {500.5, 15000.0, 33333.25, 59000.0};

// Frame ids start at 1 and the truth vector at 0, so id 4 reads element 3. Id 0 wraps to
// 4,294,967,295 and at() throws, as it does for an id past the last frame. The reference points
// into `g` and is valid as long as `g` is.
const synthcommon::FrameTruth& frameTruth(const Generated& g, std::uint32_t id) {
  return g.result.truth.frames.at(id - 1);
}

// Opens the database anew on each call, so a test edits the tables with execSql first and then
// asks for a reader. The last argument is the path that the tests expect to find attached to the
// reader's exceptions; the middle one is false for a spectra store, where mobility is refused.
TdfCalibrationReaderImpl readerOf(const Generated& g) {
  return TdfCalibrationReaderImpl(openReadOnly(g.database()), g.tdf(), g.database());
}

// Holds no state: the parameter picks the m/z model and each test body generates its own store
// from it.
class GeneratedMzRows : public ::testing::TestWithParam<MzModel> {};

// Checks the compensated transformation in two ways: against the generator's index-to-m/z formula
// for the same frame, and by sending known ion masses through the true calibration to an index and
// back through the stored one. The frame id goes to both sides, since compensation depends on the
// temperatures of the frame.
TEST_P(GeneratedMzRows, CompensatedToEachFrameTheyReadTheGeneratorsMz) {
  const Generated g(calibrationOptions(GetParam()));
  const tdfsynth::Synthesizer synth(g.options);
  const TdfCalibrationReaderImpl reader = readerOf(g);
  // Without features the inner loop below would run zero times and the test would pass with half
  // of its checks left out.
  ASSERT_FALSE(g.result.truth.features.empty());
  for (std::uint32_t frame : {1u, 4u, 9u}) {
    SCOPED_TRACE(frame);
    const auto t = reader.getMzTrafo(frame, true);
    // Equal numbers alone do not show which model was built, so the strategy id is checked too: 9
    // for a Tof1 row, 13 for a Tof2 row.
    EXPECT_EQ(t->GetStrategyID(), GetParam() == MzModel::Tof1 ? 9 : 13);
    for (double index : kIndices) {
      EXPECT_LT(relativeDifference(t->DIndexToMass(index), synth.storedIndexToMz(frame, index)), 1e-10) << index;
    }
    // The ions sit where the true calibration put them; the store's own reads them 4 ppm high.
    const double g_f = frameTruth(g, frame).temperatureFactor;
    for (const auto& feature : g.result.truth.features) {
      const double index = synth.trueMzCalibration().massToIndex(feature.monoisotopicMz, g_f);
      // An ion of m/z 1000 has to read 1000.004 here. The tolerance of 1e-10 is 40,000 times
      // smaller than the 4e-6 shift, so a reader that lost the shift or applied it twice would
      // fail.
      EXPECT_LT(relativeDifference(t->DIndexToMass(index), feature.monoisotopicMz * (1.0 + 4e-6)), 1e-10);
    }
  }
}

// With compensation off the row is evaluated at a temperature factor of 1.0, whatever the
// temperatures of frame 4 are.
TEST_P(GeneratedMzRows, UncompensatedTheyReadTheRowAsStored) {
  const Generated g(calibrationOptions(GetParam()));
  const tdfsynth::Synthesizer synth(g.options);
  // The reader is a temporary that is gone after this statement, so the transformation has to work
  // without it.
  const auto t = readerOf(g).getMzTrafo(4, false);
  for (double index : kIndices) {
    EXPECT_LT(relativeDifference(t->DIndexToMass(index), synth.storedMzCalibration().indexToMass(index, 1.0)), 1e-10);
  }
}

// GoogleTest builds the test names from the returned text, so toString must give a different name
// for each model, made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Models, GeneratedMzRows, ::testing::Values(MzModel::Tof1, MzModel::Tof2),
                         [](const auto& info) { return tdfsynth::toString(info.param); });

TEST(TdfCalibrationReader, CompensationWithCoefficientsCarriesTheFrameTemperatures) {
  const Generated g(calibrationOptions());
  const TdfCalibrationReaderImpl reader = readerOf(g);
  const auto& frame = frameTruth(g, 4);
  const auto compensated = reader.getMzTrafo(4, true);
  // The info names the temperatures the scale now holds for, which are the frame's, next to the
  // coefficients of the row. Compare the uncompensated case below, where the row's 25.0 and 30.0
  // stand in their place.
  EXPECT_EQ(getTemperatureCompensationInfoRequired(*compensated),
            (TemperatureCompensationInfo{{frame.t1, frame.t2}, {20.0, -6.0}, 3}));
  // The transformation compensated with coefficients carries no measurement mode; the
  // uncompensated one does, as UncompensatedTransformationsReportTheFramePolarity checks.
  EXPECT_FALSE(compensated->GetMeasurementModeInfo());
  // Off: the row's own reference temperatures and coefficients, the frame's polarity.
  const auto plain = reader.getMzTrafo(4, false);
  EXPECT_EQ(getTemperatureCompensationInfoRequired(*plain), (TemperatureCompensationInfo{{25.0, 30.0}, {20.0, -6.0}, 3}));
  // Shows that the flag changes the scale and not just the attached info. If both calls gave the
  // same m/z, the comparisons above would still pass.
  EXPECT_NE(plain->DIndexToMass(33333.25), compensated->DIndexToMass(33333.25));
}

// The second argument of calibrationOptions makes the stored coefficients 0.0, as the expected
// info shows. There is then nothing to compensate with, but the caller still gets the frame's
// temperatures.
TEST(TdfCalibrationReader, ZeroCoefficientsKeepTheScaleAndCarryTheFrameTemperatures) {
  const Generated g(calibrationOptions(MzModel::Tof1, false));
  const TdfCalibrationReaderImpl reader = readerOf(g);
  const auto& frame = frameTruth(g, 7);
  std::unique_ptr<ICalibrationTransformator> compensated;
  // The capture surrounds the compensated call alone, so the TRACE line can come from no other
  // call. The result is declared outside the lambda because it is needed after the capture.
  const std::string log = capturedLog([&] { compensated = reader.getMzTrafo(7, true); });
  EXPECT_EQ(linesOf(log, "TRACE", kLogger), "Not performing temperature compensation, as coefficients are 0.0\n");
  const auto plain = reader.getMzTrafo(7, false);
  // Compared for exact equality, not within a tolerance: this path must leave the scale as it is,
  // without even a multiplication that rounds the last digit.
  for (double index : kIndices) EXPECT_EQ(compensated->DIndexToMass(index), plain->DIndexToMass(index)) << index;
  EXPECT_EQ(getTemperatureCompensationInfoRequired(*compensated),
            (TemperatureCompensationInfo{{frame.t1, frame.t2}, {0.0, 0.0}, 3}));
  EXPECT_EQ(compensated->GetStrategyID(), 9);
  // With compensation off nothing was asked for, so there is no skipped step to report.
  EXPECT_EQ(linesOf(capturedLog([&] { reader.getMzTrafo(7, false); }), "TRACE", kLogger), "");
}

TEST(TdfCalibrationReader, UncompensatedTransformationsReportTheFramePolarity) {
  for (const char* polarity : {"+", "-"}) {
    SCOPED_TRACE(polarity);
    tdfsynth::Options o = calibrationOptions();
    // Set before generating, so the whole store has the one polarity and any frame would do for
    // the check.
    o.polarity = polarity;
    const Generated g(o);
    // Both the reader and the transformation are temporaries here, so `info` has to stay valid
    // after they are gone.
    const auto info = readerOf(g).getMzTrafo(2, false)->GetMeasurementModeInfo();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetAcquisitionMode(), 2);
    // "+" is reported as 0 and "-" as 1. strcmp compares the characters; == on two const char
    // pointers would compare addresses.
    EXPECT_EQ(info->GetPolarity(), std::strcmp(polarity, "-") == 0 ? 1 : 0);
    EXPECT_EQ(info->GetScanMode(), 0);
    EXPECT_EQ(info->GetMSMSLevel(), 0);
  }
}

// A model 2 row: c0, c1, c2 of the first-generation model, the HPC polynomial's c0 and c2, its
// global mass range, the count of coefficients and the coefficients.
TEST(TdfCalibrationReader, TofRowsWithHpcCorrection) {
  const Generated g(calibrationOptions());
  const tdfsynth::Synthesizer synth(g.options);
  const synthcommon::TofCalibration& stored = synth.storedMzCalibration();
  // The same three values stand as literals in the INSERT below, so a change has to be made in
  // both places.
  const std::vector<double> coefficients = {2e-3, -1e-6, 3e-10};
  // The statements depend on their order. The row needs C0 to C10: the three model constants,
  // 0.125, -0.5, 100.0, 1500.0, the count 3 and three coefficients make eleven values, and the
  // generated table ends at C4. The INSERT fills columns by position, so the six new ones must
  // exist before it runs. Just frame 3 is moved to the new row.
  execSql(g.database(), {"ALTER TABLE MzCalibration ADD COLUMN C5", "ALTER TABLE MzCalibration ADD COLUMN C6",
                         "ALTER TABLE MzCalibration ADD COLUMN C7", "ALTER TABLE MzCalibration ADD COLUMN C8",
                         "ALTER TABLE MzCalibration ADD COLUMN C9", "ALTER TABLE MzCalibration ADD COLUMN C10",
                         "INSERT INTO MzCalibration SELECT 2, 2, DigitizerTimebase, DigitizerDelay, T1, T2, dC1, dC2, "
                         "C0, C1, C2, 0.125, -0.5, 100.0, 1500.0, 3, 2e-3, -1e-6, 3e-10 FROM MzCalibration WHERE Id = 1",
                         "UPDATE Frames SET MzCalibration = 2 WHERE Id = 3"});
  const TdfCalibrationReaderImpl reader = readerOf(g);

  // The expected transformation is put together by the library's own factories from the same
  // numbers. A difference therefore points to the reading of the row, such as two swapped columns,
  // and not to the formula.
  const ICalibrationTransformatorPtr tof(createTransformatorTof(
      stored.delay, stored.timebase, stored.coefficients.c0, stored.coefficients.c1, stored.coefficients.c2));
  const auto expected = createTransformatorHpc(tof, createCalibrationPolynomialHPC(coefficients, 0.125, -0.5, 100.0, 1500.0));
  const auto plain = reader.getMzTrafo(3, false);
  // Frame 1 still points to row 1, which has the same C0, C1 and C2 but no polynomial, so it
  // serves as the uncorrected scale.
  const auto withoutHpc = reader.getMzTrafo(1, false);
  for (double index : kIndices) {
    EXPECT_LT(relativeDifference(plain->DIndexToMass(index), expected->DIndexToMass(index)), 1e-12) << index;
  }
  // Inside the polynomial's mass range the correction moves the m/z.
  for (double index : {15000.0, 33333.25}) {
    // The lower bound of 1e-7 is far above the 1e-12 allowed against the expected transformation,
    // so a correction that was dropped cannot pass as rounding.
    EXPECT_GT(relativeDifference(plain->DIndexToMass(index), withoutHpc->DIndexToMass(index)), 1e-7) << index;
  }
  // Compensated, the correction stays on top of the compensated model.
  const ICalibrationTransformatorPtr compensated(reader.getMzTrafo(3, true).release());
  // HasHPCCorrection takes the library's own pointer type, which is why the result is released
  // from its unique_ptr into that type, with the ownership.
  EXPECT_TRUE(createCalibrationUtilities()->HasHPCCorrection(compensated));
  EXPECT_EQ(getTemperatureCompensationInfoRequired(*compensated).temperatures,
            (std::vector<double>{frameTruth(g, 3).t1, frameTruth(g, 3).t2}));
}

TEST(TdfCalibrationReader, FrameAndRowFaults) {
  const Generated g(calibrationOptions());
  // Each fault gets a frame of its own: 2 has no polarity, 3 points to a row 7 that does not
  // exist, and 4 points to a row of model 3. Frame 1 stays intact for the last check, so one
  // reader can meet the faults in turn.
  execSql(g.database(), {"UPDATE Frames SET Polarity = NULL WHERE Id = 2", "UPDATE Frames SET MzCalibration = 7 WHERE Id = 3",
                         "INSERT INTO MzCalibration SELECT 2, 3, DigitizerTimebase, DigitizerDelay, T1, T2, dC1, dC2, C0, "
                         "C1, C2, C3, C4 FROM MzCalibration WHERE Id = 1",
                         "UPDATE Frames SET MzCalibration = 2 WHERE Id = 4"});
  const TdfCalibrationReaderImpl reader = readerOf(g);
  // expectThrow catches the exception inside the lambda, so the capture ends normally and the log
  // can be read. Its return value is the file path attached to the exception.
  const std::string log = capturedLog([&] {
    EXPECT_EQ(expectThrow<std::runtime_error>([&] { reader.getMzTrafo(99, true); },
                                              "Frame 99 does not exists or is missing MzCalibration/Polarity"),
              g.database());
  });
  EXPECT_EQ(linesOf(log, "ERROR", kLogger), "Frame 99 does not exists or is missing MzCalibration/Polarity\n");
  EXPECT_EQ(expectThrow<std::runtime_error>([&] { reader.getMzTrafo(2, false); }, "Polarity has wrong format in TDF."),
            g.database());
  // A row id that leads nowhere is corrupt data, while a missing frame or polarity is a plain
  // runtime_error.
  EXPECT_EQ(expectThrow<CorruptDataError>([&] { reader.getMzTrafo(3, true); },
                                          "Foreign-key violation: expected MzCalibration entry with Id = 7."),
            g.database());
  EXPECT_EQ(expectThrow<CorruptDataError>([&] { reader.getMzTrafo(4, true); }, "Unknown m/z calibration model 3"),
            g.database());
  // Nothing is kept from a failed call.
  EXPECT_TRUE(reader.getMzTrafo(1, true));
}

// C1 0, NULL or text would map every index of the frame to m/z 0: refused with the table, the row,
// the frame and the file named, for both time-of-flight models.
TEST(TdfCalibrationReader, TimeOfFlightRowsWithoutAUsableC1AreRefused) {
  const Generated g(calibrationOptions());
  const std::string tail = ": a time-of-flight m/z calibration needs a finite, non-zero C1.";
  // `value` is an SQL literal and goes into the UPDATE unquoted; `shown` is how the message names
  // it. -1e999 is beyond the range of a double and is read as minus infinity, hence "-inf".
  const struct {
    const char* value;
    int model;
    std::string shown;
  } cases[] = {{"0", 1, "0"}, {"NULL", 1, "NULL"}, {"'fast'", 2, "text"}, {"x'01'", 1, "a blob"}, {"-1e999", 2, "-inf"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // The UPDATE has no WHERE and sets both columns, so each case fully replaces the one before it
    // and one store is enough. It runs before the reader is opened.
    execSql(g.database(), {std::string("UPDATE MzCalibration SET C1 = ") + c.value + ", ModelType = " + std::to_string(c.model)});
    const TdfCalibrationReaderImpl reader = readerOf(g);
    // The check on C1 has to apply on both paths, with and without compensation.
    for (bool compensate : {false, true}) {
      EXPECT_EQ(expectThrow<CorruptDataError>([&] { reader.getMzTrafo(5, compensate); },
                                              "Field C1 of table MzCalibration, row Id 1, of frame 5 is " + c.shown + tail),
                g.database());
    }
  }
}

TEST(TdfCalibrationReader, TablesWithoutCoefficientColumnsAreRefusedAtConstruction) {
  for (const char* table : {"MzCalibration", "TimsCalibration"}) {
    SCOPED_TRACE(table);
    tdfsynth::Options o = calibrationOptions();
    // The table is left out altogether, and the reader reports that as too few columns, not as an
    // SQLite error.
    o.damage.missingTable = table;
    const Generated g(o);
    // The constructor itself throws, and the exception already carries the path of the database.
    EXPECT_EQ(expectThrow<std::runtime_error>([&] { readerOf(g); }, std::string("Too few columns in table ") + table),
              g.database());
  }
}

TEST(TdfCalibrationReader, ReferencePerPolarity) {
  const Generated g(calibrationOptions());
  const TdfCalibrationReaderImpl reader = readerOf(g);
  // One calibration for "+": the uncompensated transformation of its first frame; no "-" frame.
  const auto positive = reader.getReferenceMzTrafo(false);
  EXPECT_EQ(positive->DIndexToMass(15000.0), reader.getMzTrafo(1, false)->DIndexToMass(15000.0));
  EXPECT_EQ(positive->GetMeasurementModeInfo()->GetPolarity(), 0);
  // Polarity "-" has no frame, so there is nothing to choose from; the call throws and does not
  // fall back to the "+" calibration.
  EXPECT_EQ(expectThrow<std::runtime_error>([&] { reader.getReferenceMzTrafo(true); },
                                            "No m/z calibration available for specified polarity."),
            g.database());

  // Frames 5 and 6 turn "-" with a second calibration; then frame 7 ("+") uses that one too.
  execSql(g.database(), {"INSERT INTO MzCalibration SELECT 2, 1, DigitizerTimebase, DigitizerDelay, T1, T2, dC1, dC2, "
                         "C0 + 5.0, C1, C2, C3, C4 FROM MzCalibration WHERE Id = 1",
                         "UPDATE Frames SET Polarity = '-', MzCalibration = 2 WHERE Id IN (5, 6)"});
  // A fresh reader is opened after the edit, so the result does not depend on what the first one
  // may have read before.
  const TdfCalibrationReaderImpl two = readerOf(g);
  EXPECT_EQ(two.getReferenceMzTrafo(false)->DIndexToMass(15000.0), positive->DIndexToMass(15000.0));
  const auto negative = two.getReferenceMzTrafo(true);
  EXPECT_EQ(negative->DIndexToMass(15000.0), two.getMzTrafo(5, false)->DIndexToMass(15000.0));
  // The C0 + 5.0 in the new row makes the two scales differ. With equal rows the comparison with
  // frame 5 could not tell which row was used.
  EXPECT_NE(negative->DIndexToMass(15000.0), positive->DIndexToMass(15000.0));
  EXPECT_EQ(negative->GetMeasurementModeInfo()->GetPolarity(), 1);

  // Frame 7 is still "+", so that polarity now uses rows 1 and 2 and has no single reference. "-"
  // still uses row 2 alone; sharing that row with a "+" frame does not make it ambiguous.
  execSql(g.database(), {"UPDATE Frames SET MzCalibration = 2 WHERE Id = 7"});
  const TdfCalibrationReaderImpl mixed = readerOf(g);
  EXPECT_EQ(expectThrow<std::runtime_error>(
                [&] { mixed.getReferenceMzTrafo(false); },
                "Multiple m/z calibrations available for specified polarity, no reference calibrator available."),
            g.database());
  EXPECT_EQ(mixed.getReferenceMzTrafo(true)->DIndexToMass(15000.0), negative->DIndexToMass(15000.0));
}

TEST(TdfCalibrationReader, MobilityRows) {
  const Generated g(calibrationOptions());
  const tdfsynth::Synthesizer synth(g.options);
  // Row 3 copies the constants of row 1 under the unknown model number 3. Frame 2 is pointed to a
  // missing row and frame 3 to the new one; frame 4 keeps its generated row for the good case.
  execSql(g.database(), {"INSERT INTO TimsCalibration SELECT 3, 3, C0, C1, C2, C3, C4, C5, C6, C7, C8, C9 FROM "
                         "TimsCalibration WHERE Id = 1",
                         "UPDATE Frames SET TimsCalibration = 5 WHERE Id = 2",
                         "UPDATE Frames SET TimsCalibration = 3 WHERE Id = 3"});
  const TdfCalibrationReaderImpl reader = readerOf(g);
  const auto mobility = reader.getMobTrafo(4);
  // Null is a legal result of getMobTrafo, as frame 2 shows below, so the test has to stop here
  // before using the pointer.
  ASSERT_TRUE(mobility);
  for (double scan : {0.0, 10.5, 39.0}) {
    EXPECT_NEAR(mobility->scanNumberToOneOverK0(scan), synth.storedMobilityCalibration().scanToOneOverK0(scan), 1e-12);
  }
  for (const auto& feature : g.result.truth.features) {
    // The stored mobility scale reads 0.5 % high: an apex at 1.000 has to come out as 1.005.
    EXPECT_NEAR(mobility->scanNumberToOneOverK0(feature.scanApex), feature.oneOverK0Apex * 1.005, 1e-9);
  }

  // A missing row gives null here, unlike getMzTrafo, which throws for a missing MzCalibration
  // row. Callers have to test the pointer.
  EXPECT_FALSE(reader.getMobTrafo(2));  // no TimsCalibration row 5
  EXPECT_EQ(expectThrow<CorruptDataError>([&] { reader.getMobTrafo(3); }, "Unknown TIMS calibration model 3"),
            g.database());
  const std::string log = capturedLog([&] {
    EXPECT_EQ(expectThrow<std::runtime_error>([&] { reader.getMobTrafo(99); },
                                              "Frame [99] does not exist or is missing TimsCalibration"),
              g.database());
  });
  // The log line adds the cause from the query to the message of the exception, so just its
  // beginning is compared.
  EXPECT_THAT(linesOf(log, "ERROR", kLogger),
              ::testing::StartsWith("Frame [99] does not exist or is missing TimsCalibration: Query result unexpectedly empty"));
}

TEST(TdfCalibrationReader, SpectraStoresHaveMzButNoMobility) {
  tdfsynth::Options o = calibrationOptions();
  o.store = tdfsynth::StoreKind::SpectraStore;
  o.msms = tdfsynth::MsMsMode::None;
  const Generated g(o);
  const tdfsynth::Synthesizer synth(o);
  const TdfCalibrationReaderImpl reader = readerOf(g);
  EXPECT_LT(relativeDifference(reader.getMzTrafo(5, true)->DIndexToMass(15000.0), synth.storedIndexToMz(5, 15000.0)), 1e-10);
  // The refusal depends on the kind of store: frame 5 exists, and its m/z was read just above.
  EXPECT_EQ(expectThrow<std::runtime_error>([&] { reader.getMobTrafo(5); }, "Mobility calibration is not supported."),
            g.database());
}

TEST(TdfCalibrationReader, CalibrationInformationByBoundKeyAndPolarity) {
  const Generated g(calibrationOptions());
  // The doubled quote is SQL escaping, so the stored key is It's. The rows cover a key with a
  // quote, a value with a zero byte, a NULL and an empty blob.
  execSql(g.database(), {"INSERT INTO CalibrationInfo VALUES ('+', 'It''s', 'quoted')",
                         "INSERT INTO CalibrationInfo VALUES ('-', 'Bytes', X'00FF10')",
                         "INSERT INTO CalibrationInfo VALUES ('+', 'Null', NULL)",
                         "INSERT INTO CalibrationInfo VALUES ('+', 'Empty', X'')"});
  const TdfCalibrationReaderImpl reader = readerOf(g);
  EXPECT_EQ(reader.getCalibrationInfoString(false, "CalibrationUser"), "tdf-synth");
  // The polarity is part of the lookup: the same key exists for "+" but not for "-".
  EXPECT_EQ(reader.getCalibrationInfoString(true, "CalibrationUser"), std::nullopt);
  EXPECT_EQ(reader.getCalibrationInfoString(false, "It's"), "quoted");
  // Pasted into the SQL text this key would match other rows. Bound as a value it is a name that
  // no row has.
  EXPECT_EQ(reader.getCalibrationInfoString(false, "x' OR KeyName LIKE '%"), std::nullopt);
  EXPECT_EQ(reader.getCalibrationInfoString(false, "Missing"), std::nullopt);
  EXPECT_EQ(reader.getCalibrationInfoBlob(false, "Null"), std::nullopt);
  EXPECT_EQ(reader.getCalibrationInfoBlob(true, "Bytes"), (std::vector<unsigned char>{0x00, 0xFF, 0x10}));
  // The length 3 is needed because the value starts with a zero byte; without it the string would
  // be built up to that byte and be empty.
  EXPECT_EQ(reader.getCalibrationInfoString(true, "Bytes"), std::string("\0\xFF\x10", 3));
  // An empty blob is a value and must not turn into nullopt. SQLite returns a null pointer for a
  // blob of length zero, so the pointer alone cannot tell it from NULL.
  EXPECT_EQ(reader.getCalibrationInfoBlob(false, "Empty"), std::vector<unsigned char>());
  EXPECT_EQ(reader.getCalibrationInfoBlob(true, "Empty"), std::nullopt);
}

TEST(TdfCalibrationReader, CalibrationInformationSQLiteErrorsAreCorruptData) {
  tdfsynth::Options o = calibrationOptions();
  o.damage.missingTable = "CalibrationInfo";
  const Generated g(o);
  // Construction succeeds without this table, unlike the two calibration tables; the failure comes
  // with the first lookup.
  const TdfCalibrationReaderImpl reader = readerOf(g);
  // The message shows the polarity as its sign, so `true` appears as "-" after the key.
  EXPECT_EQ(expectThrow<CorruptDataError>([&] { reader.getCalibrationInfoString(true, "Key"); },
                                          "SQLite error retrieving calibration info Key / -: SQLITE_ERROR[1]: no such "
                                          "table: CalibrationInfo"),
            g.database());
}

}  // namespace
}  // namespace tims_test
