// The sequential peak-list reader over generated acquisitions: spectra in retention-time order,
// the three peak tables, widths converted or estimated, transformators, the end and the errors
// of damaged or crafted data, after which the reader stays on its spectrum.

#include "sequential_reader_fixture.hpp"

#include <qdx2sql/qdx2sql_errors.hpp>

#include <qarn/test_support/log_capture.hpp>

#include <boost/lexical_cast/bad_lexical_cast.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace reader_test;
using facade_test::errorOf;
using qarn::test_support::capturedLog;
using qarn::test_support::linesOf;

// Reports the opening, with the number of spectra found, and the absence of FTMS variables.
const char* const kBaseLogger = "qarn.io.SequentialPeaklistReaderQdxBase";
// Reports how the widths of a table are obtained and a failed construction.
const char* const kReaderLogger = "qarn.io.SequentialPeaklistReaderQDX";

TEST(SequentialReader, MsSpectraComeInRetentionTimeOrderWithTheirLines) {
  const ReaderAcquisition a(lineRun());
  // The expected order comes from the generator's plan and not from the cache: ids are collected
  // ascending and then sorted stably by time, so ties stay in id order.
  const auto planned = a.lineSpectra(0, 0);
  ASSERT_GT(planned.size(), 3u);
  auto reader = a.reader<MapPeaks>(0, 0);
  // A second facade on the same cache supplies the calibration for the bitwise comparison below.
  qarn::io::Qdx2Sql facade = a.facade();
  EXPECT_EQ(reader->getNumberOfSpectra(), planned.size());
  for (const qdxsynth::SpectrumDescription& s : planned) {
    SCOPED_TRACE(s.id);
    ASSERT_FALSE(reader->eof());
    EXPECT_EQ(reader->getSpectrumId(), s.id);
    EXPECT_DOUBLE_EQ(reader->getRt(), s.rt);
    EXPECT_EQ(reader->getScanMode(), 0);
    EXPECT_EQ(reader->getMsLevel(), 0);
    EXPECT_EQ(reader->getWhereClauseForCurrentSpectrum(), "WHERE Spectra.Id = " + std::to_string(s.id));
    const MapPeaks peaks = reader->makeOutputPeaklist();
    // Inside the loop this name hides the list of spectra being iterated over; from here on it
    // means the lines of the current spectrum.
    const qdxsynth::LinePeaks planned = a.synth().linePeaks(s.id);
    EXPECT_EQ(peaks.getColumn<tags::Index>(), planned.position);
    // The plan holds the intensities in another type, so they are narrowed to float first; after
    // that the comparison with the float column can be exact.
    std::vector<float> intensities(planned.intensity.begin(), planned.intensity.end());
    EXPECT_EQ(peaks.getColumn<tags::Intensity>(), intensities);
    // The generator computes its m/z values independently of the library, so this comparison needs
    // a tolerance; the exact one follows against the library's own calibration.
    EXPECT_LT(worstRatio(peaks.getColumn<tags::MZ>(), a.storedMz(s.id)), 1e-9);
    // The m/z values have the bits of the spectrum's calibration converting the index column.
    std::vector<double> mz = peaks.getColumn<tags::Index>();
    // Converts in place: the copy of the index column becomes the expected m/z column.
    facade.getTransformatorForSpectrum(static_cast<std::uint64_t>(s.id), false)->DIndexToMass(mz);
    // The byte comparison below reads mz.size() values from both columns, so their sizes must
    // agree first.
    ASSERT_EQ(peaks.getColumn<tags::MZ>().size(), mz.size());
    EXPECT_EQ(std::memcmp(peaks.getColumn<tags::MZ>().data(), mz.data(), mz.size() * sizeof(double)), 0);
    // Asked again, the same table.
    EXPECT_EQ(reader->makeOutputPeaklist(), peaks);
    reader->nextSpectrum();
  }
  EXPECT_TRUE(reader->eof());
  // Past the last spectrum, reading a table, moving on and asking for either transformator all
  // fail with the same text; a further nextSpectrum() does not pass silently.
  for (const std::string& error :
       {errorOf([&] { reader->makeOutputPeaklist(); }), errorOf([&] { reader->nextSpectrum(); }),
        errorOf([&] { reader->getRawTransformator(); }), errorOf([&] { reader->getReferenceTransformator(); })}) {
    EXPECT_EQ(error, "EOF. There is no 'current spectrum'.");
  }
}

// Whatever the stored retention times, the MS spectra come in the order "Rt, Id" gives: caches
// whose times ascend with the id are read in id order without a sort, the others sorted.
TEST(SequentialReader, MsSpectraComeInTheOrderOfTimeThenIdWhateverTheStoredTimes) {
  // All cases share this acquisition and their edits build on one another, which is why the
  // expected order is queried again in every case.
  const ReaderAcquisition a(lineRun());
  struct Case {
    const char* what;
    const char* edit;
  };
  const Case cases[] = {
      {"as generated", ""},
      {"all at one time", "UPDATE Spectra SET Rt = 5.0"},
      {"in reverse", "UPDATE Spectra SET Rt = 1e4 - Rt"},
      {"the last one first", "UPDATE Spectra SET Rt = -1 WHERE Id = (SELECT max(Id) FROM Spectra)"},
      {"one time NULL", "UPDATE Spectra SET Rt = NULL WHERE Id = (SELECT max(Id) FROM Spectra)"},
      {"one time a text", "UPDATE Spectra SET Rt = 'late' WHERE Id = (SELECT min(Id) FROM Spectra)"},
      {"one time an integer", "UPDATE Spectra SET Rt = CAST(Rt AS INTEGER) WHERE Id = (SELECT min(Id) FROM Spectra)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The first case has no statement to run and reads the cache as it was generated.
    if (*c.edit != '\0') a.edit(c.edit);
    std::vector<std::int64_t> expected;
    {
      qarn::io::Qdx2Sql facade = a.facade();
      // Leaves the ordering to SQLite, which also defines it for mixed types: NULL sorts before
      // numbers and text after them. The reader has to match this whether or not it sorts. The
      // enclosing block ends the query before the reader opens and the next case edits.
      CppSQLite3Query q = facade.getSQLiteDB()->execQuery(
          "SELECT sp.Id FROM Spectra sp JOIN AcquisitionKeys ak ON ak.Id = sp.AcquisitionKey WHERE LineIndexId NOT NULL "
          "AND ak.MsLevel = 0 AND ak.ScanMode = 0 ORDER BY sp.Rt, sp.Id");
      for (; !q.eof(); q.nextRow()) expected.push_back(q.getInt64Field(0));
    }
    // With fewer spectra, several of the edits could not change the order noticeably.
    ASSERT_GT(expected.size(), 3u);
    auto reader = a.reader<MapPeaks>(0, 0);
    EXPECT_EQ(reader->getNumberOfSpectra(), expected.size());
    std::vector<std::int64_t> read;
    for (; !reader->eof(); reader->nextSpectrum()) read.push_back(reader->getSpectrumId());
    EXPECT_EQ(read, expected);
  }
}

TEST(SequentialReader, TheRawTransformatorIsTheSpectrumsOwnAndKeptUntilTheNextSpectrum) {
  const ReaderAcquisition a(lineRun());
  auto reader = a.reader<MapPeaks>(0, 0);
  const std::uint32_t first = static_cast<std::uint32_t>(reader->getSpectrumId());
  const auto raw = reader->getRawTransformator();
  ASSERT_TRUE(raw);
  // A fractional index, so the conversion between whole positions is covered as well.
  EXPECT_NEAR(raw->DIndexToMass(12345.5), a.synth().storedIndexToMz(first, 12345.5), 1e-9);
  // The same object comes back while the reader stays on the spectrum; it is not built anew for
  // each call.
  EXPECT_EQ(reader->getRawTransformator().get(), raw.get());
  EXPECT_TRUE(reader->getReferenceTransformator());
  reader->nextSpectrum();
  const auto next = reader->getRawTransformator();
  // raw is still held here, so the new transformator can't have been placed at the same address;
  // different pointers do mean different objects.
  EXPECT_NE(next.get(), raw.get());
  const std::uint32_t second = static_cast<std::uint32_t>(reader->getSpectrumId());
  // The new object must also convert with the second spectrum's calibration, which a mere copy of
  // the first would not do.
  EXPECT_NEAR(next->DIndexToMass(12345.5), a.synth().storedIndexToMz(second, 12345.5), 1e-9);

  // The readers' open queries would keep the edit waiting.
  reader.reset();
  a.edit("DELETE FROM ReferenceTransformators");
  // Opening a reader succeeds without any reference transformators; only the request for one
  // fails, and it leaves the reader on its first spectrum.
  auto without = a.reader<MapPeaks>(0, 0);
  EXPECT_EQ(errorOf([&] { without->getReferenceTransformator(); }),
            "getReferenceTransformator(): no matching reference transformator found.");
  EXPECT_EQ(without->getSpectrumId(), first);
}

TEST(SequentialReader, StoredWidthsAreConvertedToMzThroughTheSpectrumsCalibration) {
  const ReaderAcquisition a(lineRun());
  const auto planned = a.lineSpectra(2, 1);
  ASSERT_FALSE(planned.empty());
  auto reader = a.reader<MsmsPeaks>(2, 1);
  // The loop below calls nextSpectrum() once for each planned spectrum, which fails past the end,
  // so the numbers must agree first.
  ASSERT_EQ(reader->getNumberOfSpectra(), planned.size());
  std::string log;
  for (const qdxsynth::SpectrumDescription& s : planned) {
    SCOPED_TRACE(s.id);
    ASSERT_EQ(reader->getSpectrumId(), s.id);
    MsmsPeaks peaks;
    // The log is collected over all spectra, because the trace line is looked for once at the end.
    log += capturedLog([&] { peaks = reader->makeOutputPeaklist(); });
    const qdxsynth::LinePeaks lines = a.synth().linePeaks(s.id);
    ASSERT_EQ(peaks.size(), lines.position.size());
    for (std::size_t i = 0; i < peaks.size(); ++i) {
      // The block stores widths as 32-bit floats (line layout 3).
      const double w = static_cast<float>(lines.width[i]);
      // A width in index units has no fixed size in m/z, so it is converted at its peak: the m/z
      // at position + w minus the m/z at position.
      const double expected = a.synth().storedIndexToMz(s.id, lines.position[i] + w) -
                              a.synth().storedIndexToMz(s.id, lines.position[i]);
      // The tolerance is relative to the width itself, since the difference of two nearby m/z
      // values loses digits.
      ASSERT_NEAR(peaks.getColumn<tags::FWHM<tags::MZ>>()[i], expected, std::abs(expected) * 1e-6) << i;
    }
    reader->nextSpectrum();
  }
  EXPECT_NE(linesOf(log, "TRACE", kReaderLogger).find("Reading FWHM<Index> values and converting them to FWHM<MZ>..."),
            std::string::npos);
}

TEST(SequentialReader, MissingWidthsAreEstimatedFromTheInstrumentsResolvingPower) {
  qdxsynth::Options o = lineRun();
  // The generated spectra then hold no widths, which forces the estimate.
  o.lineWidths = false;
  o.instrumentFamily = 9;
  o.instrumentRevision = 1;  // resolving power 50000
  const ReaderAcquisition a(o);
  auto reader = a.reader<MsmsPeaks>(0, 0);
  ASSERT_FALSE(reader->eof());
  MsmsPeaks peaks;
  const std::string log = capturedLog([&] { peaks = reader->makeOutputPeaklist(); });
  ASSERT_GT(peaks.size(), 0u);
  for (std::size_t i = 0; i < peaks.size(); ++i) {
    // At a resolving power of 50000 a peak at m/z 500 gets a width of 0.01. The comparison is
    // exact, so the expected value multiplies by the reciprocal; dividing by 50000 could differ in
    // the last bit.
    EXPECT_EQ(peaks.getColumn<tags::FWHM<tags::MZ>>()[i], peaks.getColumn<tags::MZ>()[i] * (1.0 / 50000.0));
  }
  // The trace holds this one line and nothing on reading stored widths, so only the estimating
  // path ran.
  EXPECT_EQ(linesOf(log, "TRACE", kReaderLogger), "Estimating FWHM<MZ> values.\n");
}

// The two settings the FTMS cases vary are this flag and the variables requested for the cache;
// the instrument family stays the same.
qdxsynth::Options ftmsRun(bool widths) {
  qdxsynth::Options o = lineRun();
  o.instrumentFamily = 512;
  o.lineWidths = widths;
  return o;
}

// Variables to request so that the cache holds what the reader needs for getFtmsVariables(). The
// estimate below is worked out from MW_low and TD.
const std::set<std::string> kFtmsNames = {"MW_low", "TD", "DM", "AMP_STATUS", "QPD_Enabled"};

TEST(SequentialReader, FtmsWidthsAreConvertedWithoutTheVariablesAndEstimatedOnlyWithThem) {
  {
    SCOPED_TRACE("stored widths, no FTMS variables in the cache");
    const ReaderAcquisition a(ftmsRun(true));
    std::unique_ptr<Reader<MsmsPeaks>> reader;
    // The warning is written while the reader is being constructed, so the construction itself has
    // to run inside the capture.
    const std::string log = capturedLog([&] { reader = a.reader<MsmsPeaks>(0, 0); });
    EXPECT_NE(linesOf(log, "WARN ", kBaseLogger)
                  .find("FtmsVariables could not be determined from the qdx file. Peak widths must be present in the raw "
                        "data or this will fail."),
              std::string::npos);
    // Absent variables are no error as such: the reader opens without them, and the stored widths
    // are still converted.
    EXPECT_FALSE(reader->getFtmsVariables());
    const std::uint32_t id = static_cast<std::uint32_t>(reader->getSpectrumId());
    const MsmsPeaks peaks = reader->makeOutputPeaklist();
    const qdxsynth::LinePeaks lines = a.synth().linePeaks(id);
    ASSERT_EQ(peaks.size(), lines.position.size());
    const double w = static_cast<float>(lines.width[0]);
    // The same conversion as for other instruments: the m/z at position + width minus the m/z at
    // position, checked here on the first peak.
    const double expected =
        a.synth().storedIndexToMz(id, lines.position[0] + w) - a.synth().storedIndexToMz(id, lines.position[0]);
    EXPECT_NEAR(peaks.getColumn<tags::FWHM<tags::MZ>>()[0], expected, std::abs(expected) * 1e-6);
  }
  {
    SCOPED_TRACE("no widths, FTMS variables");
    const ReaderAcquisition a(ftmsRun(false), kFtmsNames);
    auto reader = a.reader<MsmsPeaks>(0, 0);
    ASSERT_TRUE(reader->getFtmsVariables());
    const MsmsPeaks peaks = reader->makeOutputPeaklist();
    ASSERT_GT(peaks.size(), 0u);
    // c = 1024 / ((MW_low 100 x 300) x TD 1048576)
    const double c = 1024.0 / ((100.0 * 300.0) * 1048576.0);
    for (std::size_t i = 0; i < peaks.size(); ++i) {
      const double mz = peaks.getColumn<tags::MZ>()[i];
      EXPECT_DOUBLE_EQ(peaks.getColumn<tags::FWHM<tags::MZ>>()[i], mz * (c * mz));
    }
  }
  {
    SCOPED_TRACE("no widths, no FTMS variables");
    const ReaderAcquisition a(ftmsRun(false));
    // Opening still succeeds; the error comes only when a table with a width column is requested.
    auto reader = a.reader<MsmsPeaks>(0, 0);
    const std::int64_t id = reader->getSpectrumId();
    EXPECT_EQ(errorOf([&] { reader->makeOutputPeaklist(); }),
              "Ftms data does not contain peak widths, and not enough information to estimate it. Check the log for "
              "more details.");
    // Tables without widths still read.
    EXPECT_EQ(reader->getSpectrumId(), id);
    // MapPeaks has no width column, so nothing has to be estimated and the same cache reads.
    auto map = a.reader<MapPeaks>(0, 0);
    EXPECT_GT(map->makeOutputPeaklist().size(), 0u);
  }
}

TEST(SequentialReader, TheIndexTableReadsIndicesAndWidthsInMz) {
  const ReaderAcquisition a(lineRun());
  // Both readers select the same spectra in the same order, so their first tables describe the
  // same spectrum and can be compared row by row.
  auto indexReader = a.reader<IndexPeaks>(2, 1);
  auto msmsReader = a.reader<MsmsPeaks>(2, 1);
  ASSERT_FALSE(indexReader->eof());
  const IndexPeaks byIndex = indexReader->makeOutputPeaklist();
  const MsmsPeaks byMz = msmsReader->makeOutputPeaklist();
  EXPECT_EQ(byIndex.getColumn<tags::Index>(), a.synth().linePeaks(static_cast<std::uint32_t>(indexReader->getSpectrumId())).position);
  // The widths agree exactly although this table has no m/z column: they are in m/z and not in
  // index units, whichever table asks.
  EXPECT_EQ(byIndex.getColumn<tags::FWHM<tags::MZ>>(), byMz.getColumn<tags::FWHM<tags::MZ>>());
  EXPECT_EQ(byIndex.getColumn<tags::Intensity>(), byMz.getColumn<tags::Intensity>());
}

TEST(SequentialReader, WithoutMsmsSpectraTheMsmsReaderIsAtItsEndAtOnce) {
  qdxsynth::Options o = lineRun();
  // No MS/MS spectra are generated, so the selection (2, 1) is valid but empty; this is not an
  // error when the reader is opened.
  o.msmsPerCycle = 0;
  const ReaderAcquisition a(o);
  std::unique_ptr<Reader<MsmsPeaks>> reader;
  const std::string log = capturedLog([&] { reader = a.reader<MsmsPeaks>(2, 1); });
  EXPECT_EQ(reader->getNumberOfSpectra(), 0u);
  EXPECT_TRUE(reader->eof());
  // The message that reports the empty selection is written during construction, and it is the
  // only debug line of this logger.
  EXPECT_EQ(linesOf(log, "DEBUG", kBaseLogger),
            "QDX file opened successfully. Found 0 line spectra with ms level 1 and scan mode 2.\n");
  // With no spectrum to stand on, this error comes before any look at the precursor rows, whose
  // absence has a message of its own.
  EXPECT_EQ(errorOf([&] { reader->getPrecursorInfo(); }), "EOF. There is no 'current spectrum'.");
}

TEST(SequentialReader, AnUnsupportedSelectionFailsWithTheDatabaseErrorLogged) {
  const ReaderAcquisition a(lineRun());
  bool thrown = false;
  const std::string log = capturedLog([&] {
    // The exception is caught inside the lambda, so the capture ends normally and the log can be
    // examined afterwards.
    try {
      a.reader<MapPeaks>(0, 1);  // MS level 1 with scan mode 0 selects nothing
    } catch (const CppSQLite3Exception&) {
      // The database exception reaches the caller with its own type; logging it does not replace
      // it by another one.
      thrown = true;
    }
  });
  EXPECT_TRUE(thrown);
  EXPECT_NE(linesOf(log, "ERROR", kReaderLogger).find("Could not construct sequential reader: "), std::string::npos);
}

TEST(SequentialReader, ADisorderedSpectrumIsAFormatErrorNamingItAndTheReaderGoesOn) {
  qdxsynth::Options o = lineRun();
  o.damage.disorderedLines = true;
  const ReaderAcquisition a(o);
  const std::uint32_t damaged = a.synth().damagedSpectrum();
  // Ids start at 1, so 0 would mean that no spectrum was damaged and that the loop below had
  // nothing to meet.
  ASSERT_NE(damaged, 0u);
  // The m/z table of the map, the index table, and an m/z table whose m/z values are computed
  // first for the widths.
  for (int table = 0; table < 3; ++table) {
    SCOPED_TRACE(table == 0 ? "m/z table" : table == 1 ? "index table" : "m/z table with widths");
    // Three readers over the same selection move in step, so the id of the map reader tells which
    // spectrum the other two are on. Only the one chosen by table is asked for peaks.
    auto mapReader = a.reader<MapPeaks>(0, 0);
    auto indexReader = a.reader<IndexPeaks>(0, 0);
    auto widthReader = a.reader<MsmsPeaks>(0, 0);
    bool met = false;
    for (; !mapReader->eof(); mapReader->nextSpectrum(), indexReader->nextSpectrum(), widthReader->nextSpectrum()) {
      auto read = [&] {
        if (table == 0) {
          mapReader->makeOutputPeaklist();
        } else if (table == 1) {
          indexReader->makeOutputPeaklist();
        } else {
          widthReader->makeOutputPeaklist();
        }
      };
      // Spectra before and after the damaged one must read without error, which shows that the
      // failure does not spread.
      if (mapReader->getSpectrumId() != damaged) {
        EXPECT_NO_THROW(read());
        continue;
      }
      met = true;
      EXPECT_THROW(read(), qarn::io::Qdx2SqlFileFormatError);
      // Reads a second time to get the text; the failure has to repeat and not leave a half-built
      // table that the next call would return.
      const std::string error = errorOf(read);
      EXPECT_NE(error.find("Line spectrum " + std::to_string(damaged) + " of '" + a.mainFile() + "'"),
                std::string::npos)
          << error;
      // The index table checks the stored index values, while both m/z tables check the converted
      // values and name the first peak out of order.
      EXPECT_NE(error.find(table != 1 ? "m/z values out of ascending order: peak 1" : "index values out of ascending"),
                std::string::npos)
          << error;
      // The failed read does not advance the reader, and the spectrum's calibration can still be
      // had; the loop's nextSpectrum() then moves on as usual.
      EXPECT_EQ(mapReader->getSpectrumId(), damaged);
      EXPECT_TRUE(mapReader->getRawTransformator());
    }
    // Makes sure that the damaged spectrum was among those visited, as otherwise no error would
    // have been checked.
    EXPECT_TRUE(met);
  }
}

TEST(SequentialReader, TheCalibrationReadWithTheSpectrumRowFailsAndConvertsAsTheFacadesLookUp) {
  // The MS1 reader takes each spectrum's stored calibration from its own row; damaged stored
  // calibrations (or stored values that only the facade's query tells apart) must fail the m/z
  // column with the facade's text, and every other spectrum must keep the facade's m/z bits.
  struct Case {
    const char* what;
    std::string edit;  // "%" stands for the damaged spectrum's id
    bool everySpectrum;
  };
  // Picks the calibration row of the damaged spectrum; the edits that use it change the row itself
  // and leave the spectrum's reference to it intact.
  const std::string ofSpectrum = " WHERE Id = (SELECT TransformatorId FROM Spectra WHERE Id = %)";
  const std::vector<Case> cases = {
      {"no Transformators row", "UPDATE Spectra SET TransformatorId = 900000 WHERE Id = %", false},
      {"a NULL blob", "UPDATE Transformators SET Blob = NULL" + ofSpectrum, false},
      {"an empty blob", "UPDATE Transformators SET Blob = x''" + ofSpectrum, false},
      {"a cut blob", "UPDATE Transformators SET Blob = x'01000000'" + ofSpectrum, false},
      {"a negative id", "UPDATE Spectra SET TransformatorId = -3 WHERE Id = %", false},
      {"a text id", "UPDATE Spectra SET TransformatorId = 'abc' WHERE Id = %", false},
      {"a real id", "UPDATE Spectra SET TransformatorId = 2.5 WHERE Id = %", false},
      {"a text polarity", "UPDATE AcquisitionKeys SET Polarity = 'x'", true},
      {"a NULL polarity", "UPDATE AcquisitionKeys SET Polarity = NULL", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh acquisition for every case, so that the damage of one case doesn't carry over into
    // the next.
    const ReaderAcquisition a(lineRun());
    std::vector<std::int64_t> ids;
    // The ids are noted before the edit, and the reader lives only as long as this loop, so no
    // query of it is open when the edit runs.
    for (auto r = a.reader<MapPeaks>(0, 0); !r->eof(); r->nextSpectrum()) ids.push_back(r->getSpectrumId());
    ASSERT_GE(ids.size(), 3u);
    // The second spectrum, so that intact ones are read both before and after the damaged one.
    const std::int64_t damaged = ids[1];
    std::string sql = c.edit;
    // Replaces the first "%" only, which is enough as no statement holds more than one. The
    // polarity edits hold none and run unchanged.
    if (const std::size_t at = sql.find('%'); at != std::string::npos) sql.replace(at, 1, std::to_string(damaged));
    a.edit(sql);

    // The facade and the reader both open after the edit. The facade looks the calibration up by
    // spectrum id and so gives the expected outcome for every spectrum.
    qarn::io::Qdx2Sql facade = a.facade();
    auto reader = a.reader<MapPeaks>(0, 0);
    bool failed = false;
    for (std::size_t i = 0; !reader->eof(); reader->nextSpectrum(), ++i) {
      SCOPED_TRACE(i);
      ASSERT_EQ(reader->getSpectrumId(), ids.at(i));
      const auto id = static_cast<std::uint64_t>(ids[i]);
      const std::string expected = errorOf([&] { facade.getSharedTransformatorForSpectrum(id, false); });
      std::vector<double> column;
      // One comparison covers both outcomes: the same error text, or success on both sides.
      EXPECT_EQ(errorOf([&] { column = reader->makeOutputPeaklist().getColumn<tags::MZ>(); }), expected);
      if (expected != "<none>") {
        failed = true;
        // In the cases that damage a single spectrum, no other one may fail.
        EXPECT_TRUE(c.everySpectrum || ids[i] == damaged);
        continue;
      }
      std::vector<double> mz;
      // Reads the m/z array through the facade under the reader's array id, which gives the values
      // that the column has to match bit for bit.
      ASSERT_TRUE(facade.readArrayData(reader->getArrayId<tags::MZ>(), mz));
      ASSERT_EQ(column.size(), mz.size());
      EXPECT_EQ(std::memcmp(column.data(), mz.data(), mz.size() * sizeof(double)), 0);
    }
    // A NULL polarity reads as positive: the data stays usable.
    EXPECT_EQ(failed, std::string(c.what) != "a NULL polarity");
  }
}

TEST(SequentialReader, IdTextsThatAreNoUnsignedDecimalFailTheConversionAndLeaveTheReaderInPlace) {
  // The text of twenty digits is 2 to the power 64, one more than an unsigned 64-bit id can hold.
  // A leading plus is accepted: an id of 12 stored as '+12' is the integer 12 again.
  struct Case {
    const char* stored;
    bool valid;
  };
  // Stored into integer columns: "-5" and "+<id>" become integers, the others stay texts (or a real
  // for the number beyond 64 bits).
  const Case cases[] = {{"'-5'", false},
                        {"'abc'", false},
                        {"''", false},
                        {"'18446744073709551616'", false},
                        {"'0x10'", false},
                        {"'+' || LineIntensityId", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    const ReaderAcquisition a(lineRun());
    // The row is edited by its id, so the first spectrum is looked up with a reader that ends with
    // this statement.
    const std::int64_t first = a.reader<MapPeaks>(0, 0)->getSpectrumId();
    // A valid case must keep pointing to the same rows, so each of the two columns gets its own id
    // back with a plus in front; the invalid ones store the same text in both.
    const std::string trafo = c.valid ? "'+' || TransformatorId" : c.stored;
    auto reader = a.readerEditedAfterOpening<MapPeaks>(std::string("UPDATE Spectra SET LineIntensityId = ") + c.stored +
                                                           ", TransformatorId = " + trafo +
                                                           " WHERE Id = " + std::to_string(first),
                                                       0, 0);
    // Merely standing on the spectrum does not convert the stored ids, so the reader opens and
    // reports its id even with unusable ones.
    ASSERT_EQ(reader->getSpectrumId(), first);
    if (c.valid) {
      EXPECT_NO_THROW(reader->makeOutputPeaklist());
      EXPECT_TRUE(reader->getRawTransformator());
      continue;
    }
    // The ids are converted when they are needed: for the array id, for the table and for the
    // calibration. Each of these calls fails for itself, and none moves the reader.
    EXPECT_THROW(reader->getArrayId<tags::Intensity>(), boost::bad_lexical_cast);
    EXPECT_THROW(reader->makeOutputPeaklist(), boost::bad_lexical_cast);
    EXPECT_THROW(reader->getRawTransformator(), boost::bad_lexical_cast);
    // Still on the same spectrum, whose other columns read.
    EXPECT_EQ(reader->getSpectrumId(), first);
    // The edit leaves LineIndexId untouched, and the array id of the m/z values can still be had.
    EXPECT_NE(reader->getArrayId<tags::MZ>(), 0u);
    // Only the first spectrum's row was changed, so the next one must read completely, without
    // anything left over from the failures.
    reader->nextSpectrum();
    EXPECT_NO_THROW(reader->makeOutputPeaklist());
  }
}

}  // namespace
