// The summed-profile peak finder on occupied index runs against its dense form: every peak, bit
// for bit, on random profiles built to hit the places where the two could part (runs at the
// profile's ends, gaps around the zone widths, flat tops across gaps, sums beyond 32 bits, wide
// and narrow windows, offsets).

#include <datastructures/data_frame.hpp>
#include <process-frames/full_profile_projector.hpp>
#include <process-frames/new_spf.hpp>
#include <process-frames/occupied_profile.hpp>
#include <process-frames/run_peak_search.hpp>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using qarn::algorithm::DataFrame;
using qarn::algorithm::FullProfileProjector;
using qarn::algorithm::NewSPF;
using qarn::algorithm::OccupiedProfile;
using Frame = DataFrame<int, int>;

struct Peak {
  double position;
  float height;
  double area;
  bool operator==(Peak const& o) const {
    // Bit for bit, NaN included.
    return std::memcmp(&position, &o.position, sizeof position) == 0 && std::memcmp(&height, &o.height, sizeof height) == 0 &&
           std::memcmp(&area, &o.area, sizeof area) == 0;
  }
};

std::ostream& operator<<(std::ostream& out, Peak const& p) {
  return out << "{" << p.position << ", " << p.height << ", " << p.area << "}";
}

/// The constants of a finder: C0, time delay, time base, resolution.
struct Finder {
  char const* what;
  double c0, delay, base, resolution;
  NewSPF<> make() const { return NewSPF<>(c0, delay, base, resolution); }
};

// Width 1 up to index 30000 w (plain); widths from 3 at index 0 (origin below 0); very wide
// windows (width 25 at index 20000, 125 at 100000); a high index origin.
Finder const kFinders[] = {{"plain", 2000.0, 2000.0, 0.25, 15000.0},
                           {"wide from the start", 2000.0, 2000.0 + 30001.0 * 0.25, 0.25, 15000.0},
                           {"very wide", 2000.0, 2000.0, 0.25, 400.0},
                           {"late origin", 2000.0 + 5000.0 * 0.25, 2000.0, 0.25, 2000.0}};

/// A random sparse profile: runs of a few values (peak shapes, single spikes, plateaus) with gaps
/// drawn around the zone widths of the finder, optionally one run at each end.
std::vector<int> randomProfile(std::mt19937& rng, std::size_t length, int maxValue, bool touchEnds) {
  std::vector<int> y(length, 0);
  std::uniform_int_distribution<int> gapKind(0, 5);
  std::uniform_int_distribution<int> runLength(1, 12);
  std::uniform_int_distribution<int> value(1, maxValue);
  std::uniform_int_distribution<int> shape(0, 3);
  std::size_t at = touchEnds ? 0 : 50;
  while (at < length) {
    int const n = runLength(rng);
    int const kind = shape(rng);
    int const top = value(rng);
    for (int k = 0; k < n && at < length; ++k, ++at) {
      switch (kind) {
        case 0: y[at] = top; break;                                        // plateau
        case 1: y[at] = static_cast<int>(std::max<std::int64_t>(1, top - std::int64_t{std::abs(2 * k - n)} * top / (n + 1))); break;  // peak
        case 2: y[at] = value(rng); break;                                 // noise
        default: y[at] = (k == 0) ? top : 0; break;                        // spike
      }
    }
    // Gaps from touching runs to far beyond the widest zone.
    static int const gaps[] = {0, 1, 3, 7, 20, 60};
    int gap = gaps[gapKind(rng)];
    if (gapKind(rng) == 0) gap = std::uniform_int_distribution<int>(0, 600)(rng);
    at += static_cast<std::size_t>(gap) + 1;
  }
  if (touchEnds && length > 0) y[length - 1] = value(rng);
  return y;
}

std::vector<Peak> dense(NewSPF<>& spf, std::vector<int> const& profile, std::size_t offset) {
  std::vector<Peak> peaks;
  spf.detectPeaks(profile, offset, [&](double p, float h, double a) { peaks.push_back({p, h, a}); });
  return peaks;
}

/// One scan holding the profile's non-zero values.
Frame oneScan(std::vector<int> const& profile) {
  std::vector<int> x;
  std::vector<int> y;
  for (std::size_t i = 0; i < profile.size(); ++i)
    if (profile[i] != 0) {
      x.push_back(static_cast<int>(i));
      y.push_back(profile[i]);
    }
  Frame f;
  auto const [xs, ys] = f.startWriteScan(x.size());
  std::copy(x.begin(), x.end(), xs);
  std::copy(y.begin(), y.end(), ys);
  f.endWriteScan(x.size());
  return f;
}

std::vector<Peak> inRuns(NewSPF<>& spf, OccupiedProfile<int> const& profile) {
  std::vector<Peak> peaks;
  spf.detectPeaksInRuns(profile, [&](double p, float h, double a) { peaks.push_back({p, h, a}); });
  return peaks;
}

TEST(RunPeakSearch, GivesEveryPeakOfTheDenseStagesOnRandomProfiles) {
  std::mt19937 rng(20240611);
  std::size_t compared = 0;
  for (auto const& finder : kFinders) {
    for (int round = 0; round < 40; ++round) {
      std::size_t const length = std::uniform_int_distribution<std::size_t>(200, 60000)(rng);
      int const maxValue = round % 4 == 3 ? INT_MAX : (round % 2 == 0 ? 50 : 100000);
      bool const touchEnds = round % 3 == 0;
      auto const y = randomProfile(rng, length, maxValue, touchEnds);
      for (std::size_t offset : {std::size_t{0}, std::size_t{7}, std::size_t{40000}}) {
        SCOPED_TRACE(std::string(finder.what) + ", round " + std::to_string(round) + ", offset " + std::to_string(offset));
        // The stages directly, with the same width table.
        auto spf = finder.make();
        auto const expected = dense(spf, y, offset);
        qarn::algorithm::variableWidth<std::size_t> table = spf.widthTable();
        if (y.size() < 3 * (table.entries.back().width + 1)) continue;  // padded: the dense stages only
        std::vector<std::size_t> occupied;
        for (std::size_t i = 0; i < y.size(); ++i)
          if (y[i] != 0) occupied.push_back(i);
        qarn::algorithm::RunPeakSearchBuffers buffers;
        std::vector<Peak> found;
        qarn::algorithm::runPeakSearch(y, occupied, y.size(), offset, table, buffers,
                                       [&](double p, float h, double a) { found.push_back({p, h, a}); });
        ASSERT_EQ(found, expected);
        compared += expected.size();
      }
    }
  }
  EXPECT_GT(compared, 10000u) << "the random profiles should hold many peaks";
}

TEST(RunPeakSearch, ProjectedFramesGiveThePeaksOfTheFullProjection) {
  // Several scans whose pairs add up at shared indices (with saturation), projected both ways;
  // one projection object is reused, so that what an earlier frame left must not show.
  std::mt19937 rng(77);
  OccupiedProfile<int> occupied;
  std::size_t compared = 0;
  for (auto const& finder : kFinders) {
    for (int round = 0; round < 25; ++round) {
      SCOPED_TRACE(std::string(finder.what) + ", round " + std::to_string(round));
      std::size_t const length = std::uniform_int_distribution<std::size_t>(100, 120000)(rng);
      int const maxValue = round % 5 == 4 ? INT_MAX / 2 : 3000;
      Frame frame;
      int const scans = std::uniform_int_distribution<int>(0, 6)(rng);
      for (int s = 0; s < scans; ++s) {
        auto const y = randomProfile(rng, length, maxValue, round % 2 == 0);
        std::vector<int> xs;
        std::vector<int> ys;
        for (std::size_t i = 0; i < y.size(); ++i)
          if (y[i] != 0) {
            xs.push_back(static_cast<int>(i));
            ys.push_back(y[i]);
          }
        auto const [px, py] = frame.startWriteScan(xs.size());
        std::copy(xs.begin(), xs.end(), px);
        std::copy(ys.begin(), ys.end(), py);
        frame.endWriteScan(xs.size());
      }
      FullProfileProjector<int> full;
      full.project(frame);
      occupied.project(frame);
      ASSERT_EQ(occupied.size(), full.size());
      for (std::size_t i = 0; i < full.size(); ++i) ASSERT_EQ(occupied.values()[i], full.profile()[i]) << i;
      auto spf = finder.make();
      auto const expected = dense(spf, full.profile(), full.offset());
      auto spf2 = finder.make();
      ASSERT_EQ(inRuns(spf2, occupied), expected);
      compared += expected.size();
    }
  }
  EXPECT_GT(compared, 1000u);
}

TEST(RunPeakSearch, EdgeProfilesMatchTheDenseForm) {
  struct Case {
    char const* what;
    std::vector<int> profile;  // before projection (positions = indices)
  };
  std::vector<int> lonely(5000, 0);
  lonely[2500] = 9;
  std::vector<int> atStart(3000, 0);
  atStart[0] = 5;
  atStart[1] = 8;
  std::vector<int> flatAcrossGap(4000, 0);
  flatAcrossGap[1000] = 4;
  flatAcrossGap[1001] = 6;
  flatAcrossGap[3000] = 6;
  flatAcrossGap[3001] = 4;
  std::vector<int> huge(5000, 0);
  for (std::size_t i = 2000; i < 2010; ++i) huge[i] = INT_MAX;
  std::vector<Case> const cases = {{"empty frame", {}},
                                   {"one value", {7}},
                                   {"short", {0, 1, 5, 1}},
                                   {"lonely spike", lonely},
                                   {"run at index 0", atStart},
                                   {"flat top across a gap", flatAcrossGap},
                                   {"saturated values", huge}};
  for (auto const& finder : kFinders) {
    for (auto const& c : cases) {
      SCOPED_TRACE(std::string(finder.what) + ", " + c.what);
      Frame const frame = oneScan(c.profile);
      FullProfileProjector<int> full;
      full.project(frame);
      OccupiedProfile<int> occupied;
      occupied.project(frame);
      auto spf = finder.make();
      auto spf2 = finder.make();
      EXPECT_EQ(inRuns(spf2, occupied), dense(spf, full.profile(), full.offset()));
    }
  }
}

}  // namespace
