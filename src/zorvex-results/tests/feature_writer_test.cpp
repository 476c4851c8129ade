// The ".features" writer node on small hand-built deisotoping results, into real files.
#include <zorvex/feature_writer.hpp>
#include <zorvex/mini_features_converter.hpp>

#include "deisotoping_result_fixture.hpp"
#include "feature_writer_test_support.hpp"

#include <mavo/datatypes/dummy_meta_data.hpp>
#include <qarn/test_support/log_capture.hpp>
#include <qarn/test_support/temp_dir.hpp>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace zorvex_test;
using qarn::test_support::TempDir;
using Body = qarn::zvx::FeatureWriter<cd::TimsInputClusterTable>;
using qarn::algorithm::PrecursorInfo;
using Rows = std::vector<std::vector<double>>;

// Passed to linesOf so that assertions see the writer node's own lines. The SQLite handler logs
// under a different name, which the test of the skipped precursor spells out itself.
char const* const kLogger = "qarn.zvx.FeatureWriter";

qarn::io::mavo::MsInputInfo infoIn(TempDir const& dir) {
  qarn::io::mavo::MsInputInfo info;
  info.fileName = dir.file("analysis.tdf");
  info.analysisName = "run7.d";
  return info;
}

// Sets finite values for RT and isolation m/z because a NaN there makes the writer skip the
// precursor.
std::vector<PrecursorInfo> precursors(std::initializer_list<unsigned long> numbers) {
  std::vector<PrecursorInfo> list;
  for (unsigned long n : numbers) {
    PrecursorInfo p;
    p.number = n;
    p.rt = 60.0;
    p.isolationMz = 500.0;
    list.push_back(p);
  }
  return list;
}

/// The names of the files in `dir`.
std::set<std::string> filesIn(TempDir const& dir) {
  // A set makes the comparison independent of directory order. Comparing the full set also exposes
  // leftover temporary files and "-wal" or "-shm" companions.
  std::set<std::string> names;
  for (auto const& entry : boost::filesystem::directory_iterator(dir.path())) names.insert(entry.path().filename().string());
  return names;
}

/// Writes one result and, unless `complete` is false, completes it as a complete run would
/// (commit: the file takes its output name).
std::string consumeLogged(Body& body, qarn::io::mavo::MsInputInfo const& info, TimsMap const& map,
                          std::vector<PrecursorInfo> const& list, bool complete = true) {
  qarn::mavo::DummyMetaData meta;
  return qarn::test_support::capturedLog([&] {
    body.consume(info, map, list, meta);
    // Runs inside the capture, so messages from the commit belong to the returned log. When
    // consume throws, this line is not reached and the exception passes on to the test.
    if (complete) body.commit();
  });
}

/// The message of the std::runtime_error that `f` throws, or "<no error>".
template <class F>
std::string runtimeErrorOf(F&& f) {
  // Exceptions of other types are not caught, so they fail the calling test instead of being
  // mistaken for "<no error>".
  try {
    f();
  } catch (std::runtime_error const& e) {
    return e.what();
  }
  return "<no error>";
}

// Expected values must take the same float-to-double step as the stored ones: 0.81f becomes about
// 0.8100000024, which does not equal the double literal 0.81 in an exact comparison.
double widened(float f) { return static_cast<double>(f); }

TEST(FeatureWriter, WritesClustersFeaturesMappingPrecursorsAndParametersOfOneResult) {
  TempDir dir("zorvex-writer");
  // The keys are given in reverse order on purpose; the parameter check further down expects a.key
  // under Id 1 and b.key under Id 2.
  Body body = makeWriterBody<Body>(true, true, {{"b.key", "2"}, {"a.key", "\"x\""}});
  RecordingCallback callback;
  body.callback = &callback;
  TimsMap const map = makeSmallResult(true);
  std::string const log = consumeLogged(body, infoIn(dir), map, precursors({7, 9}));
  EXPECT_TRUE(callback.events.empty());

  std::string const file = dir.file("run7.d.features");
  // Also shows that the database was closed properly before the move, since no "-wal" or "-shm"
  // file remains.
  EXPECT_EQ(filesIn(dir), std::set<std::string>{"run7.d.features"});  // no temporary file, no log files

  // The shared component 1 is written once, in the first feature's chunk; 3 and 4 belong to no
  // feature and follow in the unassigned pass.
  Rows const clusters = queryNumbers(file,
                                     "SELECT ClusterId, MZ, MZ_lower, MZ_upper, RT, RT_lower, RT_upper, Mobility, "
                                     "Mobility_lower, Mobility_upper, Intensity, RawPeakCount FROM LcTimsMsCluster ORDER BY Id");
  // ASSERT rather than EXPECT, because the lines below index the rows and must not run on a
  // shorter result.
  ASSERT_EQ(clusters.size(), 5u);
  // Rows are read in insertion order. Feature 0 brings clusters 0 and 1, feature 1 adds just 2,
  // and the unassigned pass appends 3 and 4, so the sequence 0 to 4 proves both the order and the
  // single write of cluster 1.
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(clusters[i][0], static_cast<double>(i));
  // Repeats the fixture's float arithmetic step by step, so the rounding agrees to the last bit.
  // Writing 0.83f could differ.
  float const mob3 = 0.8f + 3.0f / 100.0f;
  // Component 3 by the fixture's rules: m/z 500 + 3, RT 60 + 3 with 2 either side, intensity 1000
  // * 4, and 3 + 1 raw peaks.
  EXPECT_EQ(clusters[3], (std::vector<double>{3.0, 503.0, 503.0 - 0.01, 503.0 + 0.01, 63.0, 61.0, 65.0, widened(mob3),
                                              widened(mob3 - 0.02f), widened(mob3 + 0.02f), 4000.0, 4.0}));

  Rows const features = queryNumbers(file,
                                     "SELECT FeatureId, MZ, RT, RT_lower, RT_upper, Mobility, Mobility_lower, "
                                     "Mobility_upper, Intensity, Charge, ClusterCount FROM LcTimsMsFeature ORDER BY Id");
  ASSERT_EQ(features.size(), 2u);
  // Feature 0: mobility and its interval widened, the area as intensity.
  EXPECT_EQ(features[0], (std::vector<double>{0.0, 500.0, 61.5, 58.0, 65.0, widened(0.81f), widened(0.79f), widened(0.83f),
                                              5000.0, 2.0, 2.0}));
  // Feature 1 has no mobility: 0.05 in [0, 0.1f widened]; no area: the peak intensity.
  EXPECT_EQ(features[1], (std::vector<double>{1.0, 501.0, 61.5, 58.0, 65.0, 0.05, 0.0, 0.10000000149011612, 2000.0, 3.0,
                                              2.0}));

  // The joins translate the database's own row Ids into the feature and cluster numbers. Isotope
  // intensities restart at 100 in each feature and halve per member, so cluster 1 has 50 in
  // feature 0 and 100 in feature 1. Feature 1 names no monoisotopic member, hence its two zeros.
  EXPECT_EQ(queryNumbers(file,
                         "SELECT f.FeatureId, c.ClusterId, m.Monoisotopic, m.Intensity FROM FeatureClusterMapping m "
                         "JOIN LcTimsMsFeature f ON f.Id = m.FeatureId JOIN LcTimsMsCluster c ON c.Id = m.ClusterId "
                         "ORDER BY f.FeatureId, c.ClusterId"),
            (Rows{{0, 0, 1, 100}, {0, 1, 0, 50}, {1, 1, 0, 100}, {1, 2, 0, 50}}));
  // The fixture lists precursor 9 as {1, 0}; sorting by both columns makes the expected rows
  // independent of that order.
  EXPECT_EQ(queryNumbers(file,
                         "SELECT p.PrecursorId, f.FeatureId FROM FeaturePrecursorMapping m JOIN Precursor p ON "
                         "p.Id = m.PrecursorId JOIN LcTimsMsFeature f ON f.Id = m.FeatureId ORDER BY 1, 2"),
            (Rows{{7, 0}, {9, 0}, {9, 1}}));
  // 1 + 2 + 3 + 4 + 5 peaks. Writing the shared cluster 1 twice would give 17.
  EXPECT_EQ(queryNumber(file, "SELECT count(*) FROM RawPeaks"), 15.0);

  // The feature table numbers the features as the file does.
  qarn::zvx::MiniFeatures4d table;
  qarn::zvx::TriggerPrecursorAssignmentMap assignments;
  // Runs the in-memory converter on the same map. Features found through its table must carry the
  // same numbers as those in the file, or a lookup by ID would reach a different feature.
  qarn::zvx::MiniFeaturesConverter<qarn::zvx::FeatureFinder4d, cd::TimsInputClusterTable>().process(map, table, assignments);
  Rows tableRows;
  for (auto const& row : table) tableRows.push_back({static_cast<double>(row.get<qarn::algorithm::tags::ID>()),
                                                    row.get<qarn::algorithm::tags::MZ>()});
  // tableRows is left unsorted, so the row order is compared along with the numbers and m/z
  // values.
  EXPECT_EQ(queryNumbers(file, "SELECT FeatureId, MZ FROM LcTimsMsFeature ORDER BY Id"), tableRows);
  Rows tableAssignments;
  for (auto const& [precursor, ids] : assignments)
    for (std::uint64_t id : ids) tableAssignments.push_back({static_cast<double>(precursor), static_cast<double>(id)});
  // Needed because the converter may keep the fixture's order for precursor 9, while the query
  // below sorts by precursor and feature.
  std::sort(tableAssignments.begin(), tableAssignments.end());
  EXPECT_EQ(queryNumbers(file,
                         "SELECT p.PrecursorId, f.FeatureId FROM FeaturePrecursorMapping m JOIN Precursor p ON "
                         "p.Id = m.PrecursorId JOIN LcTimsMsFeature f ON f.Id = m.FeatureId ORDER BY 1, 2"),
            tableAssignments);

  // The count reaches 2 just when both rows exist with these Ids and are linked to an analysis.
  // For b.key the value itself is not compared.
  EXPECT_EQ(queryNumber(file, "SELECT count(*) FROM ProcessingParameter WHERE AnalysisId IS NOT NULL AND "
                              "((Id = 1 AND Name = 'a.key' AND ParameterValue = '\"x\"') OR (Id = 2 AND Name = 'b.key'))"),
            2.0);
  // The identifier is the directory that holds the input file, not the analysis name run7.d.
  EXPECT_EQ(queryNumber(file, "SELECT count(*) FROM Analysis WHERE AnalysisIdentifier = '" + dir.path().string() + "'"),
            1.0);

  // Level names are padded to five characters, hence the trailing space in "INFO " and "WARN ",
  // while "DEBUG" and "ERROR" need none.
  std::string const info = qarn::test_support::linesOf(log, "INFO ", kLogger);
  EXPECT_NE(info.find("Starting sqlite feature writer. Output filename '" + file + "'\n"), std::string::npos);
  EXPECT_NE(info.find("Writing unassigned clusters..." + file + "\n"), std::string::npos);
  EXPECT_EQ(qarn::test_support::countOf(info, "Feature writer done.\n"), 1u);
}

TEST(FeatureWriter, RawPeakCountsComeFromTheContainerWhetherOrNotPeaksAreWritten) {
  struct Case {
    bool writeRawPeaks;
    bool container;
    std::vector<double> counts;
    double rawPeakRows;
    bool infoLine;
  };
  // The count column follows the container alone. In the second case no peaks are written, yet the
  // counts stay 1 to 5; in the third, peaks are requested but there is no container, so counts and
  // peak rows are zero and the info line is absent.
  Case const cases[] = {
      {true, true, {1, 2, 3, 4, 5}, 15, true},
      {false, true, {1, 2, 3, 4, 5}, 0, false},
      {true, false, {0, 0, 0, 0, 0}, 0, false},
  };
  for (Case const& c : cases) {
    // Labels a failing case by its two switches, for example "10" for peaks requested without a
    // container.
    SCOPED_TRACE(std::to_string(c.writeRawPeaks) + std::to_string(c.container));
    TempDir dir("zorvex-writer");
    Body body = makeWriterBody<Body>(true, c.writeRawPeaks);
    std::string const log = consumeLogged(body, infoIn(dir), makeSmallResult(c.container), precursors({7, 9}));
    std::string const file = dir.file("run7.d.features");
    Rows counts;
    for (double n : c.counts) counts.push_back({n});
    EXPECT_EQ(queryNumbers(file, "SELECT RawPeakCount FROM LcTimsMsCluster ORDER BY ClusterId"), counts);
    EXPECT_EQ(queryNumber(file, "SELECT count(*) FROM RawPeaks"), c.rawPeakRows);
    if (c.writeRawPeaks && c.container) {
      // Peak j of cluster 4 as the container holds it, widened.
      EXPECT_EQ(queryNumbers(file, "SELECT r.MZ, r.RT, r.Mobility, r.Intensity FROM RawPeaks r JOIN LcTimsMsCluster c "
                                   "ON c.Id = r.ClusterId WHERE c.ClusterId = 1 ORDER BY r.Id"),
                (Rows{{501.0, 60.0, widened(0.8f), 10.0}, {501.0, 61.0, widened(0.8f), 20.0}}));
    }
    EXPECT_EQ(qarn::test_support::countOf(log, "Raw peaks are included in cluster result."), c.infoLine ? 1u : 0u);
  }
}

TEST(FeatureWriter, DisabledTouchesNoFile) {
  TempDir dir("zorvex-writer");
  // Plain text instead of a database: if the disabled writer opened or replaced the file, the
  // content check below would notice.
  qarn::test_support::writeFile(dir.file("run7.d.features"), "old");
  Body body = makeWriterBody<Body>(false, true);
  std::string const log = consumeLogged(body, infoIn(dir), makeSmallResult(true), {});
  EXPECT_EQ(qarn::test_support::readFile(dir.file("run7.d.features")), "old");
  EXPECT_EQ(filesIn(dir), std::set<std::string>{"run7.d.features"});
  // Compares the complete DEBUG output of this logger, so an additional debug line from the node
  // would fail the test too.
  EXPECT_EQ(qarn::test_support::linesOf(log, "DEBUG", kLogger), "Not writing zvx/pelta features output.\n");
}

TEST(FeatureWriter, ReplacesAnExistingFileTogetherWithItsWriteAheadLog) {
  TempDir dir("zorvex-writer");
  Body body = makeWriterBody<Body>(true, false);
  // The first run leaves a real database with 7 features, a number that the second run's 2 cannot
  // be confused with.
  consumeLogged(body, infoIn(dir), makeManyClusters(7, 7), {});
  std::string const file = dir.file("run7.d.features");
  ASSERT_EQ(queryNumber(file, "SELECT count(*) FROM LcTimsMsFeature"), 7.0);
  // Stale companions that SQLite would otherwise replay into the new file.
  qarn::test_support::writeFile(file + "-wal", "stale log");
  qarn::test_support::writeFile(file + "-shm", "stale index");

  std::string const log = consumeLogged(body, infoIn(dir), makeSmallResult(false), precursors({7, 9}));
  EXPECT_NE(qarn::test_support::linesOf(log, "WARN ", kLogger).find("Features file exists already, overwriting..." + file),
            std::string::npos);
  EXPECT_EQ(filesIn(dir), std::set<std::string>{"run7.d.features"});
  // Appending to the old database would give 9 features and a second Analysis row; 2 and 1 show a
  // fresh file.
  EXPECT_EQ(queryNumber(file, "SELECT count(*) FROM LcTimsMsFeature"), 2.0);
  EXPECT_EQ(queryNumber(file, "SELECT count(*) FROM Analysis"), 1.0);
}

TEST(FeatureWriter, DatabaseFailureIsReportedWithTheOutputNameAndLeavesTheOlderFileAsItWas) {
  TempDir dir("zorvex-writer");
  std::string const file = dir.file("run7.d.features");
  qarn::test_support::writeFile(file, "old");
  // A feature that names the same cluster twice violates the mapping table's key.
  TimsMap map = makeSmallResult(true);
  // Feature 1 then lists components 1, 2, 2. The extra intensity on the next line keeps both lists
  // equally long, so the repeated key remains the sole irregularity.
  map.m_clusters[1].m_components.push_back(ComponentHandle(map.m_componentTable, 2));
  map.m_clusters[1].m_isotopeIntensities.push_back(1.0f);

  Body body = makeWriterBody<Body>(true, true);
  RecordingCallback callback;
  body.callback = &callback;
  std::string const log = consumeLogged(body, infoIn(dir), map, {});
  // With a callback set, a database error arrives as one event and consume returns normally, so
  // the helper goes on to call commit. The older file must survive that commit as well.
  ASSERT_EQ(callback.events.size(), 1u);
  EXPECT_EQ(callback.events[0].first, "FeatureWriterError");
  std::string const& text = callback.events[0].second;
  std::string const suffix = "[" + file + "]";
  // Guards the subtraction below: the sizes are unsigned and would wrap around for a shorter text.
  ASSERT_GT(text.size(), suffix.size());
  EXPECT_EQ(text.substr(text.size() - suffix.size()), suffix);
  // The database works on the temporary file, but the user should read the output name, so the
  // temporary name must not show up in the message.
  EXPECT_EQ(text.find(".tmp"), std::string::npos);
  EXPECT_NE(qarn::test_support::linesOf(log, "ERROR", kLogger).find("Error while writing results: " + text),
            std::string::npos);
  // The closing message is logged after a failed write too, so on its own it is no sign of
  // success.
  EXPECT_NE(log.find("Feature writer done."), std::string::npos);
  EXPECT_EQ(filesIn(dir), std::set<std::string>{"run7.d.features"});
  EXPECT_EQ(qarn::test_support::readFile(file), "old");

  // Without a callback the event leaves the call.
  body.callback = nullptr;
  // The same body is used again after its failure, which also shows that the first error left
  // nothing behind to disturb a second run.
  EXPECT_THROW(consumeLogged(body, infoIn(dir), map, {}), qarn::mavo::ProcessingEvent);
  EXPECT_EQ(filesIn(dir), std::set<std::string>{"run7.d.features"});
  EXPECT_EQ(qarn::test_support::readFile(file), "old");
}

// A precursor without readable frames carries NaN fields that no required column takes. It is
// skipped with one WARN naming it, the count comes at the end, and everything else is written:
// the features, the other precursors and their assignment.
TEST(FeatureWriter, APrecursorThatCannotBeStoredIsSkippedAndTheRestIsWritten) {
  TempDir dir("zorvex-writer");
  std::vector<PrecursorInfo> list = precursors({7, 8, 9});
  // Index 1 is precursor 8, placed between two valid ones so that the test sees writing continue
  // after the skipped row.
  list[1].rt = list[1].isolationMz = std::numeric_limits<double>::quiet_NaN();
  TimsMap map = makeSmallResult(false);
  // Gives the skipped precursor an assignment to feature 0. The expected total of skipped rows
  // nevertheless stays at 1.
  map.m_assignments[8] = {0};
  Body body = makeWriterBody<Body>(true, false);
  RecordingCallback callback;
  body.callback = &callback;
  std::string const log = consumeLogged(body, infoIn(dir), map, list);
  EXPECT_TRUE(callback.events.empty());
  std::string const file = dir.file("run7.d.features");
  EXPECT_EQ(queryNumber(file, "SELECT count(*) FROM LcTimsMsFeature"), 2.0);
  EXPECT_EQ(queryNumbers(file, "SELECT PrecursorId FROM Precursor ORDER BY Id"), (Rows{{7.0}, {9.0}}));
  // Exactly 7 and 9 remain, in their original order.
  std::string const warnings = qarn::test_support::linesOf(log, "WARN ", "qarn.io.tims.FeatureWriter.SQLiteHandler");
  EXPECT_EQ(qarn::test_support::countOf(warnings, "precursor #8 not stored (RT is NaN)"), 1u) << log;
  EXPECT_EQ(qarn::test_support::countOf(warnings, "1 rows that could not be stored were skipped"), 1u) << log;
}

TEST(FeatureWriter, OtherFailuresLeaveTheCallAndNoFile) {
  TempDir dir("zorvex-writer");
  TimsMap map = makeSmallResult(false);
  map.m_rawPeaks = makeRawPeaks(2);  // no block for clusters 2, 3 and 4
  Body body = makeWriterBody<Body>(true, true);
  RecordingCallback callback;
  body.callback = &callback;
  // A callback is set, yet the exception leaves the call and no event is recorded: unlike a
  // database error, a raw peak container that does not match the clusters is not turned into an
  // event.
  EXPECT_THROW(consumeLogged(body, infoIn(dir), map, {}), std::logic_error);
  // The exception arises while the temporary file is being written, so an empty directory shows
  // that it was removed again.
  EXPECT_TRUE(filesIn(dir).empty());
  EXPECT_TRUE(callback.events.empty());
}

TEST(FeatureWriter, RefusesAnOutputNameWithoutTheFeaturesExtension) {
  TempDir dir("zorvex-writer");
  qarn::test_support::writeFile(dir.file("analysis.tdf"), "acquisition");
  Body body = makeWriterBody<Body>(true, false);

  // Without a short name the output name would not end in ".features".
  qarn::io::mavo::MsInputInfo info = infoIn(dir);
  // The output name is built as analysis name, dot, extension, so an empty analysis name leaves
  // the bare ".features" in the input's directory. The error message quotes exactly that path.
  info.analysisName.clear();
  EXPECT_EQ(runtimeErrorOf([&] { consumeLogged(body, info, makeSmallResult(false), {}); }),
            "Feature output name '" + dir.file(".features") + "' must end in '.features'");
  // The refusal comes without leaving an output or temporary file, and the input beside it keeps
  // its content.
  EXPECT_EQ(filesIn(dir), std::set<std::string>{"analysis.tdf"});
  EXPECT_EQ(qarn::test_support::readFile(dir.file("analysis.tdf")), "acquisition");
}

}  // namespace

namespace {

/// Files in `dir` whose names start with "run7.d.features." (temporary files).
std::vector<std::string> sideFilesIn(TempDir const& dir) {
  // The trailing dot in the prefix leaves out the output itself and its "-wal" and "-shm"
  // companions, whose names continue with a hyphen. Companions of a temporary file would be
  // included, so a count of one also rules those out.
  std::vector<std::string> names;
  for (std::string const& name : filesIn(dir))
    if (name.rfind("run7.d.features.", 0) == 0) names.push_back(name);
  return names;
}

}  // namespace

// The output name stays as it was while the run decides; the new file waits under its temporary
// name, where the run's later writers find it. Commit moves it into place (stale companions of
// the name go), discard removes it; the older file stays byte for byte.
TEST(FeatureWriter, TheOutputNameStaysAsItWasUntilCommitOrDiscard) {
  struct Case {
    char const* name;
    bool olderFile;
    bool commit;
  };
  // Crosses both conditions, because commit and discard must behave correctly with and without an
  // older file to replace or preserve.
  for (Case const c : {Case{"older file, commit", true, true}, Case{"older file, discard", true, false},
                       Case{"no older file, commit", false, true}, Case{"no older file, discard", false, false}}) {
    SCOPED_TRACE(c.name);
    TempDir dir("zorvex-writer");
    std::string const file = dir.file("run7.d.features");
    // The explicit length of 11 keeps the embedded zero byte; built from the bare literal, the
    // string would end after "older".
    std::string const older = std::string("older\0bytes", 11);
    if (c.olderFile) {
      qarn::test_support::writeFile(file, older);
      qarn::test_support::writeFile(file + "-wal", "older log");
    }
    Body body = makeWriterBody<Body>(true, false);
    // Passing false stops before commit, leaving the new file in the waiting state that the next
    // checks examine.
    consumeLogged(body, infoIn(dir), makeSmallResult(false), precursors({7, 9}), false);
    auto const staged = sideFilesIn(dir);
    ASSERT_EQ(staged.size(), 1u);
    EXPECT_EQ(body.stagedFileFor(file), dir.file(staged.front()));
    // An empty string means that no file waits for that name, so callers can tell it from a real
    // path.
    EXPECT_EQ(body.stagedFileFor(dir.file("other.d.features")), "");
    // The waiting file is already a readable database with both features, which the run's later
    // writers rely on before any commit.
    EXPECT_EQ(queryNumber(body.stagedFileFor(file), "SELECT count(*) FROM LcTimsMsFeature"), 2.0);
    ASSERT_EQ(body.pendingFiles().size(), 1u);
    EXPECT_EQ(body.pendingFiles().front()->temporaryName(), body.stagedFileFor(file));
    if (c.olderFile) {
      EXPECT_EQ(qarn::test_support::readFile(file), older);
      // The older companion must stay as well, since the older database may need its log for as
      // long as it remains in place.
      EXPECT_EQ(qarn::test_support::readFile(file + "-wal"), "older log");
    } else {
      EXPECT_FALSE(boost::filesystem::exists(file));
    }

    if (c.commit) {
      body.commit();
      // The older "-wal" is gone as well; left there, it would be taken for the new database's
      // log.
      EXPECT_EQ(filesIn(dir), std::set<std::string>{"run7.d.features"});
      EXPECT_EQ(queryNumber(file, "SELECT count(*) FROM LcTimsMsFeature"), 2.0);
    } else {
      body.discard();
      if (c.olderFile) {
        // Discard keeps the older file together with its log and removes just the waiting file.
        EXPECT_EQ(filesIn(dir), (std::set<std::string>{"run7.d.features", "run7.d.features-wal"}));
        EXPECT_EQ(qarn::test_support::readFile(file), older);
        EXPECT_EQ(qarn::test_support::readFile(file + "-wal"), "older log");
      } else {
        EXPECT_TRUE(filesIn(dir).empty());
      }
    }
    EXPECT_EQ(body.stagedFileFor(file), "");
    EXPECT_TRUE(body.pendingFiles().empty());
    // Completion is once: a later completion of the other kind changes nothing.
    std::set<std::string> const after = filesIn(dir);
    // The first completion emptied the waiting list, so the opposite call has nothing to move or
    // delete. In particular, a late discard must not remove a file already committed.
    if (c.commit) body.discard(); else body.commit();
    EXPECT_EQ(filesIn(dir), after);
  }
}

// Two files under one name in one run: only the later one waits; discard leaves the file that
// stood before both.
TEST(FeatureWriter, ASecondWriteOfTheSameNameReplacesTheFirstWaitingFile) {
  for (bool const commit : {true, false}) {
    SCOPED_TRACE(commit ? "commit" : "discard");
    TempDir dir("zorvex-writer");
    std::string const file = dir.file("run7.d.features");
    qarn::test_support::writeFile(file, "first");
    Body body = makeWriterBody<Body>(true, false);
    consumeLogged(body, infoIn(dir), makeSmallResult(false), precursors({7, 9}), false);
    // The two results differ in feature count, 2 and then 7, which identifies the file that is
    // waiting or in place.
    consumeLogged(body, infoIn(dir), makeManyClusters(7, 7), {}, false);
    // The first waiting file is deleted when the second takes its place, not later at commit or
    // discard.
    EXPECT_EQ(sideFilesIn(dir).size(), 1u);
    EXPECT_EQ(queryNumber(body.stagedFileFor(file), "SELECT count(*) FROM LcTimsMsFeature"), 7.0);
    if (commit) {
      body.commit();
      EXPECT_EQ(filesIn(dir), std::set<std::string>{"run7.d.features"});
      EXPECT_EQ(queryNumber(file, "SELECT count(*) FROM LcTimsMsFeature"), 7.0);
    } else {
      body.discard();
      EXPECT_EQ(filesIn(dir), std::set<std::string>{"run7.d.features"});
      // Discard goes back to the content from before the run, not to the result of the first
      // write.
      EXPECT_EQ(qarn::test_support::readFile(file), "first");
    }
  }
}

// Callers that never complete (the MS path alone) get a plain replacement when the body goes.
TEST(FeatureWriter, ABodyDestroyedWithoutCompletionKeepsTheNewFile) {
  TempDir dir("zorvex-writer");
  std::string const file = dir.file("run7.d.features");
  qarn::test_support::writeFile(file, "old");
  {
    // The inner scope ends the body's life before the final checks. Its destructor is expected to
    // act like commit here, not like discard.
    Body body = makeWriterBody<Body>(true, false);
    consumeLogged(body, infoIn(dir), makeSmallResult(false), precursors({7, 9}), false);
    // Until destruction the older content still stands, so the replacement happens when the body
    // goes and not during consume.
    EXPECT_EQ(qarn::test_support::readFile(file), "old");
  }
  EXPECT_EQ(filesIn(dir), std::set<std::string>{"run7.d.features"});
  EXPECT_EQ(queryNumber(file, "SELECT count(*) FROM LcTimsMsFeature"), 2.0);
}
