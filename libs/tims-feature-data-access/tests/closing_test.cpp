#include "feature_file_fixture.hpp"

#include <boost/filesystem/operations.hpp>

#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace feature_file_test {
namespace {

long long ownIndexCount(Inspector& file) {
  return std::stoll(file.value("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"));
}

class ClosingTest : public FeatureFileTest {
protected:
  /// A first writer's committed rows: clusters 40 and 41.
  void writeBaseRows() {
    TimsFeatureWriter writer = open();
    writer.insertTimsClusters(clusters({cluster(40, 500.0), cluster(41, 500.5)}), false);
    writer.close();
  }
  /// `n` clusters whose values follow no order and repeat (then the index orders them by row id);
  /// with `fixedMobility` all of them have the mobility 0.05 in [0, 0.1].
  static ClusterTable unorderedClusters(std::int64_t n, bool fixedMobility = false) {
    ClusterTable many;
    std::uint32_t state = 12345;
    auto next = [&state] {
      state = state * 1664525u + 1013904223u;
      return static_cast<double>(state >> 20) * 0.125;
    };
    for (std::int64_t id = 0; id < n; ++id) {
      double const mz = next();
      double const rt = next();
      double const mobility = next();
      ClosedInterval<double> const mobilityBounds =
          fixedMobility ? ClosedInterval<double>{0.0, 0.1} : ClosedInterval<double>{mobility, mobility + next()};
      many.push_back({id, mz, {mz, mz + next()}, rt, {rt, rt + next()}, fixedMobility ? 0.05 : mobility, mobilityBounds,
                      next(), 7, RawPeakTable()});
    }
    return many;
  }
  /// The file is sound and one of its indexes holds every cluster in the order of its column,
  /// then of the row id.
  static void expectSortedIndex(std::string const& file, std::size_t clusters) {
    Inspector inspector(file);
    EXPECT_EQ(inspector.value("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(ownIndexCount(inspector), 8);
    Rows const ordered =
        inspector.rows("SELECT RT_upper, Id FROM LcTimsMsCluster INDEXED BY cluster_rt_upper WHERE RT_upper > -1");
    ASSERT_EQ(ordered.size(), clusters);
    for (std::size_t k = 1; k < ordered.size(); ++k) {
      double const a = std::stod(ordered[k - 1][0]);
      double const b = std::stod(ordered[k][0]);
      ASSERT_TRUE(a < b || (a == b && std::stoll(ordered[k - 1][1]) < std::stoll(ordered[k][1]))) << "at " << k;
    }
  }
  std::string clusterIds() {
    std::string ids;
    for (auto const& row : Inspector(path).rows("SELECT ClusterId FROM LcTimsMsCluster ORDER BY Id")) ids += row[0] + " ";
    return ids;
  }
};

TEST_F(ClosingTest, CloseCommitsOnceAndEndsTheWriter) {
  TimsFeatureWriter writer = open();
  writer.insertTimsClusters(clusters({cluster(40, 500.0)}), false);
  EXPECT_EQ(clusterIds(), "");  // not visible before the commit
  writer.close();
  EXPECT_EQ(clusterIds(), "40 ");
  EXPECT_FALSE(writer.isOpen());
  writer.close();  // nothing more happens
  EXPECT_EQ(failure([&] { writer.insertTimsClusters(clusters({cluster(41, 1.0)}), false); }),
            "logic: TimsFeatureWriter::insertTimsClusters: the writer is closed");
  EXPECT_EQ(failure([&] { writer.changeAnalysis("/data/b.d"); }),
            "logic: TimsFeatureWriter::changeAnalysis: the writer is closed");
  EXPECT_EQ(clusterIds(), "40 ");
}

TEST_F(ClosingTest, AfterAFailedInsertCloseRollsBackEverythingKeepsTheIndexesAndThrows) {
  TimsFeatureWriter writer = open();
  writer.insertTimsClusters(clusters({cluster(40, 500.0)}), false);
  EXPECT_EQ(failure([&] { writer.insertFeature(features({feature(70, 500.0, 1, {{99, 1.0, true}})})); }),
            "InvalidId: Invalid clusterId [99] for analysis [/data/run.d]");
  // The writer goes on accepting inserts, which share the fate of the failed one.
  writer.insertTimsClusters(clusters({cluster(41, 500.5)}), false);
  writer.insertProcessingParameters({{"key", "value"}}, true);
  EXPECT_TRUE(writer.failed());

  EXPECT_EQ(failure([&] { writer.close(); }),
            "runtime: Tims feature file '" + path +
                "': every row of this writer was rolled back because an insert failed: Invalid clusterId [99] for "
                "analysis [/data/run.d]");
  EXPECT_FALSE(writer.isOpen());
  Inspector file(path);
  EXPECT_EQ(file.value("SELECT (SELECT count(*) FROM LcTimsMsCluster) + (SELECT count(*) FROM LcTimsMsFeature) + "
                       "(SELECT count(*) FROM ProcessingParameter)"),
            "0");
  EXPECT_EQ(file.count("Analysis"), 1);  // committed when the writer was opened
  EXPECT_EQ(ownIndexCount(file), 8);
  EXPECT_EQ(file.value("PRAGMA integrity_check"), "ok");
}

TEST_F(ClosingTest, DestroyedWithoutCloseRollsBackKeepsEarlierRowsAndNeverThrows) {
  {
    // A first writer on the new file, abandoned: its rows go, the indexes come.
    TimsFeatureWriter writer = open();
    writer.insertTimsClusters(clusters({cluster(30, 400.0)}), false);
  }
  {
    Inspector file(path);
    EXPECT_EQ(file.count("LcTimsMsCluster"), 0);
    EXPECT_EQ(ownIndexCount(file), 8);
  }
  writeBaseRows();
  // Unwinding from an exception destroys a writer that did not fail.
  EXPECT_EQ(failure([&] {
              TimsFeatureWriter writer = open();
              writer.insertTimsClusters(clusters({cluster(42, 600.0)}), false);
              throw std::runtime_error("run abandoned");
            }),
            "runtime: run abandoned");
  EXPECT_EQ(clusterIds(), "40 41 ");
  EXPECT_EQ(log->messages(Level::WARN),
            (std::vector<std::string>(2, "Tims feature file '" + path +
                                             "' was not closed: rolling back the rows of this writer")));
  EXPECT_TRUE(log->messages(Level::ERROR).empty());
}

TEST_F(ClosingTest, FailedIndexBuildIsReportedByCloseAfterTheCommit) {
  writeBaseRows();
  {
    // A table holds the name of one index, so it cannot be created.
    Inspector file(path);
    file.db.execDML("DROP INDEX cluster_rt_upper; CREATE TABLE cluster_rt_upper (x);");
  }
  TimsFeatureWriter writer = open();
  writer.insertTimsClusters(clusters({cluster(42, 600.0)}), false);
  EXPECT_EQ(failure([&] { writer.close(); }),
            "runtime: Tims feature file '" + path +
                "': creating the indexes failed: SQLITE_ERROR[1]: there is already a table named cluster_rt_upper");
  EXPECT_EQ(clusterIds(), "40 41 42 ");
}

TEST_F(ClosingTest, IndexRowsSortedInRunsOnHelperThreadsGiveTheFileOfOneSortInMemory) {
  // Enough clusters for several sorted runs of the smallest size.
  ClusterTable const many = unorderedClusters(80000);
  auto write = [&](std::string const& file, int threads) {
    options.indexSortThreads = threads;
    options.indexSortThreadsFromRows = 0;
    options.indexSortRunKiB = 1024;
    // SQLite's smallest run is 250 pages: with 4 KiB pages these rows fill several.
    options.newFilePageSize = 4096;
    TimsFeatureWriter writer(file, "/data/run.d", options);
    writer.insertTimsClusters(many, false);
    writer.close();
  };
  std::string const inMemory = dir.file("in-memory.features");
  write(inMemory, 0);
  write(path, 3);
  EXPECT_TRUE(log->messages(Level::WARN).empty());
  EXPECT_TRUE(qarn::test_support::readFile(path) == qarn::test_support::readFile(inMemory));
  expectSortedIndex(path, many.size());
}

// The cluster mobility indexes, kept while the rows go in, hold what the build at close puts in
// them, for fixed bounds (what the option is for) and for varying ones; only their places in the
// schema table differ. Without the option the new file has no index before it closes.
TEST_F(ClosingTest, MobilityIndexesKeptWhileRowsGoInHoldTheEntriesOfTheBuildAtClose) {
  struct Case {
    char const* name;
    ClusterTable rows;
  };
  std::vector<Case> const cases{{"fixed mobility bounds", unorderedClusters(30000, true)},
                                {"varying mobility bounds", unorderedClusters(30000)}};
  auto content = [](std::string const& file) {
    Inspector inspector(file);
    EXPECT_EQ(inspector.value("PRAGMA integrity_check"), "ok");
    Rows all = inspector.rows("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name");
    for (char const* sql : {"SELECT * FROM LcTimsMsCluster ORDER BY Id",
                            "SELECT Mobility_lower, Id FROM LcTimsMsCluster INDEXED BY cluster_mobility_lower "
                            "WHERE Mobility_lower > -1",
                            "SELECT Mobility_upper, Id FROM LcTimsMsCluster INDEXED BY cluster_mobility_upper "
                            "WHERE Mobility_upper > -1"}) {
      Rows const rows = inspector.rows(sql);
      all.insert(all.end(), rows.begin(), rows.end());
    }
    return all;
  };
  for (Case const& c : cases) {
    std::string const kept = dir.file(std::string("kept-") + std::to_string(&c - cases.data()) + ".features");
    std::string const built = dir.file(std::string("built-") + std::to_string(&c - cases.data()) + ".features");
    for (bool const fixed : {true, false}) {
      options.fixedClusterMobility = fixed;
      TimsFeatureWriter writer(fixed ? kept : built, "/data/run.d", options);
      {
        Inspector created(fixed ? kept : built);
        EXPECT_EQ(ownIndexCount(created), fixed ? 2 : 0) << c.name;
      }
      writer.insertTimsClusters(c.rows, false);
      writer.close();
    }
    Inspector keptFile(kept);
    EXPECT_EQ(ownIndexCount(keptFile), 8) << c.name;
    EXPECT_EQ(content(kept), content(built)) << c.name;
  }
}

/// While it lives, the default VFS is SQLite's own except that temporary files (the sorted runs
/// of an index build among them) cannot be opened.
class NoTemporaryFiles {
public:
  NoTemporaryFiles() : base_(sqlite3_vfs_find(nullptr)), vfs_(*base_) {
    vfs_.zName = "no-temporary-files";
    vfs_.pAppData = base_;
    vfs_.xOpen = &open;
    sqlite3_vfs_register(&vfs_, 1);
  }
  ~NoTemporaryFiles() {
    sqlite3_vfs_unregister(&vfs_);
    sqlite3_vfs_register(base_, 1);
  }
  NoTemporaryFiles(NoTemporaryFiles const&) = delete;
  NoTemporaryFiles& operator=(NoTemporaryFiles const&) = delete;

private:
  static int open(sqlite3_vfs* vfs, char const* name, sqlite3_file* file, int flags, int* outFlags) {
    if ((flags & SQLITE_OPEN_TEMP_JOURNAL) != 0) return SQLITE_CANTOPEN;
    auto* const base = static_cast<sqlite3_vfs*>(vfs->pAppData);
    return base->xOpen(base, name, file, flags, outFlags);
  }

  sqlite3_vfs* base_;
  sqlite3_vfs vfs_;
};

TEST_F(ClosingTest, IndexBuildWhoseSortedRunsCannotBeStoredSortsInMemoryWithAWarning) {
  ClusterTable const many = unorderedClusters(80000);
  options.indexSortThreads = 3;
  options.indexSortThreadsFromRows = 0;
  options.indexSortRunKiB = 1024;
  // Several runs of the smallest size (250 pages of 4 KiB), so that they go to temporary files.
  options.newFilePageSize = 4096;
  {
    NoTemporaryFiles const noFiles;
    TimsFeatureWriter writer = open();
    writer.insertTimsClusters(many, false);
    writer.close();
  }
  auto const warnings = log->messages(Level::WARN);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].rfind("Tims feature file " + path +
                                  ": sorting the index rows on helper threads failed, sorting them in memory: ",
                              0),
            0u)
      << warnings[0];
  expectSortedIndex(path, many.size());
}

TEST_F(ClosingTest, FailedCommitIsReportedByCloseAndLeavesNoRows) {
  writeBaseRows();
  {
    // In rollback-journal mode a reader's shared lock keeps a commit from finishing.
    Inspector file(path);
    EXPECT_EQ(file.value("PRAGMA journal_mode=DELETE"), "delete");
  }
  options.busyTimeoutMs = 50;
  TimsFeatureWriter writer = open();
  writer.insertTimsClusters(clusters({cluster(42, 600.0)}), false);
  {
    Inspector reader(path);
    reader.db.execDML("BEGIN");
    EXPECT_EQ(reader.count("LcTimsMsCluster"), 2);
    EXPECT_EQ(failure([&] { writer.close(); }),
              "runtime: Tims feature file '" + path + "': commit failed: SQLITE_BUSY[5]: database is locked");
    reader.db.execDML("COMMIT");
  }
  EXPECT_EQ(clusterIds(), "40 41 ");
  EXPECT_EQ(Inspector(path).value("PRAGMA integrity_check"), "ok");
}

TEST_F(ClosingTest, SecondWriterWaitsItsBusyTimeoutAndFailsWithoutHarm) {
  struct Case {
    char const* label;
    char const* analysis;  // the same as the first writer's: it fails at its transaction, else at the new row
  } const cases[] = {{"same analysis", "/data/run.d"}, {"new analysis", "/data/other.d"}};
  for (auto const& c : cases) {
    SCOPED_TRACE(c.label);
    boost::filesystem::remove(path);
    TimsFeatureWriter first = open();
    first.insertTimsClusters(clusters({cluster(40, 500.0)}), false);

    TimsFeatureWriterOptions shortWait = options;
    shortWait.busyTimeoutMs = 200;
    auto const start = std::chrono::steady_clock::now();
    EXPECT_EQ(failure([&] { TimsFeatureWriter second(path, c.analysis, shortWait); }),
              "sqlite: SQLITE_BUSY[5]: database is locked");
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(190));

    first.insertTimsClusters(clusters({cluster(41, 500.5)}), false);
    first.close();
    Inspector file(path);
    EXPECT_EQ(clusterIds(), "40 41 ");
    EXPECT_EQ(file.rows("SELECT AnalysisIdentifier FROM Analysis"), (Rows{{"/data/run.d"}}));
    EXPECT_EQ(file.value("PRAGMA integrity_check"), "ok");
  }
}

TEST_F(ClosingTest, ChildKilledInsideItsTransactionLeavesAnIntactFileWithoutItsRows) {
  writeBaseRows();
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t const child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Enough rows that the transaction spills into the write-ahead log before the kill, with
    // SQLite's own default page cache.
    ::close(ready[0]);
    options.pageCacheKiB = 2000;
    try {
      TimsFeatureWriter writer = open();
      ClusterTable many;
      for (std::int64_t id = 100; id < 20100; ++id) {
        many.push_back(cluster(id, 300.0 + static_cast<double>(id) * 0.01,
                               rawPeaks({1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0})));
      }
      writer.insertTimsClusters(many, true);
      char const done = 'x';
      if (write(ready[1], &done, 1) != 1) _exit(3);
      for (;;) pause();
    } catch (...) {
      _exit(2);
    }
  }
  ::close(ready[1]);
  char done = 0;
  ssize_t const got = read(ready[0], &done, 1);
  ::close(ready[0]);
  bool const reachedTheLog = boost::filesystem::file_size(path + "-wal") > 1000000;
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_EQ(got, 1) << "the child did not finish its inserts";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_TRUE(reachedTheLog);

  Inspector file(path);
  EXPECT_EQ(file.value("PRAGMA integrity_check"), "ok");
  EXPECT_EQ(clusterIds(), "40 41 ");
  EXPECT_EQ(file.count("RawPeaks"), 0);
  // The lock went with the child: the file takes a new writer at once.
  options.busyTimeoutMs = 0;
  TimsFeatureWriter next = open();
  next.insertTimsClusters(clusters({cluster(42, 600.0)}), false);
  next.close();
  EXPECT_EQ(clusterIds(), "40 41 42 ");
}

}  // namespace
}  // namespace feature_file_test
