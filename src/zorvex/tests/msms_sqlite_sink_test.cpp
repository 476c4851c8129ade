// The MS/MS result-file sink on ".features" files written by the feature writer node: peak
// lists, peaks, charge states and their links, fill peaks, completion and failures.
#include <zorvex/algos/msms_sqlite_sink.hpp>

#include "compound_fixture.hpp"
#include "features_file_fixture.hpp"
#include "sink_test_support.hpp"

#include <qarn/io/timsfeature/invalid_id.hpp>
#include <qarn/test_support/log_capture.hpp>
#include <qarn/test_support/temp_dir.hpp>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace zorvex_sink_test;
using qarn::test_support::capturedLog;
using qarn::test_support::linesOf;
using qarn::test_support::TempDir;
using qarn::zvx::FeatureFinder3d;
using qarn::zvx::FeatureFinder4d;
using qarn::zvx::MsmsSqliteOutput;
using qarn::zvx::ZorvexCompound;
using Rows = std::vector<std::vector<double>>;
namespace fs = boost::filesystem;

// Passed to linesOf with a level. Some tests compare the result as a whole, even with the empty
// string, so an extra line from this logger at that level makes them fail.
char const* const kLogger = "qarn.zvx.MsmsSqliteOutput";

/// An acquisition folder "run7.d" whose ".features" file the feature writer wrote with the
/// precursors 7 and 9.
struct Acquisition {
  // The order of these members matters: folder and info are built from dir, and features from
  // folder, and members are initialised in the order of their declaration.
  TempDir dir{"zorvex-msms"};
  fs::path folder = dir.path() / "run7.d";
  qarn::io::mavo::MsInputInfo info = acquisition(dir.path().string(), "run7.d");
  std::string features = (folder / "run7.d.features").string();

  // With write set to false the folder exists but stays empty, so a test can write the file later
  // or check with fs::is_empty that the sink created nothing.
  explicit Acquisition(bool write = true) {
    fs::create_directories(folder);
    if (write) writeFeaturesFile(info, {7, 9});
  }
};

// The tests vary just the precursor number and the peaks; the other precursor fields are the same
// for every compound. The list is taken by value and moved in, so callers can pass a temporary or
// give up their own list.
ZorvexCompound compoundOf(unsigned long precursor, alg::MsDeconvolutionCompoundList list) {
  ZorvexCompound c;
  c.compoundList = std::move(list);
  c.precursorInfo = makePrecursor(precursor, 60.0, 500.0, 2);
  return c;
}

/// Peaks 0..4 at m/z 200, 201, 300, 400, 450 (indices 100..104): a doubly charged component over
/// 0 and 1 (main 0), one of unknown charge over 2, and the unassigned 3 and 4.
ZorvexCompound typicalCompound(unsigned long precursor) {
  // The last number of a ComponentDef counts within the component's own peaks, not within the
  // whole list: the 0 after {2} means peak 2 at m/z 300. The final 100 is the index of the first
  // peak. Each component sits in a group of its own.
  return compoundOf(precursor,
                    makeList({{200.0, 1000.0f}, {201.0, 500.0f}, {300.0, 300.0f}, {400.0, 40.0f}, {450.0, 5.0f}},
                             {{ComponentDef{2, {0, 1}, 0}}, {ComponentDef{{}, {2}, 0}}}, kProtonAdduct, 100));
}

// Takes the values by copy because it appends the "enable" entry, without which the sink does
// nothing. DisabledOpensNothing therefore calls configure directly.
template <class FF = FeatureFinder4d>
void configureSink(MsmsSqliteOutput<FF>& body, std::vector<std::pair<std::string, boost::any>> values) {
  values.emplace_back("enable", true);
  configure(body, values);
}

// Follows one item through all the tables the sink fills: the peak list, its peaks, the charge
// states, the links between charge states and peaks, and the link to the precursor.
TEST(MsmsSqliteSink, StoresPeakListsPeaksChargeStatesAndLinks) {
  Acquisition acq;
  {
    MsmsSqliteOutput<FeatureFinder4d> body;
    configureSink(body, {});
    // The file is opened by the first item and not by the configuration, so the log is captured
    // around consume.
    std::string const log = capturedLog([&] { body.consume(acq.info, typicalCompound(9), noMeta()); });
    EXPECT_NE(linesOf(log, "INFO ", kLogger).find("Opened file '" + acq.features + "'"), std::string::npos) << log;
    // The query goes to the file by its path and not through body, so it sees what another reader
    // of the file would see at this moment.
    EXPECT_EQ(queryNumber(acq.features, "SELECT count(*) FROM MsmsPeaklist"), 0.0) << "nothing visible before commit";
    body.commit();
  }
  // The components' peaks, then the fill peaks of topN 150 above intensity 10.
  EXPECT_EQ(queryNumbers(acq.features, "SELECT MZ, Intensity FROM MsmsPeak ORDER BY Id"),
            (Rows{{200.0, 1000.0}, {201.0, 500.0}, {300.0, 300.0}, {400.0, 40.0}}));
  // A charge state takes its m/z from the main peak and its intensity from the sum of its peaks:
  // 1000 + 500 = 1500 for the first. The component of unknown charge gets charge 0.
  EXPECT_EQ(queryNumbers(acq.features, "SELECT c.MZ, c.Intensity, c.Charge, p.MZ FROM DeisotopedChargeState c "
                                       "JOIN MsmsPeak p ON p.Id = c.MonoisotopicMsmsPeakId ORDER BY c.Id"),
            (Rows{{200.0, 1500.0, 2.0, 200.0}, {300.0, 300.0, 0.0, 300.0}}));
  // Three links come from two peaks of the first component and one of the second. The fill peak at
  // 400 is stored too but belongs to no charge state, so it has no link.
  EXPECT_EQ(queryNumbers(acq.features, "SELECT c.Charge, p.MZ FROM DeisotopedChargeStateToMsmsPeak l "
                                       "JOIN DeisotopedChargeState c ON c.Id = l.DeisotopedChargeStateId "
                                       "JOIN MsmsPeak p ON p.Id = l.MsmsPeakId ORDER BY c.Id, p.MZ"),
            (Rows{{2.0, 200.0}, {2.0, 201.0}, {0.0, 300.0}}));
  // The link holds the row Id of the Precursor table, while the 9 given to the compound is in its
  // PrecursorId column; hence the join.
  EXPECT_EQ(queryNumbers(acq.features, "SELECT pr.PrecursorId FROM MsmsPeaklistToPrecursor l "
                                       "JOIN Precursor pr ON pr.Id = l.PrecursorId"),
            (Rows{{9.0}}));
  EXPECT_EQ(queryNumber(acq.features, "SELECT count(*) FROM LcTimsMsFeature"), 1.0) << "the feature rows stay";
  EXPECT_EQ(queryText(acq.features, "PRAGMA integrity_check"), "ok");
}

// Items are kept and stored together; across the groups and the rest stored at commit the rows
// keep the item order, each peak list with its own peaks and charge states. An unknown precursor
// still fails its own item, with rows of earlier items kept but not yet stored.
TEST(MsmsSqliteSink, ItemsStoredTogetherKeepTheirOrderAndTheirOwnRows) {
  using Body = MsmsSqliteOutput<FeatureFinder4d>;
  // Two full groups and three items more, so that both ways of storing are used: the group insert
  // and the remainder stored at commit.
  std::size_t const items = 2 * Body::kPeakListsPerInsert + 3;
  Acquisition acq;
  {
    Body body;
    configureSink(body, {});
    // The precursors run 9, 7, 7, 9, 7, 7 and so on, so peak lists stored in another order would
    // show up as wrong precursor links.
    for (std::size_t i = 0; i < items; ++i) body.consume(acq.info, typicalCompound(i % 3 == 0 ? 9 : 7), noMeta());
    body.commit();
  }
  EXPECT_EQ(queryNumber(acq.features, "SELECT count(*) FROM MsmsPeaklist"), static_cast<double>(items));
  Rows expected;
  // Row ids start at 1, so item i becomes peak list i + 1.
  for (std::size_t i = 0; i < items; ++i) expected.push_back({static_cast<double>(i + 1), i % 3 == 0 ? 9.0 : 7.0});
  EXPECT_EQ(queryNumbers(acq.features, "SELECT l.MsmsPeaklistId, pr.PrecursorId FROM MsmsPeaklistToPrecursor l "
                                       "JOIN Precursor pr ON pr.Id = l.PrecursorId ORDER BY l.MsmsPeaklistId"),
            expected);
  // Every list: peaks 4(k-1)+1..4k, charge states 2(k-1)+1..2k whose peaks are the list's own.
  EXPECT_EQ(queryNumber(acq.features, "SELECT count(*) FROM MsmsPeak WHERE Id != 4 * (MsmsPeaklistId - 1) + 1 + "
                                      "(SELECT count(*) FROM MsmsPeak q WHERE q.MsmsPeaklistId = MsmsPeak.MsmsPeaklistId "
                                      "AND q.Id < MsmsPeak.Id)"),
            0.0);
  // Counts the rows that break the rule, so 0 is the pass. In SQLite a comparison yields 0 or 1:
  // list 3 must have charge state 2 * 2 + 1 = 5 for charge 2 and 6 for the unknown charge stored
  // as 0.
  EXPECT_EQ(queryNumber(acq.features, "SELECT count(*) FROM DeisotopedChargeState c JOIN MsmsPeak p "
                                      "ON p.Id = c.MonoisotopicMsmsPeakId WHERE p.MsmsPeaklistId != c.MsmsPeaklistId "
                                      "OR c.Id != 2 * (c.MsmsPeaklistId - 1) + 1 + (c.Charge = 0)"),
            0.0);
  // Looks for links that lead from a charge state to a peak of another list, which would happen if
  // ids were offset wrongly when several items are stored in one insert.
  EXPECT_EQ(queryNumber(acq.features, "SELECT count(*) FROM DeisotopedChargeStateToMsmsPeak l "
                                      "JOIN DeisotopedChargeState c ON c.Id = l.DeisotopedChargeStateId "
                                      "JOIN MsmsPeak p ON p.Id = l.MsmsPeakId WHERE p.MsmsPeaklistId != c.MsmsPeaklistId"),
            0.0);
  // Two links for the first component and one for the second make three per item. This also rules
  // out that the check above passed because the table was empty.
  EXPECT_EQ(queryNumber(acq.features, "SELECT count(*) FROM DeisotopedChargeStateToMsmsPeak"), 3.0 * items);

  Acquisition failing;
  Body body;
  configureSink(body, {});
  // Keeps one item fewer than a full group, so the next one would complete it. The unknown
  // precursor arrives while the earlier items are still waiting.
  for (std::size_t i = 0; i + 1 < Body::kPeakListsPerInsert; ++i) body.consume(failing.info, typicalCompound(7), noMeta());
  EXPECT_THROW(body.consume(failing.info, typicalCompound(99), noMeta()), qarn::io::timsfeature::InvalidId);
  // After a failed item the sink refuses to commit, so the valid items before it are not stored
  // either.
  EXPECT_THROW(body.commit(), std::runtime_error);
  EXPECT_EQ(queryNumber(failing.features, "SELECT count(*) FROM MsmsPeaklist"), 0.0);
}

// While the feature writer of the run still writes the file, items only keep their rows: the
// file need not exist yet. Once it is written, the next item (or the commit) opens it, checks the
// kept precursors and stores everything in item order; a file the run did not write fails there.
TEST(MsmsSqliteSink, ItemsBeforeTheFeaturesFileIsWrittenAreKeptAndStoredInOrder) {
  // The kept items can be stored from two places, the next consume or the commit, and both must
  // give the same order.
  for (bool moreItemsAfter : {true, false}) {
    SCOPED_TRACE(moreItemsAfter ? "stored by the next item" : "stored at commit");
    Acquisition acq(false);
    // The test plays the feature writer here: it shares the flag with the sink and sets it once
    // the file is complete.
    auto written = std::make_shared<std::atomic<bool>>(false);
    MsmsSqliteOutput<FeatureFinder4d> body;
    configureSink(body, {});
    // Without this flag the sink expects the file to be there at the first item and fails if it is
    // not, as WithoutAFeaturesFileTheFirstItemFailsAndCreatesNoFile shows.
    body.setFeaturesWrittenFlag(written);
    std::string const log = capturedLog([&] {
      body.consume(acq.info, typicalCompound(9), noMeta());
      body.consume(acq.info, typicalCompound(7), noMeta());
    });
    // No "Opened file" line may appear while the flag is false, and the folder must stay empty:
    // the sink neither opens nor creates the file early.
    EXPECT_EQ(linesOf(log, "INFO ", kLogger), "");
    EXPECT_TRUE(fs::is_empty(acq.folder));
    writeFeaturesFile(acq.info, {7, 9});
    // Set after the file is written, never before, because the sink takes a true flag as leave to
    // open the file at its next call.
    written->store(true);
    if (moreItemsAfter) body.consume(acq.info, typicalCompound(9), noMeta());
    body.commit();
    // 9 comes before 7, so rows sorted by precursor number would not match; the expected order is
    // that of the items.
    Rows expected{{9.0}, {7.0}};
    if (moreItemsAfter) expected.push_back({9.0});
    EXPECT_EQ(queryNumbers(acq.features, "SELECT pr.PrecursorId FROM MsmsPeaklistToPrecursor l "
                                         "JOIN Precursor pr ON pr.Id = l.PrecursorId ORDER BY l.MsmsPeaklistId"),
              expected);
  }

  // The file exists already, but the flag is still false, so the sink cannot check precursor 99
  // when the item arrives. The consume call succeeds and the error comes at the commit.
  Acquisition unknown;
  auto written = std::make_shared<std::atomic<bool>>(false);
  MsmsSqliteOutput<FeatureFinder4d> body;
  configureSink(body, {});
  body.setFeaturesWrittenFlag(written);
  body.consume(unknown.info, typicalCompound(7), noMeta());
  body.consume(unknown.info, typicalCompound(99), noMeta());
  written->store(true);
  std::string const error = errorOf([&] { body.commit(); });
  EXPECT_NE(error.find("Invalid precursorId [99]"), std::string::npos) << error;
  // The valid item for precursor 7 is not stored either: one unknown precursor among the kept
  // items fails them all.
  EXPECT_EQ(queryNumber(unknown.features, "SELECT count(*) FROM MsmsPeaklist"), 0.0);

  Acquisition none(false);
  MsmsSqliteOutput<FeatureFinder4d> notWritten;
  configureSink(notWritten, {});
  auto failedWriter = std::make_shared<std::atomic<bool>>(false);
  notWritten.setFeaturesWrittenFlag(failedWriter);
  // An empty string from the locator means that this run has no such file. The flag alone does not
  // prove that a file was written.
  notWritten.setFeaturesFileLocator([](std::string const&) { return std::string(); });
  notWritten.consume(none.info, typicalCompound(7), noMeta());
  failedWriter->store(true);
  std::string const missing = errorOf([&] { notWritten.commit(); });
  // rfind with position 0 can match just at the start of the string, so this checks that the
  // message begins with the given text.
  EXPECT_EQ(missing.rfind("Couldn't open output file " + none.features + ": this run has not written it", 0), 0u) << missing;
  EXPECT_TRUE(fs::is_empty(none.folder));
}

TEST(MsmsSqliteSink, AllRawPeaksOrOnlyTheComponentsPeaks) {
  struct Case {
    char const* name;
    std::vector<std::pair<std::string, boost::any>> settings;
    Rows peaks;
  };
  // The components hold the peaks at 200, 201 and 300. Of the unassigned peaks 400 has intensity
  // 40 and 450 has 5, so topN 1 adds 400, while writeAllRawPeaks stores even the weak 450.
  std::vector<Case> const cases = {
      {"every peak in peak-list order, no fill step",
       {{"writeAllRawPeaks", true}},
       {{200.0}, {201.0}, {300.0}, {400.0}, {450.0}}},
      {"fill value 0: only the components' peaks", {{"fillNonDeconvolutedValue", 0.0}}, {{200.0}, {201.0}, {300.0}}},
      {"topN 1", {{"fillNonDeconvolutedValue", 1.0}}, {{200.0}, {201.0}, {300.0}, {400.0}}},
  };
  for (Case const& c : cases) {
    Acquisition acq;
    // Uses the FeatureFinder3d variant, so the peak selection is run for both template arguments
    // across the tests.
    MsmsSqliteOutput<FeatureFinder3d> body;
    configureSink(body, c.settings);
    body.consume(acq.info, typicalCompound(7), noMeta());
    body.commit();
    EXPECT_EQ(queryNumbers(acq.features, "SELECT MZ FROM MsmsPeak ORDER BY Id"), c.peaks) << c.name;
    // The settings choose which peaks are stored; the charge states come from the components and
    // stay at two in each case.
    EXPECT_EQ(queryNumber(acq.features, "SELECT count(*) FROM DeisotopedChargeState"), 2.0) << c.name;
  }
}

TEST(MsmsSqliteSink, ThresholdFillExample) {
  // Three components, the largest of summed intensity 5000, and 40 unassigned peaks; 0.01 gives
  // the threshold 50: the 12 most intense are stored whatever their intensity, then those from
  // intensity 50 upwards (100 - 2.5 i for i up to 20).
  std::vector<PeakDef> peaks = {{900.0, 5000.0f}, {800.0, 3.0f}, {700.0, 2.0f}};
  // Multiples of 2.5 are exact in float, so peak 20 has exactly 100 - 50 = 50 and tests that the
  // threshold itself is included. Peak 21 has 47.5 and is left out.
  for (int i = 0; i < 40; ++i) peaks.push_back({100.0 + i, 100.0f - 2.5f * static_cast<float>(i)});
  auto list = makeList(peaks, {{ComponentDef{1, {0}, 0}}, {ComponentDef{1, {1}, 0}, ComponentDef{2, {2}, 0}}});
  Acquisition acq;
  MsmsSqliteOutput<FeatureFinder4d> body;
  // boost::any keeps the exact type it is given, so the strategy is wrapped in std::string; a bare
  // literal would be held as a char pointer.
  configureSink(body, {{"fillStrategy", std::string("threshold")}, {"fillNonDeconvolutedValue", 0.01}});
  body.consume(acq.info, compoundOf(7, std::move(list)), noMeta());
  body.commit();
  // Three component peaks, stored although two are far below the threshold, and the fill peaks 0
  // to 20. The 12 most intense end at 72.5, so here the threshold decides where the fill stops.
  EXPECT_EQ(queryNumber(acq.features, "SELECT count(*) FROM MsmsPeak"), 3.0 + 21.0);
  // The fill peaks lie at m/z 100 to 139. The limit of 200 keeps out the component peaks of
  // intensity 3 and 2, which would otherwise be the minimum.
  EXPECT_EQ(queryNumber(acq.features, "SELECT min(Intensity) FROM MsmsPeak WHERE MZ < 200"), 50.0);
}

TEST(MsmsSqliteSink, APeakSharedByTwoComponentsIsStoredTwice) {
  Acquisition acq;
  MsmsSqliteOutput<FeatureFinder4d> body;
  // The fill is switched off so that each stored row comes from a component and the second 200.5
  // cannot be a fill peak.
  configureSink(body, {{"fillNonDeconvolutedValue", 0.0}});
  auto list = makeList({{200.0, 100.0f}, {200.5, 80.0f}, {201.0, 60.0f}},
                       {{ComponentDef{2, {0, 1}, 0}}, {ComponentDef{1, {1, 2}, 0}}});
  body.consume(acq.info, compoundOf(7, std::move(list)), noMeta());
  body.commit();
  // Three input peaks give four rows, since each component writes its own peaks: 200.0 and 200.5
  // for the first, 200.5 and 201.0 for the second.
  EXPECT_EQ(queryNumbers(acq.features, "SELECT MZ FROM MsmsPeak ORDER BY Id"), (Rows{{200.0}, {200.5}, {200.5}, {201.0}}));
  // Both charge states link to a stored row of the shared peak.
  EXPECT_EQ(queryNumbers(acq.features, "SELECT l.DeisotopedChargeStateId, p.MZ FROM DeisotopedChargeStateToMsmsPeak l "
                                       "JOIN MsmsPeak p ON p.Id = l.MsmsPeakId WHERE p.MZ = 200.5 ORDER BY 1"),
            (Rows{{1.0, 200.5}, {2.0, 200.5}}));
}

// An empty peak list is not an error: it gets its row and its precursor link, and a DEBUG line
// reports it.
TEST(MsmsSqliteSink, CompoundWithoutPeaksStillGetsItsPeakList) {
  Acquisition acq;
  MsmsSqliteOutput<FeatureFinder4d> body;
  configureSink(body, {});
  std::string const log = capturedLog([&] { body.consume(acq.info, compoundOf(7, makeList({}, {})), noMeta()); });
  EXPECT_NE(linesOf(log, "DEBUG", kLogger).find("precursor #7 does not contain fragment peaks."), std::string::npos);
  body.commit();
  EXPECT_EQ(queryNumber(acq.features, "SELECT count(*) FROM MsmsPeaklist"), 1.0);
  EXPECT_EQ(queryNumber(acq.features, "SELECT count(*) FROM MsmsPeak"), 0.0);
  EXPECT_EQ(queryNumber(acq.features, "SELECT count(*) FROM MsmsPeaklistToPrecursor"), 1.0);
}

TEST(MsmsSqliteSink, UnknownPrecursorFailsTheRunAndLeavesNoMsmsRow) {
  // After the failure the run may end by commit, which must throw an error naming the file, or by
  // discard. Both must leave the same state.
  for (bool commitAnyway : {true, false}) {
    Acquisition acq;
    MsmsSqliteOutput<FeatureFinder4d> body;
    configureSink(body, {});
    body.consume(acq.info, typicalCompound(7), noMeta());
    EXPECT_THROW(body.consume(acq.info, typicalCompound(99), noMeta()), qarn::io::timsfeature::InvalidId);
    if (commitAnyway) {
      std::string const error = errorOf([&] { body.commit(); });
      EXPECT_NE(error.find(acq.features), std::string::npos) << error;
    } else {
      body.discard();
    }
    // Precursor 7 was accepted before the failure, yet its rows are gone too: the MS/MS rows of a
    // run are stored together or not at all.
    EXPECT_EQ(queryNumber(acq.features, "SELECT count(*) FROM MsmsPeaklist"), 0.0);
    EXPECT_EQ(queryNumber(acq.features, "SELECT count(*) FROM MsmsPeak"), 0.0);
    EXPECT_EQ(queryNumber(acq.features, "SELECT count(*) FROM LcTimsMsFeature"), 1.0);
    EXPECT_EQ(queryText(acq.features, "PRAGMA integrity_check"), "ok");
  }
}

TEST(MsmsSqliteSink, WithoutAFeaturesFileTheFirstItemFailsAndCreatesNoFile) {
  Acquisition acq(false);
  MsmsSqliteOutput<FeatureFinder4d> body;
  configureSink(body, {});
  std::string const error = errorOf([&] { body.consume(acq.info, typicalCompound(7), noMeta()); });
  EXPECT_EQ(error.rfind("Couldn't open output file " + acq.features + ": ", 0), 0u) << error;
  // Discarding must also work when no file was ever opened, and it must not create one.
  body.discard();
  EXPECT_TRUE(fs::is_empty(acq.folder));
}

TEST(MsmsSqliteSink, AnInvalidFileCannotBeOpened) {
  Acquisition acq(false);
  qarn::test_support::writeFile(acq.features, "not a database\n");
  MsmsSqliteOutput<FeatureFinder4d> body;
  configureSink(body, {});
  std::string const error = errorOf([&] { body.consume(acq.info, typicalCompound(7), noMeta()); });
  EXPECT_EQ(error.rfind("Couldn't open output file " + acq.features + ": ", 0), 0u) << error;
  // The failed open must leave the content as it was; the sink does not replace an unusable file
  // with a new database.
  EXPECT_EQ(qarn::test_support::readFile(acq.features), "not a database\n");
}

TEST(MsmsSqliteSink, DisabledOpensNothing) {
  Acquisition acq(false);
  MsmsSqliteOutput<FeatureFinder4d> body;
  // Configured without "enable", so the sink stays off. The folder holds no file, and an enabled
  // sink would therefore throw at the consume below.
  configure(body, {});
  body.consume(acq.info, typicalCompound(7), noMeta());
  body.commit();
  EXPECT_TRUE(fs::is_empty(acq.folder));
  EXPECT_EQ(body.fileName(), "");
}

TEST(MsmsSqliteSink, DiscardedOrAbandonedRunsLeaveTheFeatureRowsOnly) {
  Acquisition acq;
  {
    MsmsSqliteOutput<FeatureFinder4d> discarded;
    configureSink(discarded, {});
    discarded.consume(acq.info, typicalCompound(7), noMeta());
    discarded.discard();
    // A discarded sink takes no more items; it throws instead of dropping them silently.
    EXPECT_THROW(discarded.consume(acq.info, typicalCompound(9), noMeta()), std::logic_error);
  }
  {
    // This sink goes out of scope with neither commit nor discard, so its destructor must not
    // store the pending rows.
    MsmsSqliteOutput<FeatureFinder3d> abandoned;
    configureSink(abandoned, {});
    abandoned.consume(acq.info, typicalCompound(9), noMeta());
  }
  EXPECT_EQ(queryNumber(acq.features, "SELECT count(*) FROM MsmsPeaklist"), 0.0);
  EXPECT_EQ(queryNumber(acq.features, "SELECT count(*) FROM Precursor"), 2.0);
}

TEST(MsmsSqliteSink, AKilledRunLeavesTheFeatureRowsAndNoMsmsRows) {
  Acquisition acq;
  // A child process is needed because SIGKILL cannot be handled and runs no destructors. The sink
  // is created in the child, since an SQLite connection must not be carried across a fork.
  pid_t const child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The run dies between two compounds, its transaction open.
    MsmsSqliteOutput<FeatureFinder4d> body;
    configureSink(body, {});
    body.consume(acq.info, typicalCompound(7), noMeta());
    body.consume(acq.info, typicalCompound(9), noMeta());
    ::raise(SIGKILL);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Makes sure that the child died by the signal; had it ended normally, the checks below would
  // say nothing about a killed run.
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_EQ(queryText(acq.features, "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(queryNumber(acq.features, "SELECT count(*) FROM LcTimsMsFeature"), 1.0);
  EXPECT_EQ(queryNumber(acq.features, "SELECT count(*) FROM Precursor"), 2.0);
  EXPECT_EQ(queryNumber(acq.features, "SELECT count(*) FROM MsmsPeaklist"), 0.0);
  EXPECT_EQ(queryNumber(acq.features, "SELECT count(*) FROM MsmsPeak"), 0.0);
  // A later run writes the MS/MS rows into the same file.
  MsmsSqliteOutput<FeatureFinder4d> body;
  // The killed run must leave nothing behind that stops a new sink from opening the file and
  // committing.
  configureSink(body, {});
  body.consume(acq.info, typicalCompound(7), noMeta());
  body.commit();
  EXPECT_EQ(queryNumber(acq.features, "SELECT count(*) FROM MsmsPeaklist"), 1.0);
}

// A precursor without readable frames carries NaN fields; the feature writer skipped it. Its peak
// list is skipped with one WARN naming it, the count comes at the commit, and the other peak
// lists are stored. A precursor that is simply unknown still fails.
TEST(MsmsSqliteSink, APeakListWhosePrecursorCannotBeStoredIsSkipped) {
  Acquisition acq;
  MsmsSqliteOutput<FeatureFinder4d> body;
  configureSink(body, {});
  // Precursor 8 is not in the file either, so the NaN retention time set next is what separates a
  // skipped item from one that fails like precursor 99.
  ZorvexCompound broken = typicalCompound(8);
  broken.precursorInfo.rt = std::numeric_limits<double>::quiet_NaN();
  std::string const log = capturedLog([&] {
    body.consume(acq.info, typicalCompound(7), noMeta());
    body.consume(acq.info, broken, noMeta());
    body.consume(acq.info, typicalCompound(9), noMeta());
    body.commit();
  });
  // Compared as a whole: one line naming the precursor and the reason, then the count. The capture
  // includes the commit because the count is logged there.
  EXPECT_EQ(linesOf(log, "WARN ", kLogger), "MS/MS peak list of precursor #8 not stored in '" + acq.features +
                                                "': the precursor's RT is NaN\n1 MS/MS peak lists were not stored in '" +
                                                acq.features + "': their precursors could not be stored\n");
  EXPECT_EQ(queryNumbers(acq.features, "SELECT pr.PrecursorId FROM MsmsPeaklistToPrecursor l "
                                       "JOIN Precursor pr ON pr.Id = l.PrecursorId ORDER BY l.MsmsPeaklistId"),
            (Rows{{7.0}, {9.0}}));
}

// In a run whose ".features" file waits under a temporary name, the locator names it: the rows go
// there and the output name is not touched; a run that wrote no file fails the first item.
TEST(MsmsSqliteSink, TheLocatorNamesTheFileOfTheRun) {
  Acquisition acq;
  std::string const staged = acq.features + ".0a1b-2c3d-4e5f.tmp";
  fs::rename(acq.features, staged);
  {
    MsmsSqliteOutput<FeatureFinder4d> body;
    configureSink(body, {});
    // The locator is asked with the output name and answers with the staged one; for another name
    // it returns an empty string, which would make the item fail.
    body.setFeaturesFileLocator([&](std::string const& name) { return name == acq.features ? staged : std::string(); });
    body.consume(acq.info, typicalCompound(7), noMeta());
    body.commit();
    // The sink goes on reporting the output name, although the rows went into the staged file.
    EXPECT_EQ(body.fileName(), acq.features);
  }
  EXPECT_FALSE(fs::exists(acq.features));
  EXPECT_EQ(queryNumber(staged, "SELECT count(*) FROM MsmsPeaklist"), 1.0);

  MsmsSqliteOutput<FeatureFinder4d> none;
  configureSink(none, {});
  // The staged file still exists, but the sink relies on the locator's answer and does not look
  // for a file by itself.
  none.setFeaturesFileLocator([](std::string const&) { return std::string(); });
  std::string const error = errorOf([&] { none.consume(acq.info, typicalCompound(7), noMeta()); });
  EXPECT_EQ(error.rfind("Couldn't open output file " + acq.features + ": this run has not written it", 0), 0u) << error;
  EXPECT_FALSE(fs::exists(acq.features));
}

TEST(MsmsSqliteSink, ChargeStateTableOfAResult) {
  // Peak indices start at 40. The main position 1 of the first component is the peak at 200.5, so
  // its index is 40 + 1 = 41. Both components share one group here, and each still gets its own
  // row.
  auto list = makeList({{200.0, 10.0f}, {200.5, 8.0f}, {300.0, 3.0f}},
                       {{ComponentDef{-2, {0, 1}, 1}, ComponentDef{{}, {2}, 0}}}, kProtonAdduct, 40);
  // Static, so the table can be checked without a configured sink or a file.
  auto const table = MsmsSqliteOutput<FeatureFinder4d>::makeDeisotopedMsmsPeaklist(list);
  ASSERT_EQ(table.size(), 2u);
  namespace tags = qarn::algorithm::tags;
  auto const first = table.getRow(0);
  EXPECT_EQ(first.get<tags::MZ>(), 200.5) << "the main peak's m/z";
  EXPECT_EQ(first.get<tags::Intensity>(), 18.0);
  EXPECT_EQ(first.get<tags::Charge>(), -2);
  EXPECT_EQ(first.get<qarn::io::timsfeature::MonoIsotopicPeakIndex>(), std::optional<std::uint64_t>(41));
  EXPECT_EQ(first.get<qarn::io::timsfeature::PeakIndex>(), (std::vector<std::uint64_t>{40, 41}));
  EXPECT_EQ(table.getRow(1).get<tags::Charge>(), 0) << "unknown charge is stored as 0";

  // A main position of -1 means that the component has no main peak. The row would have no source
  // for its m/z and monoisotopic index, and the call throws instead of picking a peak.
  auto noMain = makeList({{200.0, 10.0f}}, {{ComponentDef{1, {0}, -1}}});
  EXPECT_THROW(MsmsSqliteOutput<FeatureFinder4d>::makeDeisotopedMsmsPeaklist(noMain), std::runtime_error);
}

}  // namespace
