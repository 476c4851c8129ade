// Judging several frames at a time (DenoisingWindows with filterFrameInWindow, in any order) gives
// the frames of the online denoiser, each ready at the submit that would emit it.

#include "denoising_test_support.hpp"

#include <denoising/denoising_windows.hpp>
#include <denoising/tims_online_denoising.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace denoising_test;
using qarn::algorithm::DenoisingFrameEvents;
using qarn::algorithm::DenoisingWindows;
using qarn::algorithm::TimsOnlineDenoisingParameters;
namespace presets = qarn::algorithm::timsDenoisingPresets;

// Held through a shared pointer, because overlapping windows read the events of the same frame.
struct Prepared {
  Frame frame;
  DenoisingFrameEvents events;
};
using Windows = DenoisingWindows<Prepared>;

struct Online {
  std::vector<Frame> frames;
  std::vector<std::size_t> emittedPerSubmit;
  std::size_t emittedByFinal = 0;
};

// Reference run. The denoiser emits into `run.frames`, so the growth of that vector across a call
// is the number of frames the call emitted, possibly 0.
Online online(TimsOnlineDenoisingParameters const& p, std::vector<Frame> const& input) {
  Online run;
  std::vector<Meta> metas;
  qarn::algorithm::TIMSOnlineDenoising<Frame, Meta> d(p, run.frames, metas);
  for (auto const& f : input) {
    std::size_t const before = run.frames.size();
    d.submit(f, Meta{});
    run.emittedPerSubmit.push_back(run.frames.size() - before);
  }
  std::size_t const before = run.frames.size();
  d.finalProcessing();
  run.emittedByFinal = run.frames.size() - before;
  return run;
}

/// A ready frame judged on its own, as a pool task would.
Frame judge(Windows::Ready const& r, TimsOnlineDenoisingParameters const& p) {
  Frame out;
  DenoisingFrameEvents events;
  DenoisingFrameEvents survivors;
  // With no frame tolerance a frame is judged from its own peaks; the events are computed here and
  // neither `r.window` nor the prepared events are read.
  if (p.frameNrTolerance == 0) {
    qarn::algorithm::denoiseFrameAlone(r.own->frame, out, p, events, survivors);
    return out;
  }
  // Raw pointers into the window's frames, valid while `r` keeps them alive.
  std::vector<DenoisingFrameEvents const*> lists;
  for (auto const& f : r.window) lists.push_back(&f->events);
  qarn::algorithm::judgeFrameInWindow(lists, r.own->events, r.own->frame.numScans(), p, survivors, out);
  return out;
}

TEST(DenoisingWindows, FramesJudgedInAnyOrderAreThoseOfTheOnlineDenoiser) {
  // One fixed-seed generator feeds every case and the shuffles, so reordering or adding cases
  // changes the frames of later ones.
  std::mt19937 rng(29);
  TimsOnlineDenoisingParameters const cases[] = {presets::original, presets::sensitive, {2, 3, 1, 4}, {1, 2, 2, 6},
                                                 {0, 0, 1, 3},      {3, 1, 0, 4},       {0, 0, 0, 2}, {2, 5, 3, 1}};
  for (auto const& p : cases) {
    for (std::size_t n : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 13u}) {
      SCOPED_TRACE("x " + std::to_string(p.xTolerance) + " scan " + std::to_string(p.scanNrTolerance) + " k " +
                   std::to_string(p.frameNrTolerance) + " freq " + std::to_string(p.minimalFrequency) + ", " +
                   std::to_string(n) + " frames");
      // Eight draws from only 41 indices make matches between frames frequent; a frame may also
      // have no scans at all.
      auto const input = randomFrames(rng, n, 40, 10, 8);
      Online const expected = online(p, input);

      Windows windows(p.frameNrTolerance);
      std::vector<Windows::Ready> all;
      std::vector<std::size_t> readyPerAdd;
      for (auto const& f : input) {
        auto prepared = std::make_shared<Prepared>();
        prepared->frame = f;
        qarn::algorithm::denoisingEventsOf(f, prepared->events);
        // A new list for each add, so its size counts the frames this add made ready.
        std::vector<Windows::Ready> ready;
        windows.add(prepared, ready);
        readyPerAdd.push_back(ready.size());
        for (auto& r : ready) all.push_back(std::move(r));
      }
      std::vector<Windows::Ready> last;
      windows.finish(last);
      EXPECT_EQ(readyPerAdd, expected.emittedPerSubmit);
      EXPECT_EQ(last.size(), expected.emittedByFinal);
      for (auto& r : last) {
        EXPECT_TRUE(r.atEnd);
        all.push_back(std::move(r));
      }
      // Stops the test on a mismatch, since `all[j]` is indexed up to n below.
      ASSERT_EQ(all.size(), n);
      for (std::size_t j = 0; j < n; ++j) ASSERT_EQ(all[j].frame, j) << "ready in frame order";

      // Judged in a shuffled order, as on the pool.
      std::vector<std::size_t> order(n);
      for (std::size_t j = 0; j < n; ++j) order[j] = j;
      // Results are stored by frame number, so the shuffle changes only the order of judging; a
      // judgement that depended on an earlier one would show up as a difference.
      std::shuffle(order.begin(), order.end(), rng);
      std::vector<Frame> judged(n);
      for (std::size_t j : order) judged[j] = judge(all[j], p);
      for (std::size_t j = 0; j < n; ++j) {
        EXPECT_EQ(scansOf(judged[j]), scansOf(expected.frames[j])) << "frame " << j;
        // Scans that lose all their peaks must remain as empty scans, so the count is compared
        // with the input.
        EXPECT_EQ(judged[j].numScans(), input[j].numScans()) << "frame " << j;
      }
    }
  }
}

TEST(DenoisingWindows, HoldsOnlyTheFramesOfTheWindowsToCome) {
  Windows windows(2);
  // Watches frame 0 without keeping it alive.
  std::weak_ptr<Prepared const> first;
  std::vector<Windows::Ready> ready;
  for (int i = 0; i < 8; ++i) {
    auto prepared = std::make_shared<Prepared>();
    if (i == 0) first = prepared;
    windows.add(prepared, ready);
    // With tolerance 2, frame 2 is the last whose window reaches back to frame 0, and frame 4
    // completes that window.
    if (i == 4) {
      // The ready entries share ownership of their window's frames, so they must go before the
      // check can tell whether `windows` still holds frame 0.
      ready.clear();
      EXPECT_TRUE(first.expired()) << "frame 0 leaves once the frames of its window are out";
    }
  }
  // Counts every frame ever added, including those already released.
  EXPECT_EQ(windows.added(), 8u);
}

}  // namespace
