// Whole runs of the LC-MS clustering body on hand-made maps: the rows it writes, what the
// parameters change, cancellation before and during the stream, and its log lines.
#include "lcms_clustering_test_support.hpp"

#include "log_recorder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lcms_test {
namespace {

namespace tags = qarn::algorithm::tags;
using qarn::algorithm::CharacteristicPoints;
using qarn::algorithm::characteristic_points_type;
using qarn::algorithm::kindOfCharacteristicPoint;
using clustering_test::ScopedLog;
using qarn::logging::Level;

// Expected values below rest on the indexes of these shapes: kHump has its apex of 90 at index 3,
// while kTwoHumps reaches 60 at indexes 3 and 9 with a low of 5 at index 6. Changing a value or a
// length moves the apex times and split sizes that the tests compare exactly.
std::vector<float> const kHump = {10, 30, 60, 90, 60, 30, 10};
std::vector<float> const kTwoHumps = {10, 20, 40, 60, 40, 20, 5, 20, 40, 60, 40, 20};

// Each call fills a table of its own, so rows from an earlier run on the same body cannot mix in
// and two results can be compared whole.
Result run(Body& body, Map const& map) {
  Result out;
  body.process(map, out);
  return out;
}

TEST(ClusteringWithSplittingRun, OneRowPerTraceInTheOrderTheyClose) {
  std::vector<SpectrumPeaks> spectra;
  addTrace(spectra, 0, 400.0, kHump, 7);    // closes at spectrum 9
  addTrace(spectra, 3, 700.0, kHump, 7);    // closes at spectrum 12
  addTrace(spectra, 2, 900.0, {50}, 3);     // too short
  addTrace(spectra, 12, 400.0, kHump, 7);   // same m/z after the first closed: a trace of its own
  Map const map = makeMap(spectra);
  auto body = configured();
  Result const out = run(*body, map);
  // A fatal check, because row 0 is read further down and must exist.
  ASSERT_EQ(rowSizes(out), (std::vector<std::size_t>{7, 7, 7}));
  EXPECT_EQ(out.getColumn<tags::MZ>(), (std::vector<double>{400.0, 700.0, 400.0}));
  // Spectrum s lies at RT 10 + 2s, so the apexes give 10 + 2 * 3 = 16, 10 + 2 * 6 = 22 and 10 + 2
  // * 15 = 40. A row carries the time of its strongest peak, not of its start or middle.
  EXPECT_EQ(out.getColumn<tags::RT>(), (std::vector<float>{16.0f, 22.0f, 40.0f}));  // apex spectra 3, 6, 15
  EXPECT_EQ(out.getColumn<tags::Intensity>(), (std::vector<float>{90, 90, 90}));
  // The weak flank belongs to the row: its first peak is the one of spectrum 0, at RT 10 with
  // kHump's first intensity, 10.
  EXPECT_EQ(rowPeaks(out, 0).front(), (RowPeak{10.0f, 400.0, 10}));
}

TEST(ClusteringWithSplittingRun, AValleyIsSplitOrOnlyRecorded) {
  std::vector<SpectrumPeaks> spectra;
  addTrace(spectra, 0, 400.0, kTwoHumps, 12);
  Map const map = makeMap(spectra);
  // The twelve peaks are shared out between the two rows without loss, six to each hump.
  EXPECT_EQ(rowSizes(run(*configured(), map)), (std::vector<std::size_t>{6, 6}));
  // As the 3D finder runs it: splitting off, checking on.
  Result const checked = run(*configured(ValueSet().with("doSplitting", false)), map);
  // Fatal as well, since the next check indexes the first row.
  ASSERT_EQ(rowSizes(checked), std::vector<std::size_t>{12});
  // Index 6 counts within the trace's own peaks and is the low value 5 between the apexes at 3 and
  // 9.
  EXPECT_EQ(checked.getColumn<CharacteristicPoints>()[0],
            (characteristic_points_type{{kindOfCharacteristicPoint::maximum, 6}}));
}

TEST(ClusteringWithSplittingRun, PpmTolerancesAreTakenAtEachMz) {
  // Two peaks 0.006 apart at m/z 500 and at m/z 1000 in every spectrum: 10 ppm is 0.005 at 500,
  // which keeps them apart, and 0.01 at 1000, which joins them into one trace.
  std::vector<SpectrumPeaks> spectra;
  addTrace(spectra, 0, 500.0, {100}, 6);
  addTrace(spectra, 0, 500.006, {50}, 6);
  addTrace(spectra, 0, 1000.0, {100}, 6);
  addTrace(spectra, 0, 1000.006, {50}, 6);
  Map const map = makeMap(spectra);
  // The unit must be set along with the number; 10 is meant as ppm here, whereas the second run
  // below gives its tolerance as an absolute m/z width.
  Result const ppm = run(*configured(ValueSet().with("mzTolerance", 10.0).with("mzToleranceUnit", std::string("ppm"))), map);
  // The joined trace still reports 1000.0, the m/z of its stronger peaks, and no average with
  // 1000.006. The order is not by m/z either: the traces of intensity 100 come before the one of
  // 50.
  EXPECT_EQ(ppm.getColumn<tags::MZ>(), (std::vector<double>{500.0, 1000.0, 500.006}));
  // With a fixed 0.005 the distance of 0.006 is too wide at both masses, so all four traces stay
  // apart.
  Result const da = run(*configured(ValueSet().with("mzTolerance", 0.005)), map);
  EXPECT_EQ(da.getColumn<tags::MZ>(), (std::vector<double>{500.0, 1000.0, 500.006, 1000.006}));
}

TEST(ClusteringWithSplittingRun, TheStreamAlwaysBridgesOneMissingSpectrumWhateverTheAllowance) {
  std::vector<SpectrumPeaks> spectra(12);
  // Spectra 3 and 6 lack the peak. Each gap is a single spectrum, so all eight peaks end in one
  // row.
  for (std::size_t s : {0, 1, 2, 4, 5, 7, 8, 9}) spectra[s].emplace_back(400.0, 50);  // two gaps of one
  std::vector<SpectrumPeaks> twoGaps(14);
  // Spectra 5 and 6 are both missing, one more than is bridged, which leaves five peaks on either
  // side.
  for (std::size_t s : {0, 1, 2, 3, 4, 7, 8, 9, 10, 11}) twoGaps[s].emplace_back(400.0, 50);
  // The same sizes are expected for 0, 1 and 5: a value of 0 does not forbid the bridge and 5 does
  // not widen it.
  for (int allowance : {0, 1, 5}) {
    auto body = configured(ValueSet().with("maxNumMissingSpectra", allowance));
    EXPECT_EQ(rowSizes(run(*body, makeMap(spectra))), std::vector<std::size_t>{8}) << allowance;
    EXPECT_EQ(rowSizes(run(*body, makeMap(twoGaps))), (std::vector<std::size_t>{5, 5})) << allowance;
  }
}

TEST(ClusteringWithSplittingRun, AMapWithoutSpectraGivesNoRows) {
  auto body = configured();
  ScopedLog log(body->logger(), Level::DEBUG);
  Result out;
  body->process(Map(), out);
  EXPECT_EQ(out.size(), 0u);
  // The whole list is compared, so an empty map must still log its start and its result, with
  // nothing in between but the input count.
  EXPECT_EQ(log.messages(), (std::vector<std::string>{"DEBUG Start clustering...", "DEBUG Clustering input: 0 spectra.",
                                                      "DEBUG Done. Found 0 clusters."}));
}

TEST(ClusteringWithSplittingRun, LogsItsStartInputProgressAndResult) {
  std::vector<SpectrumPeaks> spectra;
  addTrace(spectra, 0, 400.0, {10, 20, 30, 20, 10}, 5);
  // A lone peak opens a cluster in spectrum 1 but is too short for a row, hence "Found 1 clusters"
  // at the end and the second "made 1 new clusters" line.
  spectra[1].emplace_back(800.0, 5);
  Map const map = makeMap(spectra);
  auto body = configured();
  Result out;
  ScopedLog log(body->logger(), Level::TRACE);
  // The stream writes to a logger separate from the body's, so it needs its own recorder; the
  // body's exact list would not show these lines.
  ScopedLog stream(qarn::algorithm::clustering::qmrStyleClusteringLogger(), Level::TRACE);
  body->process(map, out);
  // Progress is the share of spectra before the current one: with five spectra, index 3 gives 3 /
  // 5 = 60%. The last is 80%, and no 100% line follows.
  EXPECT_EQ(log.messages(),
            (std::vector<std::string>{"DEBUG Start clustering...", "DEBUG Clustering input: 5 spectra.",
                                      "TRACE Current clustering progress: 0%", "TRACE Current clustering progress: 20%",
                                      "TRACE Current clustering progress: 40%", "TRACE Current clustering progress: 60%",
                                      "TRACE Current clustering progress: 80%", "DEBUG Done. Found 1 clusters."}));
  std::vector<std::string> const lines = stream.messages();
  // Without five lines, begin() + 5 below would run past the end of the vector.
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5),
            (std::vector<std::string>{"TRACE Spectrum #0 @ RT = 10: #peaks = 1", "TRACE  startNewClusters2() made 1 new clusters.",
                                      "TRACE Spectrum #1 @ RT = 12: #peaks = 2", "TRACE  number of finished clusters = 0",
                                      "TRACE  startNewClusters2() made 1 new clusters."}));
  // The final close emits the trace: the running count reaches 1.
  EXPECT_EQ(lines.back(), "TRACE  number of finished clusters = 1");
}

TEST(ClusteringWithSplittingRun, CancellationBeforeTheFirstSpectrumGivesAnEmptyTable) {
  std::vector<SpectrumPeaks> spectra;
  addTrace(spectra, 0, 400.0, kHump, 7);
  Map const map = makeMap(spectra);
  auto body = configured();
  // The argument is the number of polls that let the run go on, so 0 cancels at the first one.
  ScriptedCallback callback(0);
  body->callback = &callback;
  Result out;
  ScopedLog log(body->logger(), Level::DEBUG);
  // Cancellation is an ordinary end of the run: no exception, and the closing "Done." line is
  // still logged.
  EXPECT_NO_THROW(body->process(map, out));
  EXPECT_EQ(out.size(), 0u);
  // One poll shows that the body stops asking once it has been told to cancel.
  EXPECT_EQ(callback.polls(), 1u);
  EXPECT_EQ(log.messages(), (std::vector<std::string>{"DEBUG Start clustering...", "DEBUG Clustering input: 7 spectra.",
                                                      "DEBUG Clustering cancelled.", "DEBUG Done. Found 0 clusters."}));
}

TEST(ClusteringWithSplittingRun, CancellationInMidStreamKeepsTheRowsWrittenSoFar) {
  // The first trace closes at spectrum 9 and is written then; the second is still open when the
  // cancellation comes before spectrum 14 and is dropped.
  std::vector<SpectrumPeaks> spectra;
  addTrace(spectra, 0, 400.0, kHump, 7);
  // This trace covers spectra 8 to 19, so it is open when the run stops at 14, yet long enough to
  // give a row in the full run.
  addTrace(spectra, 8, 700.0, {50}, 12);
  Map const map = makeMap(spectra);
  auto body = configured();
  Result const full = run(*body, map);
  ASSERT_EQ(full.size(), 2u);

  // Polls come once before each spectrum: those for spectra 0 to 13 pass and the fifteenth, before
  // spectrum 14, cancels. This is why 15 polls are expected below.
  ScriptedCallback callback(14);
  body->callback = &callback;
  Result out;
  {
    ScopedLog log(body->logger(), Level::DEBUG);
    EXPECT_NO_THROW(body->process(map, out));
    EXPECT_EQ(log.messagesWith("Clustering cancelled."), std::vector<std::string>{"DEBUG Clustering cancelled."});
    EXPECT_EQ(log.messagesWith("Done."), std::vector<std::string>{"DEBUG Done. Found 1 clusters."});
  }
  EXPECT_EQ(callback.polls(), 15u);
  ASSERT_EQ(out.size(), 1u);
  // The row written before the cancellation holds the same peaks as in the uncancelled run, not a
  // shortened copy.
  EXPECT_EQ(rowPeaks(out, 0), rowPeaks(full, 0));

  // The body serves the next map as if nothing had happened.
  body->callback = nullptr;
  // Comparing whole tables would reveal peaks of the dropped 700 trace if they had stayed in the
  // body and leaked into this run.
  EXPECT_EQ(run(*body, map), full);
}

}  // namespace
}  // namespace lcms_test
