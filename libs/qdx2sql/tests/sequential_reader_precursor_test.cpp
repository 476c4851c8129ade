// Precursor records of the MS/MS reader: equal to the generator's truth (also when spectra share
// a retention time), the charge sign, collision energy, isolation window and fragmentation modes
// of crafted caches, and the isolation m/z re-expressed in a calibration other than the raw one.

#include "sequential_reader_fixture.hpp"

#include <qdxsynth-ami/acquisition_calibrator_file.hpp>
#include <qdxsynth-ami/calibrator_file.hpp>

#include <qarn/test_support/log_capture.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace reader_test;
using facade_test::errorOf;
using qarn::algorithm::PrecursorInfo;
using qarn::test_support::capturedLog;
using qarn::test_support::countOf;
using qarn::test_support::linesOf;

// Log lines are filtered by this logger and a level before they are compared, so output of other
// loggers can't upset the exact comparisons below.
const char* const kBaseLogger = "qarn.io.SequentialPeaklistReaderQdxBase";
// Requested when the cache is built. With it the generated records read as mode 1, without it as
// 255, the value that comes with the "unknown fragmentation mode" warning.
const std::set<std::string> kFragmentationMode = {"MSMS_FragmentationMode_Act"};

/// Reads every precursor record of the (2, 1) reader with the spectrum it came with.
struct ReadRecord {
  std::int64_t spectrum = 0;
  double rt = 0.0;
  PrecursorInfo info;
};

// Drains the reader: id, time and record are taken before nextSpectrum(), so the three belong to
// the same spectrum. The reader is left at its end, and a second call on it would return an empty
// list.
std::vector<ReadRecord> readAll(Reader<MsmsPeaks>& reader) {
  std::vector<ReadRecord> out;
  for (; !reader.eof(); reader.nextSpectrum()) {
    out.push_back({reader.getSpectrumId(), reader.getRt(), reader.getPrecursorInfo()});
  }
  return out;
}

/// Every record equals the truth of its spectrum's precursor, read with the spectrum's own
/// calibration; the records come in retention-time order, ties by id.
void expectTruth(const ReaderAcquisition& a, const std::vector<ReadRecord>& records, int fragmentationMode) {
  // A failed ASSERT leaves only this helper and not the calling test, but it does keep the loop
  // from running over a list of the wrong length.
  ASSERT_EQ(records.size(), a.lineSpectra(2, 1).size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    const ReadRecord& r = records[i];
    SCOPED_TRACE(r.spectrum);
    // The comparison is strict in the id, so a spectrum delivered twice fails as well as a swapped
    // pair.
    if (i > 0) {
      ASSERT_TRUE(records[i - 1].rt < r.rt || (records[i - 1].rt == r.rt && records[i - 1].spectrum < r.spectrum));
    }
    const auto id = static_cast<std::uint32_t>(r.spectrum);
    const synthcommon::PrecursorTruth& p = precursorOf(a.synth(), id);
    EXPECT_EQ(r.info.number, id);
    EXPECT_EQ(r.info.rt, r.rt);
    EXPECT_DOUBLE_EQ(r.info.collisionEnergy, p.collisionEnergy);
    // The truth plans the charge without regard to polarity; polarity 1 turns a planned 2 into -2,
    // polarity 0 leaves it at 2.
    EXPECT_EQ(r.info.charge, a.synth().spectrum(id).polarity == 1 ? -p.charge : p.charge);
    EXPECT_EQ(r.info.isolationMz, p.storedIsolationMz);
    EXPECT_EQ(r.info.monoisotopicMz, p.storedIsolationMz);
    // The index is checked by converting it back: through the spectrum's own calibration it must
    // land on the stored m/z, which needs a tolerance where the m/z values above compare exactly.
    EXPECT_NEAR(a.synth().storedIndexToMz(id, r.info.isolationIndex), p.storedIsolationMz, 1e-9);
    // The stored width is split evenly around the isolation m/z: a width of 2 around 500 gives 499
    // to 501.
    EXPECT_DOUBLE_EQ(r.info.isolationWindowLower, p.storedIsolationMz - p.isolationWidth / 2);
    EXPECT_DOUBLE_EQ(r.info.isolationWindowUpper, p.storedIsolationMz + p.isolationWidth / 2);
    EXPECT_EQ(r.info.fragmentationMode, fragmentationMode);
    EXPECT_FALSE(r.info.quelfInfo);
  }
}

TEST(SequentialReaderPrecursors, RecordsEqualTheTruthInBothPolarities) {
  for (const qdxsynth::Polarity polarity : {qdxsynth::Polarity::Positive, qdxsynth::Polarity::Negative}) {
    SCOPED_TRACE(qdxsynth::toString(polarity));
    qdxsynth::Options o = lineRun();
    o.polarity = polarity;
    const ReaderAcquisition a(o, kFragmentationMode);
    auto reader = a.reader<MsmsPeaks>(2, 1);
    std::vector<ReadRecord> records;
    // The records are read inside the capture, so the check for no warnings covers every one of
    // them.
    const std::string log = capturedLog([&] { records = readAll(*reader); });
    ASSERT_FALSE(records.empty());
    expectTruth(a, records, 1);
    EXPECT_EQ(linesOf(log, "WARN ", kBaseLogger), "");
  }
}

TEST(SequentialReaderPrecursors, WithoutTheFragmentationModeVariableEveryRecordIsUnknown) {
  const ReaderAcquisition a(lineRun());
  auto reader = a.reader<MsmsPeaks>(2, 1);
  std::vector<ReadRecord> records;
  const std::string log = capturedLog([&] { records = readAll(*reader); });
  expectTruth(a, records, 255);
  // One warning for each record, not one for the reader: the count of matching lines equals the
  // number of spectra read.
  EXPECT_EQ(countOf(linesOf(log, "WARN ", kBaseLogger), ": unknown fragmentation mode.\n"), records.size());
  EXPECT_NE(log.find("Precursor #" + std::to_string(records.front().spectrum) + ": unknown fragmentation mode."),
            std::string::npos);
}

TEST(SequentialReaderPrecursors, SpectraOfEqualRetentionTimeKeepTheirOwnPrecursors) {
  const ReaderAcquisition a(lineRun(), kFragmentationMode);
  // Every MS/MS spectrum at one time, and the later ones first in the table's row order.
  a.edit("UPDATE Spectra SET Rt = 4.5 WHERE Parent NOT NULL");
  auto reader = a.reader<MsmsPeaks>(2, 1);
  const std::vector<ReadRecord> records = readAll(*reader);
  // With only one record there would be no tie to resolve, and a reader that mixed up precursors
  // could pass.
  ASSERT_GT(records.size(), 2u);
  expectTruth(a, records, 1);
  for (const ReadRecord& r : records) EXPECT_EQ(r.rt, 4.5);
}

TEST(SequentialReaderPrecursors, CraftedValuesGiveSignedChargesPositiveEnergiesWindowsAndModes) {
  const ReaderAcquisition a(lineRun(), kFragmentationMode);
  // The reader is a temporary that is gone at the end of this statement; an open query of it would
  // hold up the edits that follow.
  const std::int64_t first = a.reader<MsmsPeaks>(2, 1)->getSpectrumId();
  const std::string spectrum = std::to_string(first);
  // Both arguments go into the SQL unquoted, so a value may be a number or NULL, and a variable
  // may be a number or the subquery below. Only rows that exist are changed.
  auto set = [&](const std::string& variable, const std::string& value) {
    a.edit("UPDATE PerSpectrumVariables SET Value = " + value + " WHERE Spectrum = " + spectrum +
           " AND Variable = " + variable);
  };
  // This variable's number is looked up by its name in the cache, whereas the others are addressed
  // by fixed numbers.
  const std::string mode = "(SELECT Variable FROM SupportedVariables WHERE PermanentName = 'MSMS_FragmentationMode_Act')";
  set("5", "-35.0");
  set("7", "500.0");
  set("8", "2.0");
  struct Case {
    const char* charge;
    int polarity;
    const char* fragmentationMode;
    int expectedCharge;
    int expectedMode;
  };
  // The sign of the charge comes from the polarity and not from the stored value: 2 and -2 both
  // read as -2 under polarity 1, and NULL reads as 0. Stored modes 0 and 1 read as 1 and 2, NULL
  // reads like 0, and the unsupported 7 reads as 255.
  const Case cases[] = {
      {"2", 1, "1", -2, 2}, {"-2", 1, "0", -2, 1}, {"3", 0, "7", 3, 255}, {"NULL", 1, "NULL", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("charge ") + c.charge + ", polarity " + std::to_string(c.polarity));
    set("6", c.charge);
    set(mode, c.fragmentationMode);
    a.edit("UPDATE AcquisitionKeys SET Polarity = " + std::to_string(c.polarity) +
           " WHERE Id = (SELECT AcquisitionKey FROM Spectra WHERE Id = " + spectrum + ")");
    // A new reader for every case, opened after the edits; it is destroyed at the end of the
    // iteration, before the next case edits the cache again.
    auto reader = a.reader<MsmsPeaks>(2, 1);
    ASSERT_EQ(reader->getSpectrumId(), first);
    const PrecursorInfo info = reader->getPrecursorInfo();
    EXPECT_EQ(info.charge, c.expectedCharge);
    EXPECT_EQ(info.fragmentationMode, c.expectedMode);
    // The stored -35 comes back as its magnitude, whatever the polarity of the case.
    EXPECT_EQ(info.collisionEnergy, 35.0);
    EXPECT_EQ(info.isolationMz, 500.0);
    EXPECT_EQ(info.monoisotopicMz, 500.0);
    EXPECT_EQ(info.isolationWindowLower, 499.0);
    EXPECT_EQ(info.isolationWindowUpper, 501.0);
  }

  // With both rows gone the record is still returned, not refused: the isolation m/z and both
  // window bounds are 0, and the log holds exactly one error, although two values are absent.
  a.edit("DELETE FROM PerSpectrumVariables WHERE Spectrum = " + spectrum + " AND Variable IN (7, 8)");
  auto reader = a.reader<MsmsPeaks>(2, 1);
  PrecursorInfo info;
  const std::string log = capturedLog([&] { info = reader->getPrecursorInfo(); });
  EXPECT_EQ(linesOf(log, "ERROR", kBaseLogger), "Precursor #" + spectrum + ": isolation m/z is NULL.\n");
  EXPECT_EQ(info.isolationMz, 0.0);
  EXPECT_EQ(info.isolationWindowLower, 0.0);
  EXPECT_EQ(info.isolationWindowUpper, 0.0);
}

TEST(SequentialReaderPrecursors, TheIsolationMzIsReExpressedInTheCalibrationInUse) {
  qdxsynth::Options o = lineRun();
  // The stored m/z values lie 40 ppm above the true ones, so a true 500 is stored as 500.02.
  o.mzShiftPpm = 40.0;
  const ReaderAcquisition a(o, kFragmentationMode);
  // The calibrator file has to be in the directory before the facade below opens it. That facade
  // is built by hand because a.facade() passes no calibration preferences.
  qdxsynth::ami::placeCalibratorFile(a.directory(), qdxsynth::ami::lockMassCalibratorFile(a.synth()));
  qarn::io::Qdx2Sql facade(a.directory(), qarn::io::Qdx2Sql::CalibrationPrefs{std::nullopt, true},
                           facade_test::minimalPrefs(kFragmentationMode));
  Reader<MsmsPeaks> reader(std::move(facade), 2, 1);
  ASSERT_FALSE(reader.eof());
  for (; !reader.eof(); reader.nextSpectrum()) {
    const auto id = static_cast<std::uint32_t>(reader.getSpectrumId());
    SCOPED_TRACE(id);
    const synthcommon::PrecursorTruth& p = precursorOf(a.synth(), id);
    // The record mixes two scales on purpose: the index still belongs to the raw calibration,
    // while the isolation m/z is the value in the calibration in use.
    const PrecursorInfo info = reader.getPrecursorInfo();
    // The raw calibration's index of the stored m/z, read through the file's true calibration.
    EXPECT_NEAR(a.synth().storedIndexToMz(id, info.isolationIndex), p.storedIsolationMz, 1e-9);
    EXPECT_NEAR(info.isolationMz / p.isolationMz, 1.0, 1e-7);
    // Guards the premise: the stored value really is 40 ppm off, 400 times the tolerance of the
    // check above, so that check can't pass on an m/z that was left as stored.
    EXPECT_NEAR(p.storedIsolationMz / p.isolationMz, 1.0 + 40e-6, 1e-7);
    // The window keeps its full width in m/z after the change of calibration.
    EXPECT_DOUBLE_EQ(info.isolationWindowUpper - info.isolationWindowLower, p.isolationWidth);
  }
}

TEST(SequentialReaderPrecursors, AnMsReaderHasNoPrecursorRows) {
  const ReaderAcquisition a(lineRun());
  auto reader = a.reader<MsmsPeaks>(0, 0);
  // The reader must stand on a spectrum here, because at its end the same call fails with a
  // different message, the one about no current spectrum.
  ASSERT_FALSE(reader->eof());
  EXPECT_EQ(errorOf([&] { reader->getPrecursorInfo(); }),
            "Unexpected error: EOF in precursor info table. Number of precursor info line != number of spectra.");
}

}  // namespace
