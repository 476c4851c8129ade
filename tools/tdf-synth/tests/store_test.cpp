/*
 * Writes small synthetic stores through the fixtures and checks them from the reading side. One
 * parameterised test queries the SQLite tables for the metadata, columns, calibration rows and
 * segments that readers rely on. A second walks the Frames rows, decodes the block behind each and
 * compares it with a freshly planned Synthesizer built from the same options, so generation has to
 * depend on the options alone. A last test writes one seed with both compression types and
 * compares the decoded peaks.
 */
#include "fixtures.hpp"

#include <tdfsynth/synthesizer.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using tdfsynth::Options;

// One point of the test matrix. The polarity is a bare pointer, so it has to refer to a string
// literal or other storage that outlives the tests.
struct StoreCase {
  int schema;
  int compression;
  const char* polarity;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it in failure messages
// instead of a byte dump, so it has to stay in the namespace of StoreCase.
void PrintTo(const StoreCase& c, std::ostream* os) {
  *os << "schema " << c.schema << ", type " << c.compression << ", polarity " << c.polarity;
}

class SynthFrameStore : public ::testing::TestWithParam<StoreCase> {};

TEST_P(SynthFrameStore, TablesColumnsAndKeysAsTheReadersNeedThem) {
  Options o;
  o.schemaVersion = GetParam().schema;
  o.compressionType = GetParam().compression;
  o.polarity = GetParam().polarity;
  // The segment checks near the end expect two segments with the calibration one first, which
  // depends on this flag.
  o.calibrationSegment = true;
  fixtures::Written w(o);
  CppSQLite3DB& db = *w.db;

  EXPECT_EQ(plain::text(db, "SELECT Value FROM GlobalMetadata WHERE Key='SchemaType'"), "TDF");
  EXPECT_EQ(plain::integer(db, "SELECT Value FROM GlobalMetadata WHERE Key='SchemaVersionMajor'"), o.schemaVersion);
  EXPECT_EQ(plain::integer(db, "SELECT Value FROM GlobalMetadata WHERE Key='TimsCompressionType'"), o.compressionType);
  // Scale factor times sample count has to give back the number of bins, so neither value can
  // change without the other.
  EXPECT_EQ(plain::integer(db, "SELECT Value FROM GlobalMetadata WHERE Key='PeakListIndexScaleFactor'") *
                plain::integer(db, "SELECT Value FROM GlobalMetadata WHERE Key='DigitizerNumSamples'"),
            o.bins);
  // SQLite falls back to a string literal when a double-quoted name matches no column, and IS
  // compares like an equals sign for non-null values. The queries keep this unusual spelling on
  // purpose of matching that syntax.
  EXPECT_EQ(plain::integer(db, "select Value from GlobalMetadata where Key is \"InstrumentFamily\""), 9);
  EXPECT_EQ(plain::integer(db, "select Value from GlobalMetadata where Key is \"DenoisingEnabled\""), 0);
  // The values of this query and the next are not compared; the statements are just run.
  plain::integer(db, "select Value from GlobalMetadata where Key is \"InstrumentRevision\"");
  plain::text(db, "SELECT Value from GlobalMetadata where Key = \"SampleName\"");

  // The frame info statement of the schema runs.
  const std::string info = o.schemaVersion == 1
                               ? "SELECT TimsId, 0, 0, -1, Polarity, T1, T2 FROM Frames WHERE Id = 1"
                               : "SELECT COALESCE(TimsId, -1), AccumulationTime, RampTime, -1, Polarity, T1, T2 "
                                 "FROM Frames WHERE Id = 1";
  EXPECT_FALSE(db.execQuery(info).eof());
  const auto frameColumns = plain::columns(db, "Frames");
  const bool hasAccumulation =
      std::find(frameColumns.begin(), frameColumns.end(), "AccumulationTime") != frameColumns.end();
  EXPECT_EQ(hasAccumulation, o.schemaVersion >= 2);

  // Calibration tables hold exactly the fixed, extra and coefficient columns the readers count.
  EXPECT_EQ(plain::columns(db, "MzCalibration"),
            (std::vector<std::string>{"Id", "ModelType", "DigitizerTimebase", "DigitizerDelay", "T1", "T2", "dC1", "dC2",
                                      "C0", "C1", "C2", "C3", "C4"}));
  EXPECT_EQ(plain::columns(db, "TimsCalibration"),
            (std::vector<std::string>{"Id", "ModelType", "C0", "C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8", "C9"}));
  EXPECT_EQ(plain::integer(db, "SELECT ModelType FROM TimsCalibration WHERE Id = 1"), 2);
  EXPECT_EQ(plain::integer(db, "SELECT C5 FROM TimsCalibration WHERE Id = 1"), 1);
  // Frames of the chosen polarity must all refer to a single calibration row. Table names are
  // case-insensitive in SQLite, so the lower-case spelling reaches the same table.
  EXPECT_EQ(plain::integer(db, std::string("SELECT COUNT(DISTINCT MzCalibration) FROM frames WHERE Polarity = '") +
                                   o.polarity + "'"),
            1);
  EXPECT_EQ(plain::text(db, "SELECT DISTINCT Polarity FROM Frames"), o.polarity);

  // Every frame has the IMSICC_Active property (the readers join on it).
  const long long property =
      plain::integer(db, "SELECT Id from PropertyDefinitions where PermanentName = \"IMSICC_Active\"");
  // The join yields one row per match, so a frame without the property lowers the count and a
  // duplicate property row raises it.
  EXPECT_EQ(plain::integer(db, "SELECT count(*) FROM Frames f JOIN GroupProperties gp on f.PropertyGroup = "
                               "gp.PropertyGroup WHERE gp.Property = " +
                                   std::to_string(property)),
            o.frames);

  // Segments: the calibration segment first, then the rest.
  CppSQLite3Query seg = db.execQuery(
      "SELECT s.Id, ffirst.Time, flast.Time, s.IsCalibrationSegment from Segments s join Frames ffirst on "
      "s.FirstFrame = ffirst.Id join Frames flast on s.LastFrame = flast.Id");
  // Both joins are inner joins, so a segment whose first or last frame is absent from Frames would
  // drop out and the two-row expectation would fail.
  ASSERT_FALSE(seg.eof());
  EXPECT_EQ(seg.getIntField(3), 1);
  seg.nextRow();
  ASSERT_FALSE(seg.eof());
  EXPECT_EQ(seg.getIntField(3), 0);
  seg.nextRow();
  EXPECT_TRUE(seg.eof());

  // Counts of the input description.
  EXPECT_GT(plain::integer(db, "SELECT count(*) from Frames where MsMsType = 0"), 0);
  EXPECT_GT(plain::integer(db, "SELECT count(*) from QuelfFrameMsmsInfo"), 0);
  EXPECT_GT(plain::integer(db, "SELECT count(*) from Frames where MsMsType = 8"), 0);
  EXPECT_EQ(plain::integer(db, "SELECT count(*) from Precursors"), static_cast<long long>(w.result.truth.precursors.size()));
  // The table must exist for the query to run, yet hold no rows.
  EXPECT_EQ(plain::integer(db, "SELECT count(*) from FrameMsmsInfo"), 0);
}

TEST_P(SynthFrameStore, EveryBlockDecodesToThePlantedPeaksAndTheFrameRow) {
  Options o;
  o.schemaVersion = GetParam().schema;
  o.compressionType = GetParam().compression;
  o.polarity = GetParam().polarity;
  fixtures::Written w(o);
  // Computes the expected peaks from the options without reading the store, so an error in writing
  // or decoding cannot cancel itself out.
  const tdfsynth::Synthesizer planned(o);
  for (CppSQLite3Query q =
           w.db->execQuery("SELECT Id, NumScans, NumPeaks, SummedIntensities, MaxIntensity FROM Frames ORDER BY Id");
       !q.eof(); q.nextRow()) {
    const long long id = q.getInt64Field(0);
    const tdfsynth::FramePeaks frame = w.frame(id);
    // The scan count bounds the loops below, hence an assertion that stops the test.
    ASSERT_EQ(frame.numScans, static_cast<std::uint32_t>(q.getIntField(1))) << "frame " << id;
    EXPECT_EQ(frame.peaks.size(), static_cast<std::size_t>(q.getInt64Field(2))) << "frame " << id;
    // Summed in 64 bits because the individual intensities are 32-bit. A frame without peaks
    // leaves both sum and maximum at 0.
    std::uint64_t sum = 0;
    std::uint32_t max = 0;
    for (std::uint32_t s = 0; s < frame.numScans; ++s) {
      const auto scan = frame.scan(s);
      for (std::size_t i = 0; i < scan.size(); ++i) {
        ASSERT_LT(scan[i].index, o.bins);
        ASSERT_GT(scan[i].intensity, 0u);
        // The first peak has no predecessor. The strict comparison rules out repeated bins within
        // a scan as well as wrong order.
        if (i > 0) {
          ASSERT_LT(scan[i - 1].index, scan[i].index) << "frame " << id << " scan " << s;
        }
        sum += scan[i].intensity;
        max = std::max(max, scan[i].intensity);
      }
    }
    EXPECT_EQ(sum, static_cast<std::uint64_t>(q.getInt64Field(3)));
    EXPECT_EQ(max, static_cast<std::uint32_t>(q.getInt64Field(4)));
    const tdfsynth::FramePeaks expected = planned.framePeaks(static_cast<std::uint32_t>(id));
    EXPECT_EQ(frame.peaks, expected.peaks) << "frame " << id;
    // Equal peak lists could still be divided differently among the scans, so the scan boundaries
    // are compared too.
    EXPECT_EQ(frame.scanStart, expected.scanStart) << "frame " << id;
  }
  // Blocks follow each other without gaps: the last one ends at the end of the file.
  EXPECT_EQ(plain::integer(*w.db, "SELECT max(TimsId) FROM Frames") +
                static_cast<long long>(w.result.truth.frames.back().blockSize),
            static_cast<long long>(w.bin.size()));
}

// Four cases cover each schema, compression type and polarity at least once without the full cross
// product; schema 3 runs with both types.
INSTANTIATE_TEST_SUITE_P(SchemasCompressionsPolarities, SynthFrameStore,
                         ::testing::Values(StoreCase{1, 1, "+"}, StoreCase{2, 2, "-"}, StoreCase{3, 1, "-"},
                                           StoreCase{3, 2, "+"}),
                         [](const auto& info) {
                           // Test names may not contain plus or minus signs, so the polarity is
                           // spelled out: the first case becomes schema1_type1_positive.
                           return "schema" + std::to_string(info.param.schema) + "_type" +
                                  std::to_string(info.param.compression) +
                                  (info.param.polarity[0] == '+' ? "_positive" : "_negative");
                         });

// The same Options object is reused, so the compression type is the sole difference between the
// two stores. Frame ids run from 1 to o.frames inclusive.
TEST(SynthFrameStoreCompression, Type1AndType2OfOneSeedHoldTheSamePeaks) {
  Options o;
  o.seed = 77;
  o.compressionType = 1;
  fixtures::Written one(o);
  o.compressionType = 2;
  fixtures::Written two(o);
  for (long long id = 1; id <= o.frames; ++id) {
    const auto a = one.frame(id);
    const auto b = two.frame(id);
    EXPECT_EQ(a.peaks, b.peaks) << "frame " << id;
    EXPECT_EQ(a.scanStart, b.scanStart) << "frame " << id;
  }
}

}  // namespace
