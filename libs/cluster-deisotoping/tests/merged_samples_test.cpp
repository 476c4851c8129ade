// Leaving out the samples of a trace that hold a parallel line's intensity too.
#include <cluster-deisotoping/trace/merged_samples.hpp>

#include "parameter_test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

using test::messageOf;
using utils::TracePiece;

struct Samples {
  std::vector<float> rt;
  std::vector<float> intensity;
};

/// Samples at every second from 0 to 10 s at `level`, with `at` raised to `spike`.
Samples flat(float level, std::vector<std::pair<float, float>> const& spikes = {}) {
  Samples s;
  for (int i = 0; i <= 10; ++i) {
    float const t = static_cast<float>(i);
    s.rt.push_back(t);
    float value = level;
    for (auto const& [when, height] : spikes) {
      if (when == t) value = height;
    }
    s.intensity.push_back(value);
  }
  return s;
}

/// `s` without its samples at the retention times `holes`.
Samples withHoles(Samples s, std::vector<float> const& holes) {
  Samples out;
  for (std::size_t i = 0; i < s.rt.size(); ++i) {
    if (std::find(holes.begin(), holes.end(), s.rt[i]) != holes.end()) continue;
    out.rt.push_back(s.rt[i]);
    out.intensity.push_back(s.intensity[i]);
  }
  return out;
}

TEST(WithoutMergedSamples, LeavesOutSpikesWhereALineBesideHasAHole) {
  struct Case {
    std::string name;
    Samples trace;
    std::vector<Samples> parallel;
    std::vector<float> kept;  // the retention times left
  };
  Samples const partner = flat(100.0f);
  std::vector<float> const all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  std::vector<Case> const cases = {
      {"a spike at the partner's hole", flat(100.0f, {{4, 200}}), {withHoles(partner, {4})},
       {0, 1, 2, 3, 5, 6, 7, 8, 9, 10}},
      {"two spikes in a row, judged on the level beside them", flat(100.0f, {{4, 190}, {5, 210}}),
       {withHoles(partner, {4, 5})}, {0, 1, 2, 3, 6, 7, 8, 9, 10}},
      {"a spike with the partner's samples all there", flat(100.0f, {{4, 200}}), {partner}, all},
      {"a hole with the sample at the trace's level", flat(100.0f), {withHoles(partner, {4})}, all},
      {"a hole in a line much weaker than the trace", flat(100.0f, {{4, 115}}), {withHoles(flat(10.0f), {4})}, all},
      {"a spike where the partner has not begun", flat(100.0f, {{1, 200}}), {withHoles(partner, {0, 1})}, all},
      {"lines merged in most spectra", flat(100.0f, {{3, 200}, {5, 200}, {7, 200}, {8, 200}}),
       {withHoles(partner, {3, 5, 7, 8})}, all},
      {"no line beside", flat(100.0f, {{4, 200}}), {}, all},
  };
  for (Case const& c : cases) {
    std::vector<TracePiece> pieces;
    for (Samples const& p : c.parallel) pieces.push_back({p.rt, p.intensity});
    std::vector<float> rt = {99.0f}, intensity = {99.0f};  // cleared first
    std::size_t const dropped = utils::withoutMergedSamples(c.trace.rt, c.trace.intensity, pieces, rt, intensity);
    EXPECT_EQ(rt, c.kept) << c.name;
    EXPECT_EQ(dropped, c.trace.rt.size() - c.kept.size()) << c.name;
    ASSERT_EQ(intensity.size(), rt.size()) << c.name;
    for (std::size_t i = 0; i < rt.size(); ++i) {
      auto const at = std::find(c.trace.rt.begin(), c.trace.rt.end(), rt[i]) - c.trace.rt.begin();
      EXPECT_EQ(intensity[i], c.trace.intensity[static_cast<std::size_t>(at)]) << c.name;
    }
  }
}

TEST(WithoutMergedSamples, RefusesTracesOfMismatchedSizes) {
  std::vector<float> const rt = {1, 2, 3}, shortIntensity = {1, 2};
  std::vector<float> outRt, outIntensity;
  EXPECT_EQ(messageOf<std::invalid_argument>([&] {
              utils::withoutMergedSamples(rt, shortIntensity, {}, outRt, outIntensity);
            }),
            "sizes of x and y don't match.");
  std::vector<TracePiece> const beside = {{rt, shortIntensity}};
  EXPECT_EQ(messageOf<std::invalid_argument>([&] {
              utils::withoutMergedSamples(rt, rt, beside, outRt, outIntensity);
            }),
            "sizes of x and y don't match.");
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
