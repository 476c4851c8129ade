// Joining the pieces of one trace that the clustering cut apart, and reading a correlation on the
// joined trace.
#include <cluster-deisotoping/trace/joined_trace.hpp>
#include <cluster-deisotoping/trace/signal_correlation.hpp>

#include "parameter_test_support.hpp"

#include <gtest/gtest.h>

#include <cmath>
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

TEST(JoinPieces, JoinsPiecesThatFollowEachOtherAndRefusesParallelOnes) {
  struct Case {
    std::string name;
    std::vector<Samples> pieces;
    bool joined;
    std::vector<float> rt;
    std::vector<float> intensity;
  };
  std::vector<Case> const cases = {
      {"one piece is copied", {{{1, 2, 3}, {5, 6, 7}}}, true, {1, 2, 3}, {5, 6, 7}},
      {"pieces given out of order are joined in retention-time order",
       {{{4, 5}, {40, 50}}, {{1, 2}, {10, 20}}, {{7, 8}, {70, 80}}},
       true,
       {1, 2, 4, 5, 7, 8},
       {10, 20, 40, 50, 70, 80}},
      {"an end sample both pieces share is taken once, from the earlier piece",
       {{{3, 4, 5}, {31, 40, 50}}, {{1, 2, 3}, {10, 20, 30}}},
       true,
       {1, 2, 3, 4, 5},
       {10, 20, 30, 40, 50}},
      {"empty pieces are skipped", {{{}, {}}, {{1, 2}, {1, 2}}, {{}, {}}}, true, {1, 2}, {1, 2}},
      {"a piece starting before the previous one ends runs beside it",
       {{{1, 2, 3, 4}, {1, 2, 3, 4}}, {{3, 5}, {3, 5}}},
       false,
       {},
       {}},
      {"a piece inside another runs beside it", {{{1, 5}, {1, 5}}, {{2, 3}, {2, 3}}}, false, {}, {}},
  };
  std::vector<float> rt = {99};
  std::vector<float> intensity = {99};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TracePiece> pieces;
    for (Samples const& s : c.pieces) pieces.push_back({s.rt, s.intensity});
    EXPECT_EQ(utils::joinPieces(pieces, rt, intensity), c.joined);
    if (!c.joined) continue;
    EXPECT_EQ(rt, c.rt);
    EXPECT_EQ(intensity, c.intensity);
  }
}

TEST(JoinPieces, RefusesAPieceOfUnequalLengths) {
  std::vector<float> const rt = {1, 2};
  std::vector<float> const intensity = {1};
  std::vector<TracePiece> pieces = {{rt, intensity}};
  std::vector<float> outRt, outIntensity;
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { utils::joinPieces(pieces, outRt, outIntensity); }),
            "sizes of x and y don't match.");
}

// A seed's elution and a weak isotope line of the same compound cut into three pieces: on the
// broad top of the elution the middle piece's correlation with the seed measures the scatter of
// both traces, the joined line follows the seed's rise and fall.
TEST(JoinPieces, TheJoinedLineCorrelatesWhereOnePieceDoesNot) {
  Samples seed;
  for (int i = 0; i <= 40; ++i) {
    float const t = static_cast<float>(i);
    seed.rt.push_back(t);
    seed.intensity.push_back(1000.0f * std::exp(-0.5f * (t - 20.0f) * (t - 20.0f) / 64.0f) +
                             (i % 2 == 0 ? 15.0f : -15.0f));
  }
  Samples line;
  for (int i = 2; i <= 38; ++i) {
    float const t = static_cast<float>(i);
    line.rt.push_back(t);
    line.intensity.push_back(100.0f * std::exp(-0.5f * (t - 20.0f) * (t - 20.0f) / 64.0f) +
                             (i % 3 == 0 ? 16.0f : -8.0f));
  }
  auto const part = [&](std::size_t from, std::size_t to) {
    return TracePiece{std::span<float const>(line.rt).subspan(from, to - from),
                      std::span<float const>(line.intensity).subspan(from, to - from)};
  };
  // Pieces 2-13 s, 15-24 s and 26-38 s (a spectrum between them lost to the scatter).
  std::vector<TracePiece> pieces = {part(24, 37), part(0, 12), part(13, 23)};
  auto const correlation = [&](std::span<float const> rt, std::span<float const> intensity) {
    double zero = 0, best = 0, shift = 0;
    utils::correlateSignals(seed.rt, seed.intensity, rt, intensity, 0.0, 0.0, 0.0, 3, zero, best, shift);
    return zero;
  };
  EXPECT_LT(correlation(pieces[2].rt, pieces[2].intensity), 0.5);
  std::vector<float> rt, intensity;
  ASSERT_TRUE(utils::joinPieces(pieces, rt, intensity));
  EXPECT_GT(correlation(rt, intensity), 0.9);
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
