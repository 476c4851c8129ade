/*
 * Drives the feature file writer through its insert calls and checks the written file with plain
 * SQL. The scenarios run from clusters and features through precursors, peak lists and charge
 * states to processing parameters, followed by rows that cannot be stored. Most are table entries:
 * a lambda acts on a freshly opened writer, the writer is closed, and a separate connection reads
 * the result. Calls follow the order of reference, because features name clusters, assignments
 * name features and precursors, and peak lists name precursors. Inputs use producer ids that
 * differ from the row ids SQLite hands out, so an id written without translation shows up in the
 * expected rows.
 */
#include "feature_file_fixture.hpp"

#include <gmock/gmock.h>

#include <limits>

namespace feature_file_test {
namespace {

/// One insert scenario on a new file with the analysis "/data/run.d" (row id 1): what the
/// writer is asked to do, the failure expected from its last step (none when empty) and, after
/// close(), what a query on the file returns. A failed scenario leaves none of its rows.
struct InsertCase {
  // Goes into the failure trace, which is what tells the entries of one table apart when an
  // expectation fails.
  char const* label;
  // Receives a writer that is already open and must leave closing to run(), which checks failed()
  // first.
  std::function<void(TimsFeatureWriter&)> act;
  // The whole text as failure() gives it, including the prefix for the kind of exception, so a
  // right message from a wrong exception type does not match.
  std::string error;
  std::string query;
  // Compared as text and in order: a real 500 is expected as "500.0" and a NULL as "NULL".
  Rows rows;
};

// Adds the table runner to the fixture, which supplies the path, the options and open().
class InsertTest : public FeatureFileTest {
protected:
  // Takes each case through open, act, close and query. An empty error selects the success path,
  // where an exception from the act is not caught here and ends the test; otherwise the text of
  // the exception is compared.
  void run(std::vector<InsertCase> const& cases) {
    for (auto const& c : cases) {
      SCOPED_TRACE(c.label);
      // The cases share one path. Removing the previous file lets each case expect row ids that
      // start at 1.
      boost::filesystem::remove(path);
      {
        // Lives in its own block so that it is destroyed before the Inspector opens the file. For
        // a failing case the query therefore sees what is left once the writer is gone.
        TimsFeatureWriter writer = open();
        if (c.error.empty()) {
          c.act(writer);
          EXPECT_FALSE(writer.failed());
          writer.close();
        } else {
          // The whole act runs inside failure(), so an earlier step that throws by mistake is
          // reported as a different text instead of passing unnoticed.
          EXPECT_EQ(failure([&] { c.act(writer); }), c.error);
          EXPECT_TRUE(writer.failed());
          // After a failed insert close() has to throw as well, so a caller cannot take the file
          // for complete. Its kind and message are left open.
          EXPECT_NE(failure([&] { writer.close(); }), "<none>");
        }
      }
      // Runs for failing cases too, so the file and its tables must exist even when no row was
      // kept.
      EXPECT_EQ(Inspector(path).rows(c.query), c.rows);
    }
  }
};

TEST_F(InsertTest, ClustersFeaturesAndTheirMapping) {
  // Producer ids 40 and 41 become rows 1 and 2. Cluster 40 brings two raw peaks but states a count
  // of 12, which shows that RawPeakCount comes from the table and not from counting the peaks.
  auto const twoClusters = [](TimsFeatureWriter& w) {
    w.insertTimsClusters(clusters({cluster(40, 500.0, rawPeaks({500.001, 500.002}), 12), cluster(41, 500.5)}), true);
  };
  run({
      {"cluster rows carry producer ids, analysis row id, bounds and the producer's peak count", twoClusters, "",
       "SELECT Id, ClusterId, AnalysisId, MZ, MZ_lower, MZ_upper, RT, RT_lower, RT_upper, Mobility, Mobility_lower, "
       "Mobility_upper, Intensity, RawPeakCount FROM LcTimsMsCluster ORDER BY Id",
       {{"1", "40", "1", "500.0", "499.99", "500.01", "60.0", "59.0", "61.0", "0.9", "0.85", "0.95", "2040.0", "12"},
        {"2", "41", "1", "500.5", "500.49", "500.51", "60.0", "59.0", "61.0", "0.9", "0.85", "0.95", "2041.0", "7"}}},
      {"raw peaks point to the row id of their cluster", twoClusters, "",
       "SELECT Id, MZ, RT, Mobility, Intensity, ClusterID FROM RawPeaks ORDER BY Id",
       {{"1", "500.001", "60.5", "0.9", "1000.0", "1"}, {"2", "500.002", "60.5", "0.9", "1000.0", "1"}}},
      {"raw peaks not wanted: none written, the count kept",
       [](TimsFeatureWriter& w) { w.insertTimsClusters(clusters({cluster(40, 500.0, rawPeaks({500.001}), 12)}), false); },
       "", "SELECT (SELECT count(*) FROM RawPeaks), RawPeakCount FROM LcTimsMsCluster", {{"0", "12"}}},
      {"empty tables write nothing",
       [](TimsFeatureWriter& w) {
         // With nothing to insert both calls must return normally and leave the writer usable,
         // since run() still expects a clean close().
         w.insertTimsClusters(ClusterTable{}, true);
         w.insertFeature(FeatureTable{});
       },
       "", "SELECT (SELECT count(*) FROM LcTimsMsCluster) + (SELECT count(*) FROM LcTimsMsFeature)", {{"0"}}},
      {"feature rows and their cluster mapping by row id",
       [&](TimsFeatureWriter& w) {
         twoClusters(w);
         // Cluster 41 is named before 40 on purpose: the mapping rows must read 2, then 1, so both
         // the translation to row ids and the order of the input are checked.
         w.insertFeature(features({feature(70, 500.0, 2, {{41, 300.0, false}, {40, 900.0, true}})}));
       },
       "",
       "SELECT f.Id, f.FeatureId, f.AnalysisId, f.MZ, f.MZ_lower, f.Charge, f.Intensity, f.ClusterCount, m.ClusterId, "
       "m.Monoisotopic, m.Intensity FROM LcTimsMsFeature f JOIN FeatureClusterMapping m ON m.FeatureId = f.Id "
       "ORDER BY m.rowid",
       {{"1", "70", "1", "500.0", "499.98", "2", "5000.0", "2", "2", "0", "300.0"},
        {"1", "70", "1", "500.0", "499.98", "2", "5000.0", "2", "1", "1", "900.0"}}},
      {"a repeated producer cluster id inserts both rows; the mapping resolves to the later one",
       [](TimsFeatureWriter& w) {
         // Producer id 40 is given twice and fills rows 1 and 2. The feature's reference to 40
         // must then read 2, the row inserted last.
         w.insertTimsClusters(clusters({cluster(40, 500.0), cluster(40, 600.0)}), false);
         w.insertFeature(features({feature(70, 600.0, 1, {{40, 1.0, true}})}));
       },
       "", "SELECT (SELECT count(*) FROM LcTimsMsCluster), ClusterId FROM FeatureClusterMapping", {{"2", "2"}}},
      {"a mapping naming a cluster the analysis does not hold",
       [&](TimsFeatureWriter& w) {
         twoClusters(w);
         // Cluster 40 resolves and 99 does not. The sum of four counts being 0 shows that the
         // failure also takes back the clusters and raw peaks of the earlier, successful call.
         w.insertFeature(features({feature(70, 500.0, 2, {{40, 1.0, true}, {99, 1.0, false}})}));
       },
       "InvalidId: Invalid clusterId [99] for analysis [/data/run.d]",
       "SELECT (SELECT count(*) FROM LcTimsMsCluster) + (SELECT count(*) FROM RawPeaks) + "
       "(SELECT count(*) FROM LcTimsMsFeature) + (SELECT count(*) FROM FeatureClusterMapping)",
       {{"0"}}},
      {"a cluster named twice in one feature breaks the mapping's key",
       [&](TimsFeatureWriter& w) {
         twoClusters(w);
         // Both entries resolve to cluster row 1 of the same feature, so the second repeats the
         // key pair. The differing monoisotopic flag does not make it distinct.
         w.insertFeature(features({feature(70, 500.0, 2, {{40, 1.0, true}, {40, 1.0, false}})}));
       },
       "sqlite: SQLITE_CONSTRAINT[19]: UNIQUE constraint failed: FeatureClusterMapping.ClusterId, "
       "FeatureClusterMapping.FeatureId",
       "SELECT count(*) FROM LcTimsMsFeature", {{"0"}}},
  });
}

TEST_F(InsertTest, PrecursorsAndTheirFeatureAssignment) {
  // Parent frame 3000, peak mobility 0.95 within 0.9 to 1.0, and two MS/MS frames, which must give
  // two MsmsFrame rows.
  QuelfInfo const quelf{3000, 0.95, 0.9, 1.0, {3001, 3005}};
  // Rows to refer to: features 70 and 71 become rows 1 and 2, and precursors 9 and 8 become rows 1
  // and 2. Precursor numbers thus run against their row ids, so ordering by one cannot be mistaken
  // for ordering by the other.
  auto const featuresAndPrecursors = [](TimsFeatureWriter& w) {
    w.insertTimsClusters(clusters({cluster(40, 500.0)}), false);
    w.insertFeature(features({feature(70, 500.0, 2, {{40, 1.0, true}}), feature(71, 700.0, 1, {{40, 1.0, false}})}));
    w.insertPrecursorInformation({precursor(9), precursor(8)});
  };
  run({
      {"precursor without QUELF information: NULL in the four mobility columns, no frames",
       [](TimsFeatureWriter& w) { w.insertPrecursorInformation({precursor(9)}); }, "",
       "SELECT Id, PrecursorId, AnalysisId, CollisionEnergyEv, RT, ChargeState, MonoisotopicMz, IsolationMZ, "
       "IsolationIndex, IsolationWindow_lower, IsolationWindow_upper, FragmentationMode, ParentFrameId, "
       "PrecursorPeakMobility, Mobility_lower, Mobility_upper, (SELECT count(*) FROM MsmsFrame) FROM Precursor",
       {{"1", "9", "1", "35.0", "120.5", "2", "600.25", "600.5", "1234.5", "599.5", "601.5", "1", "NULL", "NULL", "NULL",
         "NULL", "0"}}},
      {"QUELF precursor: mobility columns and one frame row per MS/MS frame, by precursor row id",
       [&](TimsFeatureWriter& w) { w.insertPrecursorInformation({precursor(8), precursor(9, quelf)}); }, "",
       "SELECT p.PrecursorId, p.ParentFrameId, p.PrecursorPeakMobility, p.Mobility_lower, p.Mobility_upper, f.FrameId, "
       "f.PrecursorId FROM Precursor p JOIN MsmsFrame f ON f.PrecursorId = p.Id ORDER BY f.FrameId",
       {{"9", "3000", "0.95", "0.9", "1.0", "3001", "2"}, {"9", "3000", "0.95", "0.9", "1.0", "3005", "2"}}},
      {"assignment rows hold row ids, precursors ascending",
       [&](TimsFeatureWriter& w) {
         featuresAndPrecursors(w);
         // Precursor 8 comes first although 9 is listed first, giving (feature 1, precursor 2).
         // Then 9 follows with its features in the given order, 71 before 70, giving (2, 1) and
         // (1, 1).
         w.insertPrecursorFeatureMapping({{9, {71, 70}}, {8, {70}}});
       },
       "", "SELECT FeatureId, PrecursorId FROM FeaturePrecursorMapping ORDER BY rowid", {{"1", "2"}, {"2", "1"}, {"1", "1"}}},
      {"assignment naming an unknown feature",
       [&](TimsFeatureWriter& w) {
         featuresAndPrecursors(w);
         // Feature 70 is valid and 72 is not; the valid half must not survive, nor the precursors
         // inserted before.
         w.insertPrecursorFeatureMapping({{9, {70, 72}}});
       },
       "InvalidId: Invalid featureId [72] for analysis [/data/run.d]",
       "SELECT (SELECT count(*) FROM FeaturePrecursorMapping) + (SELECT count(*) FROM Precursor)", {{"0"}}},
      {"assignment naming an unknown precursor",
       [&](TimsFeatureWriter& w) {
         featuresAndPrecursors(w);
         // Here the key of the assignment is unknown while its feature exists, so the message has
         // to name the precursor.
         w.insertPrecursorFeatureMapping({{10, {70}}});
       },
       "InvalidId: Invalid precursorId [10] for analysis [/data/run.d]", "SELECT count(*) FROM LcTimsMsFeature",
       {{"0"}}},
      {"a precursor number beyond the signed range names no precursor",
       [&](TimsFeatureWriter& w) {
         featuresAndPrecursors(w);
         // Converted to a signed 64-bit integer this number would turn into -1. It must fail as an
         // unknown id, with the unsigned value in the message, and not as a binding error.
         w.insertPrecursorFeatureMapping({{std::numeric_limits<std::uint64_t>::max(), {70}}});
       },
       "InvalidId: Invalid precursorId [18446744073709551615] for analysis [/data/run.d]",
       "SELECT count(*) FROM Precursor", {{"0"}}},
      {"a precursor number beyond the signed range is refused when stored",
       [](TimsFeatureWriter& w) { w.insertPrecursorInformation({precursor(std::numeric_limits<unsigned long>::max())}); },
       "sqlite: CPPSQLITE_ERROR[1000]: Error binding int64 param: value out of range", "SELECT count(*) FROM Precursor",
       {{"0"}}},
  });
}

TEST_F(InsertTest, MsmsPeakListsAndChargeStates) {
  // Precursors 7 and 8 become rows 1 and 2; the link expectations below use those row ids.
  auto const withPrecursors = [](TimsFeatureWriter& w) { w.insertPrecursorInformation({precursor(7), precursor(8)}); };
  // One row with five counts, covering peak lists, peaks, precursor links, charge states and peak
  // links. Five zeros mean that no MS/MS table kept anything.
  std::string const allMsms =
      "SELECT (SELECT count(*) FROM MsmsPeaklist), (SELECT count(*) FROM MsmsPeak), "
      "(SELECT count(*) FROM MsmsPeaklistToPrecursor), (SELECT count(*) FROM DeisotopedChargeState), "
      "(SELECT count(*) FROM DeisotopedChargeStateToMsmsPeak)";
  run({
      {"peak list with peaks, linked to each precursor by row id",
       [&](TimsFeatureWriter& w) {
         withPrecursors(w);
         // Peak ids 3 and 4 only identify peaks within the call; the stored rows are 1 and 2.
         // Links follow the order of the precursor argument, so 8 gives row 2 first and 7 gives
         // row 1 second.
         w.insertMsmsPeaklist(msmsPeaks({{3, 200.0}, {4, 250.0}}), {8, 7});
       },
       "",
       "SELECT l.MsmsPeaklistId, l.PrecursorId, (SELECT group_concat(Id || ':' || MsmsPeaklistId || ':' || MZ || ':' "
       "|| Intensity, ' ') FROM MsmsPeak) FROM MsmsPeaklistToPrecursor l ORDER BY l.rowid",
       {{"1", "2", "1:1:200.0:2000.0 2:1:250.0:2500.0"}, {"1", "1", "1:1:200.0:2000.0 2:1:250.0:2500.0"}}},
      {"empty peak table writes nothing, also with precursors",
       [&](TimsFeatureWriter& w) {
         withPrecursors(w);
         // No peak list row may appear here even though there are precursors to link.
         // insertChargeStates differs in this point, as a later case shows.
         w.insertMsmsPeaklist(msmsPeaks({}), {7, 8});
       },
       "", allMsms, {{"0", "0", "0", "0", "0"}}},
      {"peak list naming an unknown precursor",
       [&](TimsFeatureWriter& w) {
         withPrecursors(w);
         // Precursor 7 could be linked, but 9 is unknown, so the list, its peak and the link to 7
         // have to go as well.
         w.insertMsmsPeaklist(msmsPeaks({{3, 200.0}}), {7, 9});
       },
       "InvalidId: Invalid precursorId [9] for analysis [/data/run.d]", allMsms, {{"0", "0", "0", "0", "0"}}},
      {"charge states with peaks: monoisotopic peak and peak links by row id; a repeated peak id maps to the later peak",
       [&](TimsFeatureWriter& w) {
         withPrecursors(w);
         // The four peaks take rows 1 to 4, and id 4 occurs at rows 2 and 4, so it resolves to 4.
         // The first charge state therefore has monoisotopic peak 4 and links "4 3", the second
         // has NULL and link "1". Precursor 8 is row 2.
         w.insertChargeStates(chargeStates({{400.5, 2, 4u, {4u, 5u}}, {300.0, 0, std::nullopt, {3u}}}),
                              msmsPeaks({{3, 300.0}, {4, 400.5}, {5, 401.0}, {4, 400.6}}), {8});
       },
       "",
       "SELECT c.Id, c.MZ, c.Intensity, c.Charge, c.MsmsPeaklistId, c.MonoisotopicMsmsPeakId, "
       "(SELECT group_concat(MsmsPeakId, ' ') FROM (SELECT MsmsPeakId FROM DeisotopedChargeStateToMsmsPeak "
       "WHERE DeisotopedChargeStateId = c.Id ORDER BY rowid)), (SELECT PrecursorId FROM MsmsPeaklistToPrecursor) "
       "FROM DeisotopedChargeState c ORDER BY c.Id",
       {{"1", "400.5", "100.0", "2", "1", "4", "4 3", "2"}, {"2", "300.0", "100.0", "0", "1", "NULL", "1", "2"}}},
      {"no peaks and no precursors: charge states without a peak list",
       [](TimsFeatureWriter& w) { w.insertChargeStates(chargeStates({{300.0, 1, std::nullopt, {}}}), msmsPeaks({}), {}); },
       "",
       "SELECT (SELECT count(*) FROM MsmsPeaklist), MsmsPeaklistId, MonoisotopicMsmsPeakId FROM DeisotopedChargeState",
       {{"0", "NULL", "NULL"}}},
      {"no peaks but precursors: an empty peak list linked to them",
       [&](TimsFeatureWriter& w) {
         withPrecursors(w);
         // Neither charge states nor peaks are given, yet the precursors alone are enough for a
         // list, which both link to.
         w.insertChargeStates(chargeStates({}), msmsPeaks({}), {7, 8});
       },
       "", "SELECT MsmsPeaklistId, PrecursorId, (SELECT count(*) FROM MsmsPeak) FROM MsmsPeaklistToPrecursor",
       {{"1", "1", "0"}, {"1", "2", "0"}}},
      {"without a peak list a monoisotopic peak names nothing",
       [](TimsFeatureWriter& w) { w.insertChargeStates(chargeStates({{500.25, 1, 3u, {}}}), msmsPeaks({}), {}); },
       "InvalidId: Invalid monositopic peakId [3] for charge state with mz [500.250000] in analysis [/data/run.d]",
       allMsms, {{"0", "0", "0", "0", "0"}}},
      {"a peak index missing from the peak table",
       [&](TimsFeatureWriter& w) {
         // Peak 3 resolves as monoisotopic peak and as first link, so the error comes from 6
         // alone. The m/z has more digits than the message prints: 123.4567891 appears as
         // 123.456789.
         w.insertChargeStates(chargeStates({{123.4567891, 2, 3u, {3u, 6u}}}), msmsPeaks({{3, 123.45}}), {});
       },
       "InvalidId: Invalid peakId [6] for charge state with mz [123.456789] in analysis [/data/run.d]", allMsms,
       {{"0", "0", "0", "0", "0"}}},
      {"charge states naming an unknown precursor",
       [&](TimsFeatureWriter& w) {
         withPrecursors(w);
         // The peak references are valid here, which leaves the precursor as the only possible
         // cause of the error.
         w.insertChargeStates(chargeStates({{300.0, 1, 3u, {3u}}}), msmsPeaks({{3, 300.0}}), {6});
       },
       "InvalidId: Invalid precursorId [6] for analysis [/data/run.d]", allMsms, {{"0", "0", "0", "0", "0"}}},
  });
}

// A peak list with more charge states than one statement holds, then a second one: the charge
// states get consecutive row ids across both calls, each with its monoisotopic peak, and the
// links follow charge state by charge state, each one's peaks in their order.
TEST_F(InsertTest, ManyChargeStatesKeepTheirRowIdsAndLinksInOrder) {
  // Above the 64 rows of one statement, so the states cannot go through a single full one; their
  // 140 links exceed it too.
  constexpr std::uint64_t kStates = 70;
  std::vector<std::pair<std::uint64_t, double>> peaks;
  std::vector<std::tuple<double, std::int32_t, std::optional<std::uint64_t>, std::vector<std::uint64_t>>> states;
  Rows expected;
  for (std::uint64_t k = 0; k < kStates; ++k) {
    // Two peaks per state with ids 2k and 2k + 1. Ids start at 0 and row ids at 1, so a peak's row
    // id is its id plus one.
    peaks.push_back({2 * k, 100.0 + static_cast<double>(2 * k)});
    peaks.push_back({2 * k + 1, 101.0 + static_cast<double>(2 * k)});
    // Every fifth state has no monoisotopic peak, which mixes NULLs among the bound values of a
    // statement. The others take the second peak of their pair, stored as row 2k + 2.
    std::optional<std::uint64_t> const mono = k % 5 == 0 ? std::nullopt : std::optional<std::uint64_t>(2 * k + 1);
    states.push_back({1000.0 + static_cast<double>(k), static_cast<std::int32_t>(1 + k % 3), mono, {2 * k, 2 * k + 1}});
    // Columns are state id, monoisotopic peak, linked peaks in order, and the lowest link rowid.
    // With two links per state the last is 2k + 1: for k = 1 the row is 2, 4, "3 4", 3.
    expected.push_back({std::to_string(k + 1), mono ? std::to_string(2 * k + 2) : "NULL",
                        std::to_string(2 * k + 1) + " " + std::to_string(2 * k + 2), std::to_string(2 * k + 1)});
  }
  // The first call uses up 70 states, 140 peaks and 140 links. In the second, peaks 1, 2 and 3
  // become rows 141 to 143, so state 71 reads mono 141 and links "142 141", stored from link rowid
  // 141 on. State 72 follows with peak and link 143.
  expected.push_back({"71", "141", "142 141", "141"});
  expected.push_back({"72", "NULL", "143", "143"});
  run({{"70 charge states, then 2 more in a second peak list",
        [&](TimsFeatureWriter& w) {
          w.insertChargeStates(chargeStates(states), msmsPeaks(peaks), {});
          // Reuses peak ids that the first call also had. They must resolve within this call's
          // table: id 1 is row 141 here, not row 2 as before.
          w.insertChargeStates(chargeStates({{2000.0, 2, 1u, {2u, 1u}}, {2001.0, 1, std::nullopt, {3u}}}),
                               msmsPeaks({{1, 2000.0}, {2, 2000.5}, {3, 2001.0}}), {});
        },
        "",
        "SELECT c.Id, c.MonoisotopicMsmsPeakId, (SELECT group_concat(MsmsPeakId, ' ') FROM (SELECT MsmsPeakId FROM "
        "DeisotopedChargeStateToMsmsPeak WHERE DeisotopedChargeStateId = c.Id ORDER BY rowid)), (SELECT min(rowid) "
        "FROM DeisotopedChargeStateToMsmsPeak WHERE DeisotopedChargeStateId = c.Id) FROM DeisotopedChargeState c "
        "ORDER BY c.Id",
        expected}});
}

// Peak lists of every kind of size around one statement's 64 rows, one after the other: each
// peak keeps its order and gets the next row id, whichever statements its list went through.
TEST_F(InsertTest, PeakListsOfAnySizeGetConsecutiveRowIdsInOrder) {
  // Covers lists below, at and just above 64 rows, one that needs more than two full statements
  // (130 = 2 * 64 + 2), and a short list after the long one, where leftovers of a larger statement
  // would show.
  std::vector<std::size_t> const sizes = {1, 5, 63, 64, 65, 130, 2};
  Rows expected;
  // Runs on across the lists, unlike k, because row ids do not restart with a new peak list.
  std::size_t id = 0;
  for (std::size_t list = 0; list < sizes.size(); ++list) {
    for (std::size_t k = 0; k < sizes[list]; ++k) {
      ++id;
      // The m/z encodes list and position, as 1000 * (list + 1) + k. With at most 130 peaks the
      // ranges do not overlap: row 7 is the first peak of list 3 and carries 3000.
      expected.push_back({std::to_string(id), std::to_string(list + 1), std::to_string(1000 * (list + 1) + k)});
    }
  }
  run({{"peak lists of 1 to 130 peaks",
        [&](TimsFeatureWriter& w) {
          for (std::size_t list = 0; list < sizes.size(); ++list) {
            std::vector<std::pair<std::uint64_t, double>> peaks;
            // Peak ids restart at 0 in every list, so they cannot serve as row ids. The m/z values
            // are whole numbers, which keeps the cast to INTEGER in the query exact.
            for (std::size_t k = 0; k < sizes[list]; ++k) peaks.push_back({k, static_cast<double>(1000 * (list + 1) + k)});
            w.insertMsmsPeaklist(msmsPeaks(peaks), {});
          }
        },
        "", "SELECT Id, MsmsPeaklistId, CAST(MZ AS INTEGER) FROM MsmsPeak ORDER BY rowid", expected}});
}

TEST_F(InsertTest, ProcessingParameters) {
  run({
      {"bound to the analysis or not, in order, texts unchanged",
       [](TimsFeatureWriter& w) {
         // The quotes and the SQL fragment have to come back as plain text, which holds only if
         // the value is not spliced into a statement.
         w.insertProcessingParameters({{"Ms.enable", "true"}, {"Ms.name", "it's \"quoted\"; DROP TABLE Analysis"}},
                                      true);
         // Passing false leaves AnalysisId NULL, while the two parameters before it carry analysis
         // row 1. The ids continue across both calls.
         w.insertProcessingParameters({{"global", ""}}, false);
       },
       "", "SELECT Id, Name, ParameterValue, AnalysisId FROM ProcessingParameter ORDER BY Id",
       {{"1", "Ms.enable", "true", "1"},
        {"2", "Ms.name", "it's \"quoted\"; DROP TABLE Analysis", "1"},
        {"3", "global", "", "NULL"}}},
  });
}

// A NaN in a column that must hold a number would make SQLite refuse the row and end the whole
// transaction. Such a row is skipped with one WARN naming it, and so are the rows that refer to
// it; the rest of the file is written and close() reports the count.
TEST_F(InsertTest, RowsThatCannotBeStoredAreSkippedWithTheRowsThatReferToThem) {
  double const nan = std::numeric_limits<double>::quiet_NaN();
  // Has no error field, unlike InsertCase: in these scenarios the writer must not fail, and the
  // log lines are checked instead.
  struct Case {
    char const* label;
    std::function<void(TimsFeatureWriter&)> act;
    std::string query;
    Rows rows;
    std::vector<std::string> warnings;  // beginnings of the WARN lines, in order
  };
  // Two parallel chains, cluster 40 to feature 70 and cluster 41 to feature 71, both assigned to
  // precursor 8. Losing one cluster must cut its own chain and leave the other whole.
  auto const clustersAndFeatures = [](TimsFeatureWriter& w, ClusterTable const& clusterTable) {
    w.insertTimsClusters(clusterTable, true);
    w.insertFeature(features({feature(70, 500.0, 2, {{40, 1.0, true}}), feature(71, 700.0, 1, {{41, 1.0, true}})}));
    w.insertPrecursorInformation({precursor(8)});
    w.insertPrecursorFeatureMapping({{8, {70, 71}}});
  };
  std::vector<Case> const cases = {
      {"a precursor without readable frames: the others, the features and their assignment are kept",
       [&](TimsFeatureWriter& w) {
         w.insertTimsClusters(clusters({cluster(40, 500.0)}), false);
         w.insertFeature(features({feature(70, 500.0, 2, {{40, 1.0, true}})}));
         // Carries a frame so that the expected MsmsFrame count of 0 proves that the frames of a
         // skipped precursor are left out with it.
         PrecursorInfo broken = precursor(9, QuelfInfo{3000, 0.95, 0.9, 1.0, {3001}});
         // Three fields are NaN but a single warning is expected, naming RT: a row is reported
         // once, not once per bad field.
         broken.rt = broken.monoisotopicMz = broken.isolationMz = nan;
         w.insertPrecursorInformation({precursor(8), broken, precursor(10)});
         // The reference to 9 is dropped without an exception, unlike one to an unknown precursor.
         // The remaining links are 1 and 2, so precursor 10 got row 2 and the skipped row used up
         // no id.
         w.insertPrecursorFeatureMapping({{8, {70}}, {9, {70}}, {10, {70}}});
         // Of the two precursors only 10 can be linked. The peak list and its charge state are
         // still written.
         w.insertChargeStates(chargeStates({{300.0, 1, 3u, {3u}}}), msmsPeaks({{3, 300.0}}), {9, 10});
       },
       "SELECT (SELECT group_concat(PrecursorId) FROM Precursor), (SELECT count(*) FROM MsmsFrame), "
       "(SELECT count(*) FROM LcTimsMsFeature), (SELECT group_concat(PrecursorId) FROM FeaturePrecursorMapping), "
       "(SELECT group_concat(PrecursorId) FROM MsmsPeaklistToPrecursor), (SELECT count(*) FROM DeisotopedChargeState)",
       {{"8,10", "0", "1", "1,2", "2", "1"}},
       {"Tims feature file '" + path + "': precursor #9 not stored (RT is NaN)"}},
      {"a cluster with a NaN bound: its raw peaks and the feature it belongs to are left out",
       [&](TimsFeatureWriter& w) {
         auto broken = cluster(41, 700.0, rawPeaks({700.001}));
         // One bad bound is enough to lose the cluster. Its raw peak, feature 71 and that
         // feature's assignment go too, but only the cluster and the feature get a warning.
         broken.get<ClusterInterval<qarn::algorithm::tags::RT>>().upper = nan;
         clustersAndFeatures(w, clusters({cluster(40, 500.0, rawPeaks({500.001})), broken}));
       },
       "SELECT (SELECT group_concat(ClusterId) FROM LcTimsMsCluster), (SELECT count(*) FROM RawPeaks), "
       "(SELECT group_concat(FeatureId) FROM LcTimsMsFeature), (SELECT count(*) FROM FeatureClusterMapping), "
       "(SELECT count(*) FROM FeaturePrecursorMapping)",
       {{"40", "1", "70", "1", "1"}},
       {"Tims feature file '" + path + "': cluster id 41 not stored (RT_upper is NaN)",
        "Tims feature file '" + path + "': feature id 71 not stored (its cluster id 41 was not stored)"}},
      {"a raw peak and an MS/MS peak with NaN: each alone, and the charge state on that peak",
       [&](TimsFeatureWriter& w) {
         RawPeakTable peaks = rawPeaks({500.001, 500.002});
         // Third in the list, yet reported as raw peak 2: raw peaks have no id, so the message
         // gives their position counted from 0.
         peaks.push_back({500.003, 60.5, nan, 1000.0});
         w.insertTimsClusters(clusters({cluster(40, 500.0, peaks)}), true);
         w.insertPrecursorInformation({precursor(8)});
         MsmsPeakTable msms = msmsPeaks({{3, 300.0}, {4, 400.0}});
         msms.push_back({5, 500.0, nan});
         // The second state's monoisotopic peak 4 is stored, but its link to 5 is not possible, so
         // the state is dropped whole rather than kept with fewer peaks. Peak 4 itself stays.
         w.insertChargeStates(chargeStates({{300.0, 1, 3u, {3u}}, {400.0, 2, 4u, {4u, 5u}}}), msms, {8});
       },
       "SELECT (SELECT count(*) FROM RawPeaks), (SELECT count(*) FROM MsmsPeak), "
       "(SELECT group_concat(MZ) FROM DeisotopedChargeState), (SELECT count(*) FROM MsmsPeaklistToPrecursor)",
       {{"2", "2", "300.0", "1"}},
       {"Tims feature file '" + path + "': raw peak 2 of cluster id 40 not stored (Mobility is NaN)",
        "Tims feature file '" + path + "': MS/MS peak id 5 not stored (Intensity is NaN)",
        "Tims feature file '" + path + "': charge state with m/z 400.000000 not stored (its peak id 5 was not stored)"}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.label);
    boost::filesystem::remove(path);
    // A fresh log for each case.
    log = boost::make_shared<RecordingSink>();
    auto impl = boost::make_shared<qarn::logging::Logger::Impl>();
    impl->name = RecordingSink::name;
    impl->level = Level::INFO;
    impl->sinks.push_back(qarn::logging::impl::SinkInfo{log, Level::TRACE});
    // Has to be set before open(), which passes the options on. The logger built by the fixture
    // still writes to the earlier sink, so replacing log alone would leave the new one empty.
    options.logger = qarn::logging::Logger(qarn::logging::Logger::Init{impl});
    {
      TimsFeatureWriter writer = open();
      c.act(writer);
      EXPECT_FALSE(writer.failed());
      // Equals the number of named rows: raw peaks, frames and links lost along with their owner
      // are not counted.
      EXPECT_EQ(writer.skippedRows(), c.warnings.size());
      writer.close();
    }
    EXPECT_EQ(Inspector(path).rows(c.query), c.rows);
    std::vector<std::string> warnings = log->messages(Level::WARN);
    // One more than the named rows, for the summary that close() logs. This is an ASSERT because
    // the lines below index into the list and take its last element.
    ASSERT_EQ(warnings.size(), c.warnings.size() + 1);
    // Only the beginning is fixed, so the writer may add further detail after it.
    for (std::size_t k = 0; k < c.warnings.size(); ++k) EXPECT_THAT(warnings[k], testing::StartsWith(c.warnings[k]));
    EXPECT_EQ(warnings.back(), "Tims feature file '" + path + "': " + std::to_string(c.warnings.size()) +
                                   " rows that could not be stored were skipped");
  }
}

// A flood of such rows names the first ones and counts the rest.
TEST_F(InsertTest, OnlyTheFirstSkippedRowsAreNamed) {
  RawPeakTable peaks;
  // All 100 raw peaks are unusable through their m/z, while the cluster that holds them is valid.
  for (int k = 0; k < 100; ++k) peaks.push_back({std::numeric_limits<double>::quiet_NaN(), 60.5, 0.9, 1000.0});
  {
    TimsFeatureWriter writer = open();
    writer.insertTimsClusters(clusters({cluster(40, 500.0, peaks)}), true);
    EXPECT_EQ(writer.skippedRows(), 100u);
    writer.close();
  }
  // The cluster row stays although none of its raw peaks could be stored; a loss spreads to rows
  // that refer to the lost one, not to the row it refers to.
  EXPECT_EQ(Inspector(path).count("LcTimsMsCluster"), 1);
  auto const warnings = log->messages(Level::WARN);
  // Twenty named rows, one notice that the rest are only counted, and the summary from close(): 20
  // + 1 + 1 = 22.
  ASSERT_EQ(warnings.size(), 22u);
  EXPECT_THAT(warnings[20], testing::HasSubstr("further rows that cannot be stored are only counted"));
  EXPECT_THAT(warnings[21], testing::HasSubstr("100 rows that could not be stored were skipped"));
}

}  // namespace
}  // namespace feature_file_test
