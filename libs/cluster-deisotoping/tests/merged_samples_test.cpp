// Leaving out of a trace the samples that a parallel line's counts merged into.
#include <cluster-deisotoping/trace/merged_samples.hpp>

#include "parameter_test_support.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

using test::messageOf;
using utils::TracePiece;

// One trace as two arrays read in step: entry i of both belongs to the same sample, so a case must
// list as many intensities as times.
struct Samples {
  std::vector<float> rt;
  std::vector<float> intensity;
};

TEST(DropMergedSamples, LeavesOutSpikesInAParallelLinesGapsAndKeepsTheRest) {
  // A trace over 1-5 s and the traces of parallel lines beside it.
  struct Case {
    std::string name;
    Samples trace;
    std::vector<Samples> parallel;
    // The expected return value, which in each case equals the trace's sample count minus the size
    // of the expected `rt` below.
    std::size_t dropped;
    std::vector<float> rt;
  };
  // In the run case, 2 s and 3 s both lie in the parallel line's gap from 1 to 4 s, so 80 and 70
  // are held against 10 and 20 at its ends. Against its direct neighbour 80, the 70 would not
  // count as a spike.
  std::vector<Case> const cases = {
      {"no parallel line", {{1, 2, 3, 4, 5}, {10, 90, 30, 20, 10}}, {}, 0, {1, 2, 3, 4, 5}},
      {"a spike where the parallel line has a gap",
       {{1, 2, 3, 4, 5}, {10, 90, 30, 20, 10}},
       {{{1, 3, 4, 5}, {50, 50, 50, 50}}},
       1,
       {1, 3, 4, 5}},
      {"a spike where the parallel line has its own sample",
       {{1, 2, 3, 4, 5}, {10, 90, 30, 20, 10}},
       {{{1, 2, 3, 4, 5}, {50, 50, 50, 50, 50}}},
       0,
       {1, 2, 3, 4, 5}},
      {"a sample in a gap that does not rise above its neighbours",
       {{1, 2, 3, 4, 5}, {10, 20, 30, 20, 10}},
       {{{1, 3, 4, 5}, {50, 50, 50, 50}}},
       0,
       {1, 2, 3, 4, 5}},
      {"a run of spikes in consecutive gaps, judged against the samples around the run",
       {{1, 2, 3, 4, 5}, {10, 80, 70, 20, 10}},
       {{{1, 4, 5}, {50, 50, 50}}},
       2,
       {1, 4, 5}},
      {"samples beyond the parallel line's span are not in a gap",
       {{1, 2, 3, 4, 5}, {10, 20, 30, 90, 10}},
       {{{1, 2, 3}, {50, 50, 50}}},
       0,
       {1, 2, 3, 4, 5}},
      {"a spike at the end of the trace, above the one sample before it",
       {{1, 2, 3, 4, 5}, {10, 20, 30, 20, 90}},
       {{{1, 2, 3, 4, 6}, {50, 50, 50, 50, 50}}},
       1,
       {1, 2, 3, 4}},
      {"a gap of any of several parallel lines",
       {{1, 2, 3, 4, 5}, {10, 90, 30, 95, 10}},
       {{{1, 3, 4, 5}, {50, 50, 50, 50}}, {{1, 2, 3, 5}, {50, 50, 50, 50}}},
       2,
       {1, 3, 5}},
      {"a trace all of whose samples lie in gaps keeps them",
       {{2, 3}, {90, 80}},
       {{{1, 4}, {50, 50}}},
       0,
       {2, 3}},
  };
  // The outputs start with a stale value and are reused across cases, so a call that appended to
  // them instead of replacing their contents would fail the comparisons.
  std::vector<float> rt = {99};
  std::vector<float> intensity = {99};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TracePiece> parallel;
    for (Samples const& s : c.parallel) parallel.push_back({s.rt, s.intensity});
    EXPECT_EQ(utils::dropMergedSamples({c.trace.rt, c.trace.intensity}, parallel, rt, intensity), c.dropped);
    EXPECT_EQ(rt, c.rt);
    // Fatal on a mismatch, because the loop below indexes `intensity` by positions in `rt`.
    ASSERT_EQ(intensity.size(), rt.size());
    for (std::size_t i = 0; i < rt.size(); ++i) {
      // Finds the input sample a kept time came from; times within a trace are distinct and kept
      // unchanged, so exact comparison works. With 2 s dropped, the kept 3 s at i = 1 gives k = 2,
      // intensity 30.
      std::size_t k = 0;
      while (c.trace.rt[k] != rt[i]) ++k;
      EXPECT_EQ(intensity[i], c.trace.intensity[k]) << "at " << rt[i];
    }
  }
}

TEST(DropMergedSamples, RefusesTracesOfUnequalLengths) {
  std::vector<float> const rt = {1, 2};
  std::vector<float> const one = {1};
  std::vector<float> const two = {1, 2};
  std::vector<float> outRt, outIntensity;
  std::vector<TracePiece> const none;
  std::vector<TracePiece> const badParallel = {{rt, one}};
  // Without parallel lines, only the trace's own two times against one intensity can cause the
  // refusal.
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { utils::dropMergedSamples({rt, one}, none, outRt, outIntensity); }),
            "sizes of x and y don't match.");
  // Here the trace itself matches, so the same message must come from the parallel line.
  EXPECT_EQ(messageOf<std::invalid_argument>(
                [&] { utils::dropMergedSamples({rt, two}, badParallel, outRt, outIntensity); }),
            "sizes of x and y don't match.");
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
