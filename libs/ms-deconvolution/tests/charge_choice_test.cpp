#include "compound_builders.hpp"
#include "log_capture.hpp"
#include "search_fixture.hpp"

#include <ms-deconvolution/envelope_shape.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qarn::algorithm {
namespace {

using test::capturedLog;
using test::componentOver;
using test::makePeakTable;
using test::PeakSpec;
using test::searchParameters;
using testing::HasSubstr;

using TablePtr = boost::shared_ptr<MsDeconvolutionPeakTable>;

TEST(HarmonicCharges, ALowerHarmonicMustExplainItsPeaksClearlyBetter) {
  struct Case {
    char const* name;
    bool maldi;
    InstrumentType instrument;
    double offset;
    int za, zb;
    std::size_t na, nb;
    double sb, sa;
    bool harmonic;
  };
  Case const cases[] = {
      // (10 sa + o) zb >= za sb: with no offset a harmonic unless 20 sa < sb.
      {"20 sa = sb", false, InstrumentType::oTOF, 0.0, 1, 2, 2, 4, 1.0, 0.05, true},
      {"20 sa < sb", false, InstrumentType::oTOF, 0.0, 1, 2, 2, 4, 1.0, 0.049, false},
      {"offset tips it", false, InstrumentType::oTOF, 0.01, 1, 2, 2, 4, 0.81, 0.04, true},
      {"small offset does not", false, InstrumentType::oTOF, 0.002, 1, 2, 2, 4, 0.81, 0.04, false},
      {"charge 2 of 4", false, InstrumentType::oTOF, 0.0, 2, 4, 3, 6, 0.1, 0.1, true},
      {"no divisor", false, InstrumentType::oTOF, 0.0, 2, 3, 2, 4, 1.0, 1.0, false},
      {"as many peaks", false, InstrumentType::oTOF, 0.0, 1, 2, 4, 4, 1.0, 1.0, false},
      // MALDI: a charge-1 candidate against a higher best, any charge, o' + sa > 3 sb.
      {"MALDI harmonic", true, InstrumentType::oTOF, 0.002, 1, 3, 2, 4, 0.1, 0.3, true},
      {"MALDI ion trap drops the offset", true, InstrumentType::IonTrap, 0.002, 1, 3, 2, 4, 0.1, 0.3, false},
      {"MALDI better deviation", true, InstrumentType::oTOF, 0.0, 1, 2, 2, 4, 0.1, 0.29, false},
      {"MALDI only charge 1", true, InstrumentType::oTOF, 0.0, 2, 4, 2, 4, 0.1, 1.0, false},
      {"MALDI as many peaks", true, InstrumentType::oTOF, 0.0, 1, 2, 4, 4, 0.1, 1.0, false},
  };
  for (auto const& c : cases) {
    MsDeconvolutionParameters p = searchParameters(c.instrument);
    p.maldi = c.maldi;
    p.scoreOffset = c.offset;
    MsDeconvolutionV2 const core(p, 0.01, nullptr);
    EXPECT_EQ(core.isHarmonicAndLessPlausible(c.za, c.zb, c.na, c.nb, c.sb, c.sa), c.harmonic) << c.name;
  }
}

TEST(CompareCompounds, TheCandidateWinsOnlyWithAStrictlyLowerAdjustedScore) {
  // Nine peaks at charge 3 (the candidate) and four at charge 2 (the best); offset 0.25 gives
  // adjusted scores sa - 0.75 and sb - 0.5.
  std::vector<PeakSpec> specs;
  for (int i = 0; i < 13; ++i) specs.push_back({400.0 + i, 100.0f - static_cast<float>(i)});
  TablePtr const table = makePeakTable(specs);
  MsDeconvolutionParameters p = searchParameters();
  p.scoreOffset = 0.25;
  MsDeconvolutionV2 const core(p, 0.01, nullptr);
  MsDeconvolutionCompound candidate({componentOver(table, {0, 1, 2, 3, 4, 5, 6, 7, 8}, 3)});
  MsDeconvolutionCompound best({componentOver(table, {9, 10, 11, 12}, -2)});
  best.rmse = 0.5;
  struct Case {
    double sa;
    bool wins;
  };
  for (Case c : {Case{0.75, false}, Case{0.7, true}, Case{0.8, false}}) {
    candidate.rmse = c.sa;
    EXPECT_EQ(core.compareCompounds(candidate, best), c.wins) << c.sa;
  }
  candidate.rmse = 0.7;
  EXPECT_THAT(capturedLog([&] { core.compareCompounds(candidate, best); }),
              HasSubstr("compareCompounds: Charge 3: Score 1.25, 9 peaks / best charge 2: Score 1.2, 4 peaks."));

  // A lower harmonic never wins, however good its score.
  MsDeconvolutionCompound harmonic({componentOver(table, {0, 1}, 1)});
  harmonic.rmse = 0.0;
  EXPECT_FALSE(core.compareCompounds(harmonic, best));
}

TEST(EnvelopeShape, MaximumPositionAndDifferenceScans) {
  struct Case {
    char const* name;
    std::vector<float> values;
    double cutoff;
    bool accepted;
  };
  Case const cases[] = {
      {"one value", {7.0f}, 75.0, true},
      // Three values at cutoff 75: lo = 0, hi = 3, every maximum position is allowed.
      {"three, falling", {10.0f, 5.0f, 2.0f}, 75.0, true},
      {"three, peaked", {5.0f, 10.0f, 5.0f}, 75.0, true},
      {"three, rising", {2.0f, 5.0f, 10.0f}, 75.0, true},
      // Position 1 of eight is not looked at, so the maximum is taken at 0, below lo = 1.
      {"maximum hidden at position 1", {10.0f, 20.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}, 75.0, false},
      {"cutoff 0 wants the maximum in 2..5", {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f}, 0.0, false},
      {"short and ragged", {1.0f, 10.0f, 2.0f, 9.0f, 1.0f}, 10.0, false},
      // Eight values, cutoff 1: only the first quarter's differences are off. A rise then a dip
      // passes; a dip then a rise sends the envelope to the second differences, which fail.
      {"rise then dip up front", {60.0f, 100.0f, 60.0f, 62.0f, 64.0f, 66.0f, 64.0f, 62.0f}, 1.0, true},
      {"dip then rise up front", {60.0f, 20.0f, 60.0f, 62.0f, 64.0f, 66.0f, 64.0f, 62.0f}, 1.0, false},
      // First differences off past the first quarter, second differences within their limit.
      {"zigzag settled by second differences", {40.0f, 45.0f, 50.0f, 100.0f, 50.0f, 90.0f, 45.0f, 40.0f}, 30.0, true},
      {"smooth", {10.0f, 30.0f, 60.0f, 90.0f, 100.0f, 80.0f, 50.0f, 20.0f}, 75.0, true},
  };
  for (auto const& c : cases) EXPECT_EQ(msdeconvolution_legacy::EvalShape(c.values, c.cutoff), c.accepted) << c.name;
}

TEST(EnvelopeShape, OnlyCompoundsOfThreeOrMoreChargeStatesAreJudged) {
  std::vector<PeakSpec> specs;
  for (int i = 0; i < 6; ++i) specs.push_back({300.0 + 100.0 * i, 1000.0f - 100.0f * static_cast<float>(i)});
  TablePtr const table = makePeakTable(specs);
  // The lead has the highest main peak: at cutoff 0.05 the maximum must lie at position 1 or 2.
  MsDeconvolutionCompound const three(
      {componentOver(table, {0, 1}, 2), componentOver(table, {2, 3}, 3), componentOver(table, {4, 5}, 1)});
  MsDeconvolutionCompound const two({componentOver(table, {0, 1}, 2), componentOver(table, {2, 3}, 3)});
  struct Case {
    double cutoff;
    MsDeconvolutionCompound const* compound;
    bool accepted;
  };
  for (Case c : {Case{0.05, &three, false}, Case{0.0, &three, true}, Case{0.05, &two, true}, Case{0.75, &three, true}}) {
    MsDeconvolutionParameters p = searchParameters();
    p.envelopeCutoff = c.cutoff;
    MsDeconvolutionV2 const core(p, 0.01, nullptr);
    EXPECT_EQ(core.evalShape(*c.compound), c.accepted) << c.cutoff << " " << c.compound->getComponents().size();
  }
}

TEST(HighestPeak, TheFirstOfEquallyIntensePeaksCounts) {
  TablePtr const table = makePeakTable({{300.0, 50.0f}, {300.5, 80.0f}, {301.0, 80.0f}, {301.5, 20.0f}});
  MsDeconvolutionV2 const core(searchParameters(), 0.01, nullptr);
  EXPECT_TRUE(core.hasSameHighestPeak(componentOver(table, {0, 1, 2}, 2), componentOver(table, {1, 2, 3}, 2)));
  EXPECT_FALSE(core.hasSameHighestPeak(componentOver(table, {0, 1, 2}, 2), componentOver(table, {2, 3}, 2)));
  EXPECT_THROW(core.hasSameHighestPeak(componentOver(table, {0}, 2), MsDeconvolutionComponent()), std::invalid_argument);
}

}  // namespace
}  // namespace qarn::algorithm
