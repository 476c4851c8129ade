/*
 * Checks the streaming denoiser for emission timing, for which peaks survive and for what it keeps
 * buffered. Most tests feed a whole stream through runStream, which submits the frames in order,
 * calls finalProcessing and records how many frames came out at each step. Survivors are compared
 * with a brute-force reference on random streams, and with hand-built frames in which a single
 * target peak sits exactly at or just beyond a limit. With frame tolerance k the window is 2k + 1
 * frames, and the tests treat the start, the steady state and the end of a stream separately
 * because each is judged against different frames.
 */
#include "denoising_test_support.hpp"

#include <denoising/tims_online_denoising.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace denoising_test;
using qarn::algorithm::TIMSOnlineDenoising;
using qarn::algorithm::TimsOnlineDenoisingParameters;
namespace presets = qarn::algorithm::timsDenoisingPresets;
using Denoiser = TIMSOnlineDenoising<Frame, Meta>;

/// Runs a stream through a denoiser, recording how many frames each submit emitted.
struct StreamRun {
  std::vector<Frame> frames;
  std::vector<Meta> metas;
  // Entry i is the number of frames that submit i added to the output, which is 0 while the first
  // window is still filling.
  std::vector<std::size_t> emittedPerSubmit;
  std::size_t emittedByFinal = 0;
};

// The denoiser appends to the two local vectors, so the growth of `frames` around a call is what
// that call emitted. They are moved into the result only after finalProcessing, the last call that
// can add to them.
StreamRun runStream(TimsOnlineDenoisingParameters const& p, std::vector<Frame> const& input) {
  StreamRun run;
  std::vector<Frame> frames;
  std::vector<Meta> metas;
  Denoiser d(p, frames, metas);
  for (std::size_t i = 0; i < input.size(); ++i) {
    std::size_t const before = frames.size();
    d.submit(input[i], Meta{i, "frame " + std::to_string(i)});
    EXPECT_EQ(frames.size(), metas.size()) << "every frame is followed by its record";
    run.emittedPerSubmit.push_back(frames.size() - before);
  }
  std::size_t const before = frames.size();
  d.finalProcessing();
  run.emittedByFinal = frames.size() - before;
  run.frames = std::move(frames);
  run.metas = std::move(metas);
  return run;
}

/// Frames of varying scan counts (some without scans), a few peaks each.
std::vector<Frame> varyingFrames(std::size_t n) {
  std::vector<Frame> out;
  for (std::size_t i = 0; i < n; ++i) {
    // Frames 3, 8, 13 and so on have no scans; the others cycle through 2 to 5 scans, so a frame
    // emitted out of order is likely to show up as a wrong scan count.
    std::size_t const scans = (i % 5 == 3) ? 0 : 2 + i % 4;
    std::vector<ScanPeaks> s(scans);
    for (std::size_t j = 0; j < scans; ++j) s[j] = {{100 + static_cast<int>(j), 5}, {200, 7}};
    out.push_back(makeFrame(s));
  }
  return out;
}

struct PresetCase {
  char const* name;
  TimsOnlineDenoisingParameters p;
};

// The last entry adds a window of 7 frames and a frequency of 1, at which no peak is removed.
PresetCase const presetCases[] = {{"original", presets::original},
                                  {"external", presets::external},
                                  {"niceClustering", presets::niceClustering},
                                  {"sensitive", presets::sensitive},
                                  {"custom k=3 freq=1", {1, 1, 3, 1}}};

TEST(TimsOnlineDenoising, EmitsEveryFrameOnceInOrderWithItsScanCount) {
  for (auto const& pc : presetCases) {
    std::size_t const k = pc.p.frameNrTolerance;
    std::size_t const window = 2 * k + 1;
    // Stream lengths on both sides of the window size: empty, one frame, one short of a window,
    // exactly one, one more, and long enough for a steady state.
    for (std::size_t n : {std::size_t{0}, std::size_t{1}, window - 1, window, window + 1, 3 * window + 2}) {
      SCOPED_TRACE(std::string(pc.name) + ", " + std::to_string(n) + " frames");
      auto const input = varyingFrames(n);
      auto const run = runStream(pc.p, input);
      ASSERT_EQ(run.frames.size(), n);
      ASSERT_EQ(run.metas.size(), n);
      for (std::size_t i = 0; i < n; ++i) {
        EXPECT_EQ(run.metas[i], (Meta{i, "frame " + std::to_string(i)}));
        EXPECT_EQ(run.frames[i].numScans(), input[i].numScans()) << "frame " << i;
      }
      for (std::size_t i = 0; i < n; ++i) {
        std::size_t expected = 1;
        // With k = 2 the window is 5: submits 0 to 3 emit nothing, submit 4 emits frames 0 to 2 at
        // once, and each later submit emits one. With k = 0 nothing has to wait and each submit
        // emits its own frame.
        if (k > 0) expected = i + 1 < window ? 0 : (i + 1 == window ? k + 1 : 1);
        EXPECT_EQ(run.emittedPerSubmit[i], expected) << "submit " << i;
      }
      // The k frames still waiting come out at the end, or the whole stream if the window never
      // filled. For k = 2 and 17 frames that is 3 + 12 during submission and 2 here.
      std::size_t const expectedFinal = k == 0 ? 0 : (n < window ? n : k);
      EXPECT_EQ(run.emittedByFinal, expectedFinal);
    }
  }
}

/// The denoiser's rule computed directly: frame c judged against the frames the stream position
/// gives it (centre of the window in the steady state, the first or last 2k + 1 frames at the
/// ends, the whole stream when it is shorter than the window).
std::vector<Frame> reference(TimsOnlineDenoisingParameters const& p, std::vector<Frame> const& input) {
  std::size_t const n = input.size();
  std::size_t const k = p.frameNrTolerance;
  std::vector<Frame> out;
  for (std::size_t c = 0; c < n; ++c) {
    std::size_t lo = 0;
    // Wraps around for an empty stream, but then the loop body is never entered.
    std::size_t hi = n - 1;
    if (n >= 2 * k + 1) {
      if (c <= k) {
        hi = 2 * k;
      } else if (c + k >= n) {
        // The last k frames share a window of 2k frames, not 2k + 1, because the oldest frame has
        // already left the buffer. With n = 9 and k = 2, frames 7 and 8 are both judged against
        // frames 5 to 8, while frame 6 still has the centred window 4 to 8.
        lo = n - 2 * k;
      } else {
        lo = c - k;
        hi = c + k;
      }
    }
    // Sized by the input so that scans which lose all their peaks, trailing ones included, stay in
    // the expected frame as empty scans.
    std::vector<ScanPeaks> scans(input[c].numScans());
    for (std::size_t s = 0; s < input[c].numScans(); ++s) {
      auto const [xs, ys] = input[c].getScan(s);
      for (std::size_t i = 0; i < xs.size(); ++i) {
        // The frame's own events are in the searched range, so a peak counts itself: a frequency
        // of 20 asks for 19 others.
        std::uint32_t count = 0;
        for (std::size_t f = lo; f <= hi; ++f)
          for (std::size_t t = 0; t < input[f].numScans(); ++t) {
            auto const [px, py] = input[f].getScan(t);
            long const ds = std::labs(static_cast<long>(t) - static_cast<long>(s));
            for (int x : px)
              if (std::abs(x - xs[i]) <= static_cast<int>(p.xTolerance) && ds <= static_cast<long>(p.scanNrTolerance)) ++count;
          }
        if (count >= p.minimalFrequency) scans[s].emplace_back(xs[i], ys[i]);
      }
    }
    out.push_back(makeFrame(scans));
  }
  return out;
}

// The lengths 2 to 14 put the various windows, 1 to 7 frames, below, at and above the stream
// length. No case has all three tolerances at 0, because that combination ignores scan distance
// and would not follow the reference; it has its own test. The generator runs on from case to
// case, so adding or reordering cases changes the input of those after it.
TEST(TimsOnlineDenoising, MatchesTheNeighbourRuleOnRandomStreams) {
  std::mt19937 rng(11);
  TimsOnlineDenoisingParameters const cases[] = {presets::original, presets::niceClustering, {2, 3, 1, 4}, {1, 2, 2, 6},
                                                 {0, 0, 1, 3},      {3, 1, 0, 4},              {2, 5, 3, 2}};
  // Summed over all cases so that the comparison cannot pass merely because everything was kept or
  // everything was removed.
  std::size_t keptAll = 0;
  std::size_t removedAll = 0;
  for (auto const& p : cases) {
    for (std::size_t n : {2u, 5u, 9u, 14u}) {
      SCOPED_TRACE("x " + std::to_string(p.xTolerance) + " scan " + std::to_string(p.scanNrTolerance) + " k " +
                   std::to_string(p.frameNrTolerance) + " freq " + std::to_string(p.minimalFrequency) + ", " +
                   std::to_string(n) + " frames");
      auto const input = randomFrames(rng, n, 60, 12, 8);
      auto const run = runStream(p, input);
      auto const expected = reference(p, input);
      ASSERT_EQ(run.frames.size(), n);
      std::size_t kept = 0;
      for (std::size_t i = 0; i < n; ++i) {
        EXPECT_EQ(scansOf(run.frames[i]), scansOf(expected[i])) << "frame " << i;
        kept += peakCount(run.frames[i]);
      }
      std::size_t total = 0;
      for (auto const& f : input) total += peakCount(f);
      keptAll += kept;
      removedAll += total - kept;
    }
  }
  EXPECT_GT(keptAll, 1000u) << "the cases should keep and remove peaks";
  EXPECT_GT(removedAll, 1000u);
}

/// A frame of `scans` scans: the target peak at (1000, scan 50) and the given (index, scan) peaks.
Frame frameWith(std::vector<std::pair<int, std::size_t>> peaks, bool withTarget, std::size_t scans = 120) {
  // The scan count must exceed the highest scan used, 71 in these tests, as the peaks are placed
  // by direct indexing.
  std::vector<ScanPeaks> s(scans);
  if (withTarget) peaks.emplace_back(1000, 50);
  for (auto const& [x, scan] : peaks) s[scan].emplace_back(x, 10);
  // Peaks are added in any order, but a frame lists the indices of a scan in ascending order.
  for (auto& scan : s) std::sort(scan.begin(), scan.end());
  return makeFrame(s);
}

// Needs a frame with more than 50 scans, which holds because emitted frames keep their scan count.
// The other peaks at index 1000 sit in other scans, so they cannot be mistaken for the target.
bool targetKept(Frame const& f) {
  auto const [xs, ys] = f.getScan(50);
  return std::find(xs.begin(), xs.end(), 1000) != xs.end();
}

/// `count` neighbours at index x in distinct scans close to the target's.
std::vector<std::pair<int, std::size_t>> neighbours(int x, std::size_t count) {
  std::vector<std::pair<int, std::size_t>> out;
  // Scan 50 is skipped: i = 0 to 8 gives scans 41 to 49, and i = 9 gives 51. Nineteen neighbours
  // end at scan 60, ten scans away and well within a scan tolerance of 20.
  for (std::size_t i = 0; i < count; ++i) out.emplace_back(x, 41 + i + (41 + i >= 50 ? 1 : 0));
  return out;
}

TEST(TimsOnlineDenoising, CountsNeighboursUpToBothTolerancesInclusive) {
  struct Case {
    char const* what;
    std::vector<std::pair<int, std::size_t>> extra;
    std::size_t base;
    bool kept;
  };
  // The target counts itself, so 19 neighbours just reach the frequency of 20 and 18 miss it by
  // one. The single extra peak in the later rows therefore decides the verdict alone, and each
  // limit is tested at its last accepted value and one beyond.
  Case const cases[] = {
      {"19 neighbours 3 indices away", {}, 19, true},
      {"18 neighbours", {}, 18, false},
      {"18 + one 3 indices below", {{997, 50}}, 18, true},
      {"18 + one 4 indices above", {{1004, 50}}, 18, false},
      {"18 + one 4 indices below", {{996, 50}}, 18, false},
      {"18 + one 20 scans later", {{1000, 70}}, 18, true},
      {"18 + one 21 scans later", {{1000, 71}}, 18, false},
      {"18 + one 20 scans earlier", {{1000, 30}}, 18, true},
      {"18 + one 21 scans earlier", {{1000, 29}}, 18, false},
      {"18 + one at both limits", {{1003, 70}}, 18, true},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    // Index 1003 lies exactly at the index tolerance of 3, so an exclusive comparison would
    // already fail the first row.
    auto peaks = neighbours(1003, c.base);
    peaks.insert(peaks.end(), c.extra.begin(), c.extra.end());
    // On its own (k = 0) ...
    auto const alone = runStream({3, 20, 0, 20}, {frameWith(peaks, true)});
    EXPECT_EQ(targetKept(alone.frames[0]), c.kept);
    // ... and with the neighbours in the frames before and after it (k = 1).
    auto const spread = runStream({3, 20, 1, 20}, {frameWith(peaks, false), frameWith({}, true), frameWith({}, false)});
    // All the neighbours lie in the frame before the target's, so the target gets its support
    // across frames. The survivors must be the same as when everything shares one frame.
    EXPECT_EQ(targetKept(spread.frames[1]), c.kept);
  }
}

TEST(TimsOnlineDenoising, NeighboursCountOnlyInsideTheFrameWindow) {
  auto const peaks = neighbours(1003, 19);
  // sensitive: k = 10. Target in frame 15 of 40; neighbours 10 frames away count, 11 do not.
  for (int distance : {-11, -10, 10, 11}) {
    SCOPED_TRACE(distance);
    std::vector<Frame> input;
    // Frame 15 is far enough from both ends to be judged in the steady state, against frames 5 to
    // 25. The neighbours go into frame 4, 5, 25 or 26, so just the middle two keep the target.
    for (int i = 0; i < 40; ++i) input.push_back(frameWith(i == 15 + distance ? peaks : decltype(peaks){}, i == 15));
    auto const run = runStream(presets::sensitive, input);
    EXPECT_EQ(targetKept(run.frames[15]), std::abs(distance) <= 10);
  }
}

TEST(TimsOnlineDenoising, StreamEndsAreJudgedAgainstTheFramesStillBuffered) {
  auto const peaks = neighbours(1003, 19);
  // original (k = 2), 5 frames: the last frame is judged against frames 1 to 4, so neighbours
  // three frames earlier count; frame 3's neighbours in frame 0 do not (dropped already).
  {
    std::vector<Frame> input{frameWith({}, false), frameWith(peaks, false), frameWith({}, false), frameWith({}, false),
                             frameWith({}, true)};
    EXPECT_TRUE(targetKept(runStream(presets::original, input).frames[4]));
  }
  {
    std::vector<Frame> input{frameWith(peaks, false), frameWith({}, false), frameWith({}, false), frameWith({}, true),
                             frameWith({}, false)};
    EXPECT_FALSE(targetKept(runStream(presets::original, input).frames[3]));
  }
  // 3 frames: nothing until final processing; frame 0 is judged against frame 2 too.
  {
    std::vector<Frame> input{frameWith({}, true), frameWith({}, false), frameWith(peaks, false)};
    // Three frames never fill the window of five, so the whole stream is judged together and the
    // neighbours two frames later count.
    auto const run = runStream(presets::original, input);
    EXPECT_EQ(run.emittedPerSubmit, (std::vector<std::size_t>{0, 0, 0}));
    EXPECT_TRUE(targetKept(run.frames[0]));
  }
  // The first window: frame 0 is judged against frames 0 to 4.
  {
    std::vector<Frame> input{frameWith({}, true), frameWith({}, false), frameWith({}, false), frameWith({}, false),
                             frameWith(peaks, false), frameWith({}, false)};
    // The neighbours are four frames away, twice the frame tolerance, and still count: frame 0 is
    // not judged until frame 4 has completed the first window.
    EXPECT_TRUE(targetKept(runStream(presets::original, input).frames[0]));
  }
}

// A peak is its own first neighbour, so frequencies 0 and 1 remove nothing. With k = 2 the output
// must still equal the input frame by frame: events of other frames in the window add to the count
// but are not written out.
TEST(TimsOnlineDenoising, FrequencyOneKeepsEveryPeakOfItsOwnFrameOnly) {
  std::mt19937 rng(3);
  auto const input = randomFrames(rng, 9, 1000, 6, 5);
  for (std::uint32_t freq : {0u, 1u}) {
    for (std::uint32_t k : {0u, 2u}) {
      auto const run = runStream({3, 20, k, freq}, input);
      for (std::size_t i = 0; i < input.size(); ++i) EXPECT_EQ(scansOf(run.frames[i]), scansOf(input[i]));
    }
  }
}

TEST(TimsOnlineDenoising, ExactIndexPathCountsAnIndexOverAllScans) {
  // k = 0, both tolerances 0, frequency 3: index 500 in three scans (also the highest index) is
  // kept, 300 in two scans is not, whatever the scan distance.
  auto const frame = makeFrame({{{300, 1}, {500, 2}}, {}, {{300, 3}, {400, 4}}, {{400, 5}}, {{400, 6}, {500, 7}},
                                {}, {{500, 8}}, {}});
  auto const run = runStream({0, 0, 0, 3}, {frame});
  // Index 400 occurs in scans 2, 3 and 4 and is kept too. Scan 0 loses index 300 but keeps 500,
  // and the empty scan 7 is still there because the class restores the submitted scan count.
  EXPECT_EQ(scansOf(run.frames[0]),
            (std::vector<ScanPeaks>{{{500, 2}}, {}, {{400, 4}}, {{400, 5}}, {{400, 6}, {500, 7}}, {}, {{500, 8}}, {}}));

  // The free function leaves the padding to the caller.
  Frame out = makeFrame({{{1, 1}}});
  // `out` starts with a peak of its own to show that its content is replaced, not extended. The
  // last survivor is in scan 6, which gives 7 scans where the submitted frame has 8.
  qarn::algorithm::denoiseFrame(frame, out, 3);
  EXPECT_EQ(out.numScans(), 7u);
  qarn::algorithm::denoiseFrame(Frame{}, out, 3);
  EXPECT_EQ(out.numScans(), 0u);
}

// The whole stream holds two peaks, so a frequency of 20 cannot be reached. The frames must come
// out all the same, with 3, 0 and 2 scans, or frames and records would no longer match up.
TEST(TimsOnlineDenoising, FramesWithoutSurvivorsOrScansAreStillEmitted) {
  for (std::uint32_t k : {0u, 1u}) {
    auto const run = runStream({3, 20, k, 20}, {makeFrame({{{10, 1}}, {}, {{20, 2}}}), Frame{}, makeFrame({{}, {}})});
    ASSERT_EQ(run.frames.size(), 3u);
    EXPECT_EQ(scansOf(run.frames[0]), (std::vector<ScanPeaks>(3)));
    EXPECT_EQ(run.frames[1].numScans(), 0u);
    EXPECT_EQ(scansOf(run.frames[2]), (std::vector<ScanPeaks>(2)));
  }
}

// Both streams are longer than the window of 5, so the second passes through start-up, steady
// state and end again. A frame, event or position left over from the first would change its
// survivors compared with a new denoiser.
TEST(TimsOnlineDenoising, FinalProcessingStartsAFreshStream) {
  std::mt19937 rng(5);
  auto const first = randomFrames(rng, 7, 50, 8, 6);
  auto const second = randomFrames(rng, 6, 50, 8, 6);
  TimsOnlineDenoisingParameters const p{2, 3, 2, 4};

  std::vector<Frame> frames;
  std::vector<Meta> metas;
  Denoiser reused(p, frames, metas);
  for (auto const& f : first) reused.submit(f, Meta{});
  reused.finalProcessing();
  EXPECT_EQ(reused.bufferedFrameCount(), 0u);
  EXPECT_EQ(reused.bufferedEventCount(), 0u);
  // The denoiser keeps appending to the same vectors, so they are emptied to leave the second
  // stream's output alone.
  frames.clear();
  metas.clear();
  for (std::size_t i = 0; i < second.size(); ++i) reused.submit(second[i], Meta{i, ""});
  reused.finalProcessing();

  auto const fresh = runStream(p, second);
  ASSERT_EQ(frames.size(), fresh.frames.size());
  for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(scansOf(frames[i]), scansOf(fresh.frames[i]));
  EXPECT_EQ(metas.size(), second.size());
}

TEST(TimsOnlineDenoising, HoldsOnlyTheWindowsEvents) {
  TimsOnlineDenoisingParameters const p{1, 1, 2, 2};
  std::vector<Frame> frames;
  std::vector<Meta> metas;
  Denoiser d(p, frames, metas);
  Frame const f = makeFrame({{{1, 1}, {2, 1}}, {{3, 1}}});  // 3 events
  for (int i = 0; i < 20; ++i) {
    d.submit(f, Meta{});
    // Three events a frame in at most 2k + 1 = 5 frames: memory is bounded by the window and not
    // by the length of the stream.
    EXPECT_LE(d.bufferedEventCount(), 3u * 5u);
    EXPECT_LE(d.bufferedFrameCount(), 5u);
  }
  // Four frames remain between submits, 12 events; the next submit completes the window again.
  // This is also why the last k frames are judged against 2k frames.
  EXPECT_EQ(d.bufferedEventCount(), 3u * 4u) << "the oldest frame's events leave after each emission";
}

}  // namespace
