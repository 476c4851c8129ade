// The clusters debug database: made exclusively in a fresh private folder, never touching what
// existed, read back with plain sqlite3 (a row per peak, commits past the 100000-row mark), and
// the failure of an unwritable folder.
#include "log_recorder.hpp"
#include "tims_clustering_test_support.hpp"

#include <clustering-testdata/frame_table_builder.hpp>
#include <qarn/test_support/temp_dir.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <sys/stat.h>

namespace qarn::algorithm::timsclustering {
namespace {

using clustering_test::Body;
using clustering_test::definition;
using clustering_test::ScopedLog;
using logging::Level;
using qarn::test_support::TempDir;
namespace fs = std::filesystem;

using Row = std::tuple<std::int64_t, double, double, double, double, std::int64_t, std::int64_t>;

/// Every row of Peaks in rowid order, read with the sqlite3 library itself.
std::vector<Row> readPeaks(std::string const& path) {
  // Opened read-only, so a wrong path raises the error below instead of creating an empty
  // database.
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    // SQLite can hand out a handle even when opening fails, and it has to be closed in that case
    // too; closing a null handle does nothing.
    sqlite3_close(db);
    throw std::runtime_error("cannot open " + path);
  }
  sqlite3_stmt* statement = nullptr;
  std::vector<Row> rows;
  // Rowid order makes the result a sequence that can be compared with the order of writing. The
  // selected columns match the fields of Row one by one, so the two must change together.
  if (sqlite3_prepare_v2(db, "SELECT ClusterId, Rt, K0, Mz, Intensity, PeakId, ParentId FROM Peaks ORDER BY rowid",
                         -1, &statement, nullptr) == SQLITE_OK) {
    while (sqlite3_step(statement) == SQLITE_ROW)
      rows.emplace_back(sqlite3_column_int64(statement, 0), sqlite3_column_double(statement, 1),
                        sqlite3_column_double(statement, 2), sqlite3_column_double(statement, 3),
                        sqlite3_column_double(statement, 4), sqlite3_column_int64(statement, 5),
                        sqlite3_column_int64(statement, 6));
  }
  // The statement must be finalized before the connection closes, as sqlite3_close refuses while
  // one is still pending. Finalizing null does nothing.
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return rows;
}

unsigned modeOf(std::string const& path) {
  // Zeroed first, so a path that cannot be read yields mode 0, which equals neither of the modes
  // expected below.
  struct stat info {};
  ::stat(path.c_str(), &info);
  // The mask drops the file type bits and keeps the permissions, so folders and files can be
  // compared with plain octal values.
  return info.st_mode & 0777u;
}

TEST(ClustersDebugFile, ARunWritesEveryPeakIntoAFreshPrivateFile) {
  TempDir dir;
  // Placed in the base folder with the same ending as the database's name, so a run that reused or
  // replaced existing files would show.
  qarn::test_support::writeFile(dir.file("keep-clusters.sqlite"), "not touched");
  // Two ions; segmentation gives the clusters parents, which the file does not show.
  qarn::testdata::FrameTableBuilder builder;
  for (int f = 0; f < 6; ++f)
    builder.frame().scan(1.0f).peak(400.0, 10.0f + f).peak(400.02, 20.0f).scan(0.9f).peak(400.001, 5.0f);
  qarn::testdata::FrameTable const table = builder.build();
  auto params = definition(3);
  params->setParameterValue("writeClusters", true);
  params->setParameterValue("dbscanSegmentation", true);
  Body body;
  body.setDebugFileFolder(dir.path().string());
  body.setParameters(*params);
  ScopedLog log(body.logger(), Level::INFO);
  TimsClusteringResultType out;
  body.processMain(table, nullptr, out);
  ASSERT_EQ(out.size(), 2u);

  std::string const path = body.debugFile();
  fs::path const folder = fs::path(path).parent_path();
  fs::path const base(dir.path().string());
  EXPECT_EQ(folder.parent_path(), base);
  EXPECT_THAT(path, ::testing::EndsWith("-clusters.sqlite"));
  // Access is for the owner alone, on the folder as well as on the file.
  EXPECT_EQ(modeOf(folder.string()), 0700u);
  EXPECT_EQ(modeOf(path), 0600u);
  // A single entry means that no journal or other helper file is left beside the database after
  // the run.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  EXPECT_EQ(qarn::test_support::readFile(dir.file("keep-clusters.sqlite")), "not touched");
  EXPECT_THAT(log.messages(), ::testing::Contains("INFO Storing 2 clusters in " + path));
  // The INFO line of the file comes before the summary.
  auto const messages = log.messages();
  // Both searches go through the one local copy of the messages, as iterators can only be compared
  // within the same vector.
  auto const storing = std::find(messages.begin(), messages.end(), "INFO Storing 2 clusters in " + path);
  auto const done = std::find(messages.begin(), messages.end(), "INFO Tims clustering done.");
  EXPECT_LT(storing, done);

  std::vector<Row> expected;
  // Counts on across clusters: the first peak of the second cluster continues where the first
  // cluster ended.
  std::int64_t peakId = 0;
  for (std::size_t r = 0; r < out.size(); ++r) {
    // The table does hold a parent here, so the -1 expected in the last field below is what the
    // file writes by itself and not a value copied from the row.
    EXPECT_NE(out.getColumn<tags::QualityFactor>()[r], -1);
    auto const& list = out.getColumn<tags::Peaklist>()[r];
    for (std::size_t k = 0; k < list.size(); ++k)
      expected.emplace_back(out.getColumn<tags::ID>()[r], list.getColumn<tags::RT>()[k],
                            list.getColumn<tags::Mobility>()[k], list.getColumn<tags::MZ>()[k],
                            list.getColumn<tags::Intensity>()[k], peakId++, -1);
  }
  // Exact comparison works because float values widen to double without loss and SQLite stores a
  // REAL as an 8-byte double.
  EXPECT_EQ(readPeaks(path), expected);
  // Six frames of three peaks give 18, so no peak was left out of the clusters and the list above
  // is not trivially short.
  EXPECT_EQ(expected.size(), 18u);

  // A second run makes another folder and file; the first stays.
  body.processMain(table, nullptr, out);
  EXPECT_NE(body.debugFile(), path);
  EXPECT_EQ(readPeaks(path).size(), 18u);
  // The three entries are the untouched file and one folder for each run.
  EXPECT_EQ(std::distance(fs::directory_iterator(base), fs::directory_iterator()), 3);
}

TEST(ClustersDebugFile, RowsPastTheCommitMarksAndAnEmptyTable) {
  TempDir dir;
  Body body;
  body.setDebugFileFolder(dir.path().string());
  body.setParameters(*definition());
  // 250,000 peaks in three clusters: commits after rows 100,000 and 200,000 and at the end.
  std::vector<std::int64_t> ids = {7, 8, 9};
  std::vector<ClusterPeakType> lists;
  // The sizes keep the commit marks away from cluster borders: row 100,000 falls inside the second
  // cluster (90,000 to 179,999) and row 200,000 inside the third.
  for (std::size_t n : {90000u, 90000u, 70000u}) {
    std::vector<double> mz(n);
    std::vector<float> mobility(n, 1.0f), rt(n), intensity(n, 5.0f);
    for (std::size_t k = 0; k < n; ++k) {
      // The m/z grows with k, so a row read back can be traced to its place in the cluster.
      mz[k] = 300.0 + static_cast<double>(k) * 1e-3;
      rt[k] = static_cast<float>(k % 100);
    }
    // The order here is m/z, mobility, RT, intensity, unlike the file's RT, K0, Mz, Intensity. The
    // last three are all float vectors, so swapping them would still compile.
    lists.emplace_back(std::move(mz), std::move(mobility), std::move(rt), std::move(intensity));
  }
  // The second cluster names 7 as its parent, yet its rows must also read -1.
  TimsClusteringResultType out(std::move(ids), {-1, 7, -1}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3},
                               std::move(lists));
  std::string const path = body.writeClustersFile(out);
  std::vector<Row> const rows = readPeaks(path);
  // Fatal, because rows as far as 180,000 are indexed below.
  ASSERT_EQ(rows.size(), 250000u);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Ids equal to the row position show that nothing was lost, doubled or reordered at a commit.
    // The fatal form stops at the first mismatch instead of reporting up to 250,000 of them.
    ASSERT_EQ(std::get<5>(rows[i]), static_cast<std::int64_t>(i));
    ASSERT_EQ(std::get<6>(rows[i]), -1);
  }
  EXPECT_EQ(std::get<0>(rows[89999]), 7);
  EXPECT_EQ(std::get<0>(rows[90000]), 8);
  EXPECT_EQ(std::get<0>(rows[180000]), 9);
  // Counting from 0, this is the first row after the first commit. It is peak 100,000 - 90,000 =
  // 10,000 of the second cluster, and the same arithmetic as in the loop allows an exact
  // comparison.
  EXPECT_EQ(std::get<3>(rows[100000]), 300.0 + 10000 * 1e-3);

  // Recording starts only now, so the line of the large file is not in the list checked below.
  ScopedLog log(body.logger(), Level::INFO);
  // A table without rows still produces a database and its log line.
  std::string const empty = body.writeClustersFile(TimsClusteringResultType());
  EXPECT_TRUE(readPeaks(empty).empty());
  EXPECT_THAT(log.messages(), ::testing::ElementsAre("INFO Storing 0 clusters in " + empty));
}

TEST(ClustersDebugFile, AnUnwritableFolderFailsTheRunWithoutSummary) {
  TempDir dir;
  std::string const notAFolder = dir.file("plain-file");
  qarn::test_support::writeFile(notAFolder, "x");
  // Two ways to fail: the base is a plain file, or its parent folder does not exist, which shows
  // that missing levels are not created.
  for (std::string const& folder : {notAFolder, dir.file("missing/deeper")}) {
    Body body;
    body.setDebugFileFolder(folder);
    auto params = definition(1);
    params->setParameterValue("writeClusters", true);
    body.setParameters(*params);
    ScopedLog log(body.logger(), Level::INFO);
    // The database writer reports through its own logger, so its error is counted apart from the
    // run's INFO lines.
    ScopedLog io(StreamPeaksSQlite::logger(), Level::ERROR);
    TimsClusteringResultType out;
    // Caught by hand because the message has to name the folder of this round; a run that does not
    // throw reaches the ADD_FAILURE.
    try {
      body.processMain(qarn::testdata::FrameTableBuilder().frame().scan(1.0f).peak(500.0, 10.0f).build(), nullptr,
                       out);
      ADD_FAILURE() << "wrote below " << folder;
    } catch (std::runtime_error const& e) {
      EXPECT_THAT(e.what(), ::testing::StartsWith("StreamSQlite::Init() : cannot create a private folder in " + folder));
    }
    EXPECT_TRUE(log.messagesWith("Tims clustering done.").empty());
    // The folder fails before the "Storing" line is logged, so that line never announces a file
    // that was not made.
    EXPECT_TRUE(log.messagesWith("Storing").empty());
    EXPECT_EQ(io.messages().size(), 1u);
  }
  EXPECT_EQ(qarn::test_support::readFile(notAFolder), "x");
}

}  // namespace
}  // namespace qarn::algorithm::timsclustering
