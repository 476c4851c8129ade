// The whole content of a file written the way a 4D run writes it (the MS1 result in chunks by one
// writer, then the MS/MS peak lists by a second writer on the same file), reduced to one digest:
// every row of every table in row-id order with each value's type and exact bytes, and the
// schema text. The expected digest is what the writer stored with one statement per row; a
// change of how the rows are written (statements, batching, pragmas) must leave it as it is.
#include "feature_file_fixture.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

namespace feature_file_test {
namespace {

/// Deterministic numbers without the standard distributions (their results differ by library).
class Numbers {
public:
  explicit Numbers(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  /// In [lower, upper).
  double real(double lower, double upper) {
    return lower + (upper - lower) * static_cast<double>(next() >> 11) / 9007199254740992.0;
  }
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }

private:
  std::uint64_t state_;
};

class Digest {
public:
  void add(void const* data, std::size_t size) {
    auto const* bytes = static_cast<unsigned char const*>(data);
    for (std::size_t i = 0; i < size; ++i) value_ = (value_ ^ bytes[i]) * 0x100000001b3ull;
  }
  void add(std::string const& text) {
    add(text.data(), text.size());
    add("\0", 1);
  }
  std::uint64_t value() const { return value_; }

private:
  std::uint64_t value_ = 0xcbf29ce484222325ull;
};

/// Schema text, then every table's rows in row-id order (the view and the indexes by their text).
std::uint64_t contentDigest(std::string const& path, std::string& tablesSeen) {
  Inspector file(path);
  Digest digest;
  std::vector<std::string> tables;
  for (auto const& row : file.rows("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name")) {
    for (auto const& field : row) digest.add(field);
    if (row[0] == "table") tables.push_back(row[1]);
  }
  for (auto const& table : tables) {
    tablesSeen += table + " ";
    CppSQLite3Query query = file.db.execQuery(("SELECT * FROM " + table + " ORDER BY rowid").c_str());
    for (; !query.eof(); query.nextRow()) {
      for (int i = 0; i < query.numFields(); ++i) {
        int const type = query.fieldDataType(i);
        digest.add(&type, sizeof type);
        if (type == SQLITE_FLOAT) {
          double const v = query.getFloatField(i);
          digest.add(&v, sizeof v);
        } else if (type == SQLITE_INTEGER) {
          long long const v = query.getInt64Field(i);
          digest.add(&v, sizeof v);
        } else if (type != SQLITE_NULL) {
          digest.add(query.getStringField(i));
        }
      }
    }
  }
  return digest.value();
}

/// A result of a few thousand rows: clusters in two chunks (one cluster with NaN m/z, skipped
/// with its feature), features of one to five member clusters, clusters of no feature,
/// precursors with frames, assignments and parameters.
void writeMs1Result(TimsFeatureWriter& writer, Numbers& numbers) {
  constexpr std::int64_t kClusters = 3000;
  std::vector<ClusterTable::row_type> rows;
  for (std::int64_t id = 0; id < kClusters; ++id) {
    double const mz = id == 1234 ? std::numeric_limits<double>::quiet_NaN() : numbers.real(300.0, 1500.0);
    double const rt = numbers.real(10.0, 3000.0);
    double const mobility = numbers.real(0.6, 1.4);
    rows.push_back({10 * id + 3, mz, {mz - 0.01, mz + 0.012}, rt, {rt - 3.0, rt + 4.0}, mobility,
                    {mobility - 0.01, mobility + 0.02}, numbers.real(100.0, 1e6),
                    static_cast<std::int64_t>(20 + numbers.below(300)), RawPeakTable()});
  }
  std::vector<ClusterTable::row_type> first(rows.begin(), rows.begin() + 1700);
  std::vector<ClusterTable::row_type> second(rows.begin() + 1700, rows.begin() + 2400);
  std::vector<ClusterTable::row_type> unassigned(rows.begin() + 2400, rows.end());
  writer.insertTimsClusters(clusters(first), false);

  auto makeFeatures = [&](std::int64_t firstId, std::size_t firstCluster, std::size_t lastCluster) {
    FeatureTable table;
    std::int64_t id = firstId;
    for (std::size_t c = firstCluster; c < lastCluster; ++id) {
      std::size_t const members = std::min<std::size_t>(1 + numbers.below(5), lastCluster - c);
      FeatureClusterMappingTable mapping;
      for (std::size_t m = 0; m < members; ++m)
        mapping.push_back({static_cast<std::int64_t>(10 * (c + m) + 3), numbers.real(1.0, 1e5), m == 0});
      double const mz = numbers.real(300.0, 1500.0);
      double const rt = numbers.real(10.0, 3000.0);
      table.push_back({id, mz, {mz - 0.02, mz + 2.0}, rt, {rt - 5.0, rt + 5.0}, numbers.real(0.6, 1.4), {0.7, 0.8},
                       numbers.real(1e3, 1e7), static_cast<std::int32_t>(1 + numbers.below(4)), std::move(mapping)});
      c += members;
    }
    return table;
  };
  FeatureTable const firstFeatures = makeFeatures(0, 0, 1700);
  writer.insertFeature(firstFeatures);
  writer.insertTimsClusters(clusters(second), false);
  FeatureTable const secondFeatures = makeFeatures(static_cast<std::int64_t>(firstFeatures.size()), 1700, 2400);
  writer.insertFeature(secondFeatures);
  writer.insertTimsClusters(clusters(unassigned), false);

  std::vector<PrecursorInfo> precursors;
  PrecursorFeatureAssignment assignment;
  std::size_t const featureCount = firstFeatures.size() + secondFeatures.size();
  for (unsigned long number = 1; number <= 400; ++number) {
    QuelfInfo quelf;
    quelf.parentFrameId = 2 * number;
    quelf.peakMobility = numbers.real(0.6, 1.4);
    quelf.mobilityWindowLower = quelf.peakMobility - 0.02;
    quelf.mobilityWindowUpper = quelf.peakMobility + 0.02;
    for (std::size_t f = 0; f < 1 + numbers.below(3); ++f) quelf.msmsFrameIds.push_back(2 * number + 1 + f);
    PrecursorInfo p = precursor(number, number % 7 == 0 ? std::nullopt : std::optional<QuelfInfo>(quelf));
    p.rt = numbers.real(10.0, 3000.0);
    p.monoisotopicMz = numbers.real(300.0, 1500.0);
    precursors.push_back(p);
    for (std::size_t f = 0; f < numbers.below(3); ++f) assignment[number].push_back(numbers.below(featureCount));
    std::sort(assignment[number].begin(), assignment[number].end());
    assignment[number].erase(std::unique(assignment[number].begin(), assignment[number].end()), assignment[number].end());
  }
  writer.insertPrecursorInformation(precursors);
  writer.insertPrecursorFeatureMapping(assignment);
  writer.insertProcessingParameters({{"a.key", "1"}, {"b.key", "text with 'quotes'"}}, true);
}

/// MS/MS peak lists as the result-file sink writes them: per precursor a list of peaks (ids
/// local to the list), charge states over them, and the link to the precursor.
void writeMsmsResult(TimsFeatureWriter& writer, Numbers& numbers) {
  for (std::uint64_t number = 1; number <= 400; ++number) {
    MsmsPeakTable peaks;
    std::size_t const peakCount = numbers.below(40);
    for (std::size_t p = 0; p < peakCount; ++p) peaks.push_back({p + 5, numbers.real(100.0, 2000.0), numbers.real(1.0, 1e4)});
    ChargeStateTable states;
    for (std::size_t s = 0; peakCount >= 3 && s < peakCount / 3; ++s) {
      std::vector<std::uint64_t> members{3 * s + 5, 3 * s + 6, 3 * s + 7};
      states.push_back({numbers.real(100.0, 2000.0), numbers.real(1.0, 1e4), static_cast<std::int32_t>(1 + s % 3),
                        s % 4 == 0 ? std::nullopt : std::optional<std::uint64_t>(3 * s + 5), std::move(members)});
    }
    writer.insertChargeStates(states, peaks, {number});
  }
}

TEST_F(FeatureFileTest, ContentOfAWholeRunsFileStaysAsTheRowByRowFormWroteIt) {
  for (bool scratch : {false, true}) {
    SCOPED_TRACE(scratch ? "scratch file" : "plain file");
    boost::filesystem::remove(path);
    Numbers numbers(41);
    {
      options.scratchFile = scratch;
      TimsFeatureWriter ms1 = open("/data/run.d");
      writeMs1Result(ms1, numbers);
      ms1.close();
    }
    {
      // The MS/MS writer of a run opens the scratch file that the MS1 writer closed as one too.
      options.scratchFile = scratch;
      TimsFeatureWriter msms = open("/data/run.d");
      writeMsmsResult(msms, numbers);
      msms.close();
    }
    std::string tables;
    EXPECT_EQ(contentDigest(path, tables), 0x19c0d7b2b593a25aull) << tables;
    EXPECT_EQ(tables,
              "Analysis DeisotopedChargeState DeisotopedChargeStateToMsmsPeak FeatureClusterMapping "
              "FeaturePrecursorMapping GlobalMetadata LcTimsMsCluster LcTimsMsFeature MsmsFrame MsmsPeak MsmsPeaklist "
              "MsmsPeaklistToPrecursor Precursor ProcessingParameter RawPeaks sqlite_sequence ");
    Inspector file(path);
    EXPECT_EQ(file.value("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(file.count("LcTimsMsCluster"), 2999);
    EXPECT_GT(file.count("DeisotopedChargeStateToMsmsPeak"), 1000);
  }
}

// The scratch form keeps its rollback journal in memory: a writer that failed amid its rows
// still rolls all of them back, and the file it leaves is whole, indexed and a WAL file.
TEST_F(FeatureFileTest, AScratchFileRollsBackAFailedWriterAndStillClosesAsAWalFile) {
  options.scratchFile = true;
  {
    TimsFeatureWriter writer = open("/data/run.d");
    Numbers numbers(7);
    std::vector<ClusterTable::row_type> rows;
    for (std::int64_t id = 0; id < 500; ++id) rows.push_back(cluster(id, numbers.real(300.0, 1500.0)));
    writer.insertTimsClusters(clusters(rows), false);
    // Cluster 9999 was never written: the mapping lookup fails amid the second feature.
    EXPECT_EQ(failure([&] {
                writer.insertFeature(features({feature(1, 500.0, 2, {{3, 10.0, true}}), feature(2, 501.0, 2, {{9999, 1.0, true}})}));
              }),
              "InvalidId: Invalid clusterId [9999] for analysis [/data/run.d]");
    EXPECT_TRUE(writer.failed());
    EXPECT_NE(failure([&] { writer.close(); }), "<none>");
  }
  Inspector file(path);
  EXPECT_EQ(file.value("PRAGMA integrity_check"), "ok");
  EXPECT_EQ(file.value("PRAGMA journal_mode"), "wal");
  EXPECT_EQ(file.count("LcTimsMsCluster"), 0);
  EXPECT_EQ(file.count("LcTimsMsFeature"), 0);
  EXPECT_EQ(file.count("FeatureClusterMapping"), 0);
  EXPECT_EQ(file.value("SELECT count(*) FROM sqlite_master WHERE type='index' AND name='cluster_mz_lower'"), "1");
}

// A second writer on a closed scratch file writes with the journal in memory as well: when it
// fails, only its own rows go back and the first writer's rows stay; with another connection on
// the file it keeps the WAL and its rows commit all the same. Either way the file ends whole, in
// WAL mode, with the content the first writer left plus what the second one committed.
TEST_F(FeatureFileTest, ASecondWriterOnAClosedScratchFileRollsBackOnlyItsOwnRowsAndLeavesAWalFile) {
  for (bool otherConnection : {false, true}) {
    for (bool fails : {false, true}) {
      SCOPED_TRACE(std::string(otherConnection ? "another connection open" : "alone") + (fails ? ", failing" : ""));
      boost::filesystem::remove(path);
      Numbers numbers(41);
      options.scratchFile = true;
      {
        TimsFeatureWriter ms1 = open("/data/run.d");
        writeMs1Result(ms1, numbers);
        ms1.close();
      }
      std::optional<Inspector> reader;
      if (otherConnection) {
        reader.emplace(path);
        EXPECT_EQ(reader->count("LcTimsMsCluster"), 2999);
      }
      {
        TimsFeatureWriter msms = open("/data/run.d");
        writeMsmsResult(msms, numbers);
        // Alone on the file, the writer left the WAL (SQLite removed it).
        EXPECT_EQ(boost::filesystem::exists(path + "-wal"), otherConnection);
        if (fails) {
          // Precursor 401 was never stored: the link of its peak list fails.
          EXPECT_NE(failure([&] { msms.insertChargeStates(ChargeStateTable(), MsmsPeakTable(), {401}); }), "<none>");
          EXPECT_NE(failure([&] { msms.close(); }), "<none>");
        } else {
          msms.close();
        }
      }
      reader.reset();
      Inspector file(path);
      EXPECT_EQ(file.value("PRAGMA integrity_check"), "ok");
      EXPECT_EQ(file.value("PRAGMA journal_mode"), "wal");
      EXPECT_EQ(file.count("LcTimsMsCluster"), 2999);
      EXPECT_EQ(file.count("Precursor"), 400);
      EXPECT_EQ(file.count("MsmsPeaklist"), fails ? 0 : 400);
      EXPECT_EQ(file.count("DeisotopedChargeStateToMsmsPeak") > 1000, !fails);
      if (!fails) {
        std::string tables;
        EXPECT_EQ(contentDigest(path, tables), 0x19c0d7b2b593a25aull) << tables;
      }
    }
  }
}

}  // namespace
}  // namespace feature_file_test
