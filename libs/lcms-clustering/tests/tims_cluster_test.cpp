// The ion-mobility cluster record: running statistics and limits, the empty-peak error, ids of
// copies and moves (also from many threads), text forms, sub-clusters and traces.
#include "log_recorder.hpp"

#include <lcms-clustering/detail/cluster_id_scope.hpp>
#include <lcms-clustering/detail/tims_cluster.hpp>
#include <lcms-clustering/detail/tims_cluster_tools.hpp>

#include <boost/exception/get_error_info.hpp>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace qarn::algorithm::timsclustering {
namespace {

using clustering_test::ScopedLog;
using logging::Level;
using Peak = TimsCluster::TimsPeak;

// Peaks are assigned directly, past updateInsert, so the statistics and limits match them only
// after recomputeStatistics. Returning c draws no second id, because a move keeps the id it has.
TimsCluster clusterOf(std::vector<Peak> const& peaks) {
  TimsCluster c;
  c.peaks = peaks;
  c.recomputeStatistics();
  return c;
}

/// Everything but the id and the logger: statistics, ranges, limits, intensities and peaks.
void expectSameContent(TimsCluster const& a, TimsCluster const& b) {
  // The ids are left out because a copy takes a fresh one. The limits, maxI and sumI are compared
  // only through the hash, so a mismatch there shows up as two unequal hashes without naming the
  // field.
  EXPECT_EQ(a.parentId, b.parentId);
  EXPECT_EQ(a.getHash(), b.getHash());
  EXPECT_EQ(a.mzStat, b.mzStat);
  EXPECT_EQ(a.mobStat, b.mobStat);
  EXPECT_EQ(a.rtStat, b.rtStat);
  EXPECT_EQ(a.peaks, b.peaks);
}

TEST(TimsCluster, DefaultClusterPrintsZeros) {
  TimsCluster const c;
  EXPECT_EQ(c.parentId, -1);
  // The id depends on how many clusters were built earlier in the process, so it is read back from
  // c. The hash can be a literal because the id does not enter it.
  EXPECT_EQ(c.toString(), "{ id=" + std::to_string(c.id) +
                              ", hash=16096645473578402862, size=0, mzAvg=0, mzMin=0, mzMax=0, mobAvg=0, mobMin=0, "
                              "mobMax=0, rtAvg=0, rtMin=0, rtMax=0, maxI=0, sumI=0, peaks=\n}");
}

TEST(TimsCluster, OnePeakAfterResetSetsMeansLimitsAndHash) {
  TimsCluster const c = clusterOf({{7, 1.0, 500.0, 10.0}});
  // The fields are summed intensity, mean, count and variance. A single peak of intensity 10 gives
  // weight 10 and variance 0, so the two-sigma limits below collapse onto its own values.
  EXPECT_EQ(c.mzStat, (RunningStatistic{10.0, 500.0, 1, 0.0}));
  EXPECT_EQ(c.mobStat, (RunningStatistic{10.0, 1.0, 1, 0.0}));
  EXPECT_EQ(c.rtStat, (RunningStatistic{10.0, 7.0, 1, 0.0}));
  EXPECT_EQ(c.mzMin, 500.0);
  EXPECT_EQ(c.mzMax, 500.0);
  EXPECT_EQ(c.mobMin, 1.0);
  EXPECT_EQ(c.mobMax, 1.0);
  EXPECT_EQ(c.rtMin, 7.0);
  EXPECT_EQ(c.rtMax, 7.0);
  EXPECT_EQ(c.maxI, 10.0);
  EXPECT_EQ(c.sumI, 10.0);
  EXPECT_EQ(c.getCentroid(TimsCluster::MZ), 500.0);
  EXPECT_EQ(c.getCentroid(TimsCluster::Mobility), 1.0);
  // maxI, sumI, the five (min, max) pairs and the peak count, worked out by hand.
  EXPECT_EQ(c.getHash(), 12906323640502041153u);
  // The peak lines here spell the frame as indexRt, while peakToString and the log messages write
  // IndexRT. Both spellings are pinned by tests, so the two forms cannot be merged without
  // changing the expected texts.
  EXPECT_EQ(c.toString(), "{ id=" + std::to_string(c.id) +
                              ", hash=12906323640502041153, size=1, mzAvg=500, mzMin=500, mzMax=500, mobAvg=1, "
                              "mobMin=1, mobMax=1, rtAvg=7, rtMin=7, rtMax=7, maxI=10, sumI=10, peaks=\n"
                              "\t { indexRt=7, mobility=1, mz=500, I=10}\n}");
}

TEST(TimsCluster, WeightedStatisticsAndClippedTwoSigmaLimits) {
  // Weights 1 and 3 at 500 and 504: mean 503, variance (1 * 3^2 + 3 * 1^2) / 4 = 3; both
  // two-sigma limits lie outside the values seen and are clipped to them.
  TimsCluster const two = clusterOf({{0, 1.0, 500.0, 1.0}, {1, 1.2, 504.0, 3.0}});
  EXPECT_DOUBLE_EQ(two.mzStat.mean, 503.0);
  EXPECT_DOUBLE_EQ(two.mzStat.variance, 3.0);
  // Two standard deviations are about 3.46, so the unclipped limits would be 499.54 and 506.46.
  // Each lies beyond the outermost peak and falls back to 500 and 504.
  EXPECT_EQ(two.mzMin, 500.0);
  EXPECT_EQ(two.mzMax, 504.0);
  EXPECT_EQ(two.maxI, 3.0);
  EXPECT_EQ(two.sumI, 4.0);
  EXPECT_EQ(two.rtMin, 0.0);
  EXPECT_EQ(two.rtMax, 1.0);

  // Many values: the running form equals the closed weighted population variance, and limits
  // inside the observed range stay at mean -/+ 2 sd.
  std::vector<Peak> peaks;
  // The three moduli 5, 7 and 9 let frame, mobility and m/z repeat out of step, so no dimension
  // simply follows another. The intensities 10 to 49 make the weights unequal.
  for (int i = 0; i < 40; ++i) peaks.push_back({static_cast<std::uint32_t>(i % 5), static_cast<float>(1.0 + 0.001 * (i % 7)),
                                                 600.0 + 0.0001 * (i % 9), static_cast<float>(10 + i)});
  peaks.push_back({9, 1.5, 600.05, 1.0});  // a light outlier widens the observed range only
  TimsCluster const many = clusterOf(peaks);
  double w = 0, mean = 0;
  for (auto const& p : peaks) {
    w += p.intensity;
    mean += p.intensity * p.mz;
  }
  // The mean has to be final before the next loop, which measures each deviation from it. This
  // two-pass form rounds differently from the running update, hence the small tolerances below.
  mean /= w;
  double variance = 0;
  for (auto const& p : peaks) variance += p.intensity * (p.mz - mean) * (p.mz - mean);
  variance /= w;
  EXPECT_NEAR(many.mzStat.mean, mean, 1e-9);
  EXPECT_NEAR(many.mzStat.variance, variance, 1e-12);
  EXPECT_EQ(many.mzObservedMax, 600.05);
  // The outlier has weight 1 of 1181, so the mean stays near 600.0004 and two standard deviations
  // are about 0.003. The upper limit is therefore about 600.003, far inside the observed 600.05.
  EXPECT_NEAR(many.mzMax, mean + 2 * std::sqrt(variance), 1e-9);
  EXPECT_LT(many.mzMax, many.mzObservedMax);
  EXPECT_EQ(many.mzMin, many.mzObservedMin);  // mean - 2 sd lies below 600
  // The count is the number of peaks, 41 here, and is not weighted by intensity.
  EXPECT_EQ(many.rtStat.count, peaks.size());
  // The frame limit is the observed extreme, unlike the m/z limit. With a mean near 2 and a
  // standard deviation of about 1.4, a two-sigma limit would be about 5 and would cut off frame 9.
  EXPECT_EQ(many.rtMax, 9.0);
}

TEST(TimsCluster, PeakWithoutPositiveIntensityIsRejectedAndChangesNothing) {
  // NaN is listed because every ordered comparison with it is false: a test for intensity <= 0
  // would let it through, whereas the negation of intensity > 0 catches it.
  for (float const bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    TimsCluster c = clusterOf({{3, 1.0, 500.0, 10.0}, {4, 1.1, 500.01, 5.0}});
    TimsCluster const before(c);
    // The recorder is opened after the set-up, so the single message expected below can only come
    // from the rejected insert.
    ScopedLog log(TimsCluster::logger(), Level::ERROR);
    try {
      // Frame 5, mobility 1.2 and m/z 500.02 all lie outside the ranges of the two stored peaks.
      // If the insert touched any limit before checking the intensity, the comparison with the
      // snapshot would fail.
      c.updateInsert({5, 1.2, 500.02, bad});
      FAIL() << "no error for intensity " << bad;
    } catch (std::runtime_error const& e) {
      EXPECT_STREQ(e.what(), "TimsCluster<TMap,Tpeak>::updateInsert(): empty peak");
      // The handler catches the standard type, yet the thrown object must also carry Boost error
      // information with the line of the throw. A plain throw of std::runtime_error would fail
      // here.
      EXPECT_NE(boost::get_error_info<boost::throw_line>(e), nullptr);
    }
    expectSameContent(c, before);
    EXPECT_EQ(c.maxI, before.maxI);
    EXPECT_EQ(c.sumI, before.sumI);
    EXPECT_EQ(c.rtMax, before.rtMax);
    ASSERT_EQ(log.messages().size(), 1u);
    if (bad == 0.0) {
      EXPECT_EQ(log.messages()[0], "ERROR Empty TimsPeak: { IndexRT=5, mobility=1.2, mz=500.02, I=0}");
    }
  }
}

TEST(TimsCluster, ResetLimitsRejectsAnUnknownDimension) {
  TimsCluster c;
  c.resetLimits(TimsCluster::MZ);
  // The limits start inverted, minimum at the largest double and maximum at the most negative one,
  // so the first value seen replaces both.
  EXPECT_EQ(c.mzMin, std::numeric_limits<double>::max());
  EXPECT_EQ(c.mzObservedMax, -std::numeric_limits<double>::max());
  ScopedLog log(TimsCluster::logger(), Level::ERROR);
  // The inner handler checks the text and rethrows. Without the rethrow EXPECT_THROW would see no
  // exception and fail.
  EXPECT_THROW(
      {
        try {
          c.resetLimits(static_cast<TimsCluster::SeparationDimension>(3));
        } catch (std::runtime_error const& e) {
          EXPECT_STREQ(e.what(), "TimsCluster::resetLimits(): infeasible SeparationDimension");
          throw;
        }
      },
      std::runtime_error);
  EXPECT_THAT(log.messages(),
              testing::ElementsAre("ERROR TimsCluster::resetLimits(): infeasible SeparationDimension"));
}

TEST(TimsCluster, CopiesTakeFreshIdsMovesKeepThem) {
  ScopedLog log(TimsCluster::logger(), Level::TRACE);
  TimsCluster original = clusterOf({{1, 1.0, 400.0, 2.0}, {2, 1.0, 400.01, 3.0}});
  original.parentId = 5;
  std::int64_t const id = original.id;
  // The counter holds the next id to hand out, so the copy must receive exactly this value. That
  // holds only while no other thread builds clusters.
  std::uint64_t const next = TimsCluster::getIdCounter().load();

  TimsCluster const copy(original);
  EXPECT_EQ(copy.id, static_cast<std::int64_t>(next));
  EXPECT_EQ(TimsCluster::getIdCounter().load(), next + 1);
  expectSameContent(copy, original);
  EXPECT_EQ(copy.parentId, 5);

  TimsCluster const moved(std::move(original));
  EXPECT_EQ(moved.id, id);
  EXPECT_EQ(moved.peaks.size(), 2u);
  EXPECT_TRUE(original.peaks.empty());  // NOLINT(bugprone-use-after-move): the source gives up its peaks
  // The counter still stands where the copy left it, so the move drew no id.
  EXPECT_EQ(TimsCluster::getIdCounter().load(), next + 1);

  auto const lines = log.messages();
  EXPECT_THAT(lines, testing::Contains("TRACE TimsCluster #" + std::to_string(id) + " constructed."));
  EXPECT_THAT(lines, testing::Contains("TRACE TimsCluster #" + std::to_string(next) +
                                       " copy-constructed from TimsCluster #" + std::to_string(id)));
  EXPECT_THAT(lines, testing::Contains("TRACE TimsCluster #" + std::to_string(id) + " move-constructed"));
}

TEST(TimsCluster, IdsStayUniqueFromManyThreads) {
  constexpr int threads = 8;
  constexpr int perThread = 5000;
  std::vector<std::vector<std::int64_t>> ids(threads);
  std::uint64_t const start = TimsCluster::getIdCounter().load();
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    // Each thread appends only to its own inner vector, and the outer one was sized beforehand, so
    // no lock is needed. The lists are read after the joins.
    workers.emplace_back([&ids, t] {
      TimsCluster prototype;
      ids[t].push_back(prototype.id);
      for (int i = 1; i < perThread; ++i) {
        // Odd steps construct and even steps copy, so both ways of drawing an id compete for the
        // counter. With the prototype each thread draws 5000 ids.
        if (i % 2) ids[t].push_back(TimsCluster().id);
        else ids[t].push_back(TimsCluster(prototype).id);
      }
    });
  }
  for (auto& w : workers) w.join();
  std::set<std::int64_t> all;
  for (auto const& list : ids) all.insert(list.begin(), list.end());
  EXPECT_EQ(all.size(), static_cast<std::size_t>(threads * perThread));
  // The set size of 40000 rules out duplicates; this difference also rules out ids drawn and
  // thrown away.
  EXPECT_EQ(TimsCluster::getIdCounter().load() - start, static_cast<std::uint64_t>(threads * perThread));
}

TEST(TimsCluster, WhileAScopeIsOpenItsThreadDrawsIdsFromTheScopesSource) {
  std::uint64_t const start = TimsCluster::getIdCounter().load();
  ClusterIdScope::Source outer{1000};
  ClusterIdScope::Source inner{5000};
  std::vector<std::int64_t> drawn;
  std::int64_t otherThread = -1;
  {
    ClusterIdScope scope(&outer);
    TimsCluster const made;
    drawn.push_back(made.id);
    drawn.push_back(TimsCluster(made).id);  // copies draw from the scope too
    {
      ClusterIdScope nested(&inner);
      drawn.push_back(TimsCluster().id);
      {
        // A null source sends the draws of this block back to the global counter, even inside two
        // open scopes. Closing the block makes the inner source current again.
        ClusterIdScope global(nullptr);
        drawn.push_back(TimsCluster().id);
      }
      // Another thread has no scope of its own.
      std::thread([&otherThread] { otherThread = TimsCluster().id; }).join();
    }
    drawn.push_back(TimsCluster().id);  // the outer source again
  }
  drawn.push_back(TimsCluster().id);  // no scope: the counter again
  auto const at = [start](std::uint64_t k) { return static_cast<std::int64_t>(start + k); };
  EXPECT_EQ(drawn, (std::vector<std::int64_t>{1000, 1001, 5000, at(0), 1002, at(2)}));
  EXPECT_EQ(otherThread, at(1));
  EXPECT_EQ(outer.load(), 1003);
  EXPECT_EQ(inner.load(), 5001);
  EXPECT_EQ(TimsCluster::getIdCounter().load(), start + 3);
}

TEST(TimsClusterTools, SubClusterTakesAFreshIdAndTheSourceAsParent) {
  std::vector<Peak> peaks;
  for (std::uint32_t i = 0; i < 6; ++i)
    peaks.push_back({i, static_cast<float>(1.0 + 0.01 * i), 500.0 + 0.001 * i, static_cast<float>(10 + i)});
  TimsCluster source = clusterOf(peaks);
  source.id = 17;
  ScopedLog callerLog(TimsCluster::logger(), Level::TRACE);

  // The range is half-open: 2 to 5 takes peaks 2, 3 and 4, whose intensities add up to 39.
  // Statistics and limits must equal those of a cluster built from these peaks alone.
  TimsCluster const sub = tc_detail::makeSubCluster(source, 2, 5, TimsCluster::logger());
  EXPECT_NE(sub.id, 17);
  EXPECT_EQ(sub.parentId, 17);
  ASSERT_EQ(sub.peaks.size(), 3u);
  TimsCluster const expected = clusterOf({peaks[2], peaks[3], peaks[4]});
  EXPECT_EQ(sub.mzStat, expected.mzStat);
  EXPECT_EQ(sub.rtMin, 2.0);
  EXPECT_EQ(sub.rtMax, 4.0);
  EXPECT_EQ(sub.sumI, 12.0 + 13.0 + 14.0);
  EXPECT_THAT(callerLog.messages(), testing::IsSupersetOf({"TRACE TimsClustering::makeSubCluster()",
                                                            "TRACE ind_begin: 2", "TRACE ind_end: 5"}));

  // Equal bounds are valid and give a cluster without peaks that still names its parent; only an
  // end below the begin is refused.
  TimsCluster const empty = tc_detail::makeSubCluster(source, 3, 3, TimsCluster::logger());
  EXPECT_TRUE(empty.peaks.empty());
  EXPECT_EQ(empty.parentId, 17);

  callerLog.clear();
  EXPECT_THROW(
      {
        try {
          tc_detail::makeSubCluster(source, 3, 1, TimsCluster::logger());
        } catch (std::runtime_error const& e) {
          EXPECT_STREQ(e.what(), "TimsClustering::makeSubCluster(): expected ind_end >= ind_begin");
          throw;
        }
      },
      std::runtime_error);
  // Only the log line carries the two indices, end first; the exception text stays constant.
  EXPECT_THAT(callerLog.messages(),
              testing::Contains("ERROR TimsClustering::makeSubCluster(): expected ind_end >= ind_begin (1>=3)"));
}

TEST(TimsClusterTools, TracesSumRunsOfEqualFrames) {
  std::vector<Peak> const peaks = {{5, 1.0, 500.1, 1}, {5, 1.1, 500.2, 2}, {6, 1.0, 500.3, 4},
                                   {8, 0.9, 500.4, 8}, {8, 1.0, 500.5, 16}, {8, 1.2, 500.6, 32}};
  std::vector<tc_detail::TracePoint> trace;
  std::vector<std::size_t> last = {99};
  ScopedLog log(TimsCluster::logger(), Level::TRACE);
  tc_detail::makeClusterTraces(peaks, trace, last, TimsCluster::logger());
  // Frame 8 sums 8 + 16 + 32 to 56 and takes the m/z of its first peak, 500.4. The absent frame 7
  // gets no point, so neighbouring trace points may be more than one frame apart.
  EXPECT_EQ(trace, (std::vector<tc_detail::TracePoint>{{5, 0, 500.1, 3}, {6, 0, 500.3, 4}, {8, 0, 500.4, 56}}));
  // Each entry is the index of the last peak in its run, parallel to the trace points. The 99 put
  // in beforehand must be gone.
  EXPECT_EQ(last, (std::vector<std::size_t>{1, 2, 5}));
  EXPECT_THAT(log.messages(), testing::Contains("TRACE TimsPeak: { IndexRT=8, mobility=1.2, mz=500.6, I=32}"));

  // The sums are double: peaks of one frame whose single-precision sum would round.
  std::vector<Peak> const heavy = {{2, 1.0, 600.0, 16777216.0f}, {2, 1.1, 600.1, 1.0f}, {2, 1.2, 600.2, 1.0f}};
  std::vector<tc_detail::TracePoint> heavyTrace;
  tc_detail::makeClusterTraces(heavy, heavyTrace, last, TimsCluster::logger());
  ASSERT_EQ(heavyTrace.size(), 1u);
  // From 16777216 on, single precision cannot represent every integer, so adding 1 twice in float
  // would leave the sum at 16777216.
  EXPECT_EQ(heavyTrace[0].intensity, 16777218.0);

  // An empty list clears lastIndices and leaves the trace as it was.
  std::vector<tc_detail::TracePoint> kept = {{1, 0, 1, 1}};
  tc_detail::makeClusterTraces({}, kept, last, TimsCluster::logger());
  EXPECT_TRUE(last.empty());
  EXPECT_EQ(kept.size(), 1u);
}

TEST(TimsClusterTools, PeakTextHasSixSignificantDigits) {
  // The intensity switches to exponent form because it has seven digits before the point. Peaks
  // that differ only beyond the sixth digit print alike, so this text cannot tell them apart.
  EXPECT_EQ(tc_detail::peakToString(Peak{12, 1.234567891, 523.456789, 1234567.0}),
            "TimsPeak: { IndexRT=12, mobility=1.23457, mz=523.457, I=1.23457e+06}");
}

}  // namespace
}  // namespace qarn::algorithm::timsclustering
