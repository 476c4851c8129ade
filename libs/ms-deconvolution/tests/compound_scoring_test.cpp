/*
 * Checks the numbers that describe a component or compound: intensity statistics, deviation after
 * projection onto the main peak, mass error, and the score built on the deviation. Each test fills
 * a small peak table by hand, builds components over chosen row numbers, and compares the result
 * with the same formula worked out in the test. The score test takes the deviation as its base and
 * checks the factor put on it and the log line that goes with it.
 */
#include "compound_builders.hpp"
#include "log_capture.hpp"
#include "search_fixture.hpp"

#include <ms-deconvolution/compound_error_measures.hpp>
#include <ms-deconvolution/envelope_shape.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm {
namespace {

using test::capturedLog;
using test::componentOver;
using test::makePeakTable;
using test::messageOf;
using test::PeakSpec;
using test::SearchFixture;
using test::searchParameters;
using testing::HasSubstr;

using TablePtr = boost::shared_ptr<MsDeconvolutionPeakTable>;

TEST(ComponentStatistics, SumsAndWeightedMeans) {
  TablePtr const table = makePeakTable({{500.0, 100.0f}, {501.0, 400.0f}, {502.0, 900.0f}});
  MsDeconvolutionComponentStatistics const stats(componentOver(table, {0, 1, 2}, 1));
  EXPECT_FLOAT_EQ(stats.sumIntensity, 1400.0f);
  EXPECT_DOUBLE_EQ(stats.averageMz, (500.0 * 100 + 501.0 * 400 + 502.0 * 900) / 1400.0);
  EXPECT_DOUBLE_EQ(stats.centroidMz, (500.0 * 10 + 501.0 * 20 + 502.0 * 30) / 60.0);

  // The intensity sum is single precision: two ones vanish next to 2^24.
  TablePtr const large = makePeakTable({{500.0, 16777216.0f}, {501.0, 1.0f}, {502.0, 1.0f}});
  // Exact equality also pins the order of summing. Added to 2^24 one at a time, each 1 is rounded
  // away; adding the two ones first would give 16777218.
  EXPECT_EQ(MsDeconvolutionComponentStatistics(componentOver(large, {0, 1, 2}, 1)).sumIntensity, 16777216.0f);

  // Without peaks the sum is a plain zero, but both means have no weight to divide by and must
  // come out as NaN, not as an m/z of 0.
  MsDeconvolutionComponentStatistics const empty{MsDeconvolutionComponent()};
  EXPECT_EQ(empty.sumIntensity, 0.0f);
  EXPECT_TRUE(std::isnan(empty.averageMz));
  EXPECT_TRUE(std::isnan(empty.centroidMz));
}

TEST(CompoundErrorMeasures, ProjectionTruncatesTowardZeroSoPeaksBelowTheMainPeakKeepTheirOffset) {
  // The spacing follows the magnitude of the charge, so both signs must project the same table to
  // the same values.
  for (std::int32_t charge : {2, -2}) {
    double const s = searchIsotopeSpacing / 2;
    double const main = 600.0;
    // One spacing below, the main peak, one spacing above (+0.001), two spacings above (-0.002).
    TablePtr const table =
        makePeakTable({{main - s, 10.0f}, {main, 40.0f}, {main + s + 0.001, 30.0f}, {main + 2 * s - 0.002, 20.0f}});
    // The last argument makes the peak at index 1 the main one, which leaves one peak below it.
    MsDeconvolutionComponent const c = componentOver(table, {0, 1, 2, 3}, charge, 1);
    std::vector<double> const projected = projectOntoMainMz(c);
    ASSERT_EQ(projected.size(), 4u);
    EXPECT_DOUBLE_EQ(projected[0], main - s);  // k = trunc(-1 + 0.5) = 0
    EXPECT_DOUBLE_EQ(projected[1], main);
    // Above the main peak, adding 0.5 and truncating rounds to the nearest isotope: about 1.5
    // gives k = 1 and about 2.5 gives k = 2. Only the planted errors of +0.001 and -0.002 remain.
    EXPECT_NEAR(projected[2], main + 0.001, 1e-9);
    EXPECT_NEAR(projected[3], main - 0.002, 1e-9);

    // The variance divides by all 4 peaks, not by 3. The first peak, still a whole spacing away,
    // makes up nearly all of it.
    double mean = 0.0;
    for (double v : projected) mean += v / 4;
    double variance = 0.0;
    for (double v : projected) variance += (v - mean) * (v - mean) / 4;
    EXPECT_NEAR(standardDeviationNoDfCorrection(c), std::sqrt(variance), 1e-9);
  }
}

TEST(CompoundErrorMeasures, ProjectionNeedsAMainPeak) {
  TablePtr const table = makePeakTable({{600.0, 10.0f}, {600.5, 5.0f}});
  // Adding peaks by hand designates no main peak, so there is nothing to project onto.
  MsDeconvolutionComponent c;
  c.addIsotopePeak(MsDeconvolutionPeak(table, 0));
  c.charge = 2;
  EXPECT_THAT(messageOf<std::runtime_error>([&] { projectOntoMainMz(c); }),
              HasSubstr("Can't get main peak because it has not been designated. Use 'hasMainPeak' to check first. "
                        "This component: <MsDeconvolutionComponent>"));
  // The compound deviation is built from those of its components, so the error has to come through
  // it as well.
  EXPECT_THROW(standardDeviationNoDfCorrection(MsDeconvolutionCompound({c})), std::runtime_error);
}

TEST(CompoundErrorMeasures, CompoundDeviationIsTheMeanOverTheRootOfPeaksMinusComponents) {
  double const s1 = searchIsotopeSpacing;
  double const s3 = searchIsotopeSpacing / 3;
  TablePtr const table = makePeakTable({{500.0, 50.0f},
                                        {500.0 + s1 + 0.004, 20.0f},
                                        {700.0, 40.0f},
                                        {700.0 + s3 - 0.003, 30.0f},
                                        {700.0 + 2 * s3 + 0.001, 10.0f}});
  MsDeconvolutionComponent const a = componentOver(table, {0, 1}, 1);
  MsDeconvolutionComponent const b = componentOver(table, {2, 3, 4}, 3);
  MsDeconvolutionCompound const compound({a, b});
  double const expected =
      (standardDeviationNoDfCorrection(a) + standardDeviationNoDfCorrection(b)) / 2.0 / std::sqrt(5.0 - 2.0);
  EXPECT_DOUBLE_EQ(standardDeviationNoDfCorrection(compound), expected);
  // The two projected values lie 0.004 apart, so each is 0.002 from their mean.
  EXPECT_NEAR(standardDeviationNoDfCorrection(a), 0.002, 1e-9);
  EXPECT_TRUE(std::isnan(standardDeviationNoDfCorrection(MsDeconvolutionCompound())));
}

// The whole-isotope count is t = trunc(residual / spacing + 0.5), and t spacings are taken off.
// This rounds to nearest only for residuals above zero.
TEST(CompoundErrorMeasures, MassErrorReducesResidualsByWholeIsotopesTruncatedTowardZero) {
  double const m = 1000.0;
  struct Case {
    double residual;  // NeutralMass - M
    double reduced;   // after removing whole isotope differences
  };
  Case const cases[] = {
      {2 * compoundIsotopeSpacing + 0.001, 0.001},
      {0.3, 0.3},
      {-0.3, -0.3},
      {-0.7, -0.7},                            // t = trunc(-0.2) = 0: not moved up to +0.3
      {-1.6, -1.6 + compoundIsotopeSpacing},  // t = trunc(-1.1) = -1
  };
  std::vector<PeakSpec> specs;
  for (std::size_t i = 0; i < std::size(cases); ++i) specs.push_back({500.0 + i, 10.0f});
  TablePtr const table = makePeakTable(specs);
  double squares = 0.0;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // The neutral masses are written into the table directly, so the error can be checked without
    // running a search.
    table->getRow(i).get<NeutralMass>() = m + cases[i].residual;
    squares += cases[i].reduced * cases[i].reduced;
  }
  // The squares are averaged over all 5 peaks, however they are split between components, and no
  // degrees of freedom are taken off.
  MsDeconvolutionCompound const compound({componentOver(table, {0, 1}, 2), componentOver(table, {2, 3, 4}, 1)});
  EXPECT_NEAR(rootedMeanSquareError(compound, m), std::sqrt(squares / 5.0), 1e-9);
  EXPECT_TRUE(std::isnan(rootedMeanSquareError(MsDeconvolutionCompound(), m)));
}

// A spectrum over [spectrumLow, spectrumHigh] holding one envelope at m/z 300 of `peaks` peaks at
// charge z, optionally with a second (related) component.
struct ScoreCase {
  char const* name;
  int z;
  std::size_t peaks;
  bool related;
  // 0 means that no precursor mass is given, which turns the penalty off.
  double precursor;
  double spectrumHigh;
  // Expected score divided by the compound's plain deviation; 1 means no penalty.
  double factor;
};

TEST(CompoundScore, LoneHighChargesAwayFromThePrecursorArePenalised) {
  // Lead at m/z 300: at charge 4 the neighbouring states lie at about 399.7 (z - 1) and 240.2
  // (z + 1); at charge 5 at about 374.7 and 250.0.
  ScoreCase const cases[] = {
      {"no precursor mass", 4, 4, false, 0.0, 301.5, 1.0},
      {"neighbours outside the spectrum", 4, 4, false, 800.0, 301.5, 1.5},
      {"neighbour inside, short envelope", 4, 4, false, 800.0, 450.0, 5.0},
      {"neighbour inside, long envelope", 4, 5, false, 800.0, 450.0, 1.0},
      {"charge 5, short envelope", 5, 6, false, 800.0, 450.0, 5.0},
      {"charge 5, long envelope", 5, 7, false, 800.0, 450.0, 1.0},
      {"within 10 of the precursor", 4, 4, false, 309.0, 450.0, 1.0},
      {"charge 3", 3, 4, false, 800.0, 450.0, 1.0},
      {"with a related charge state", 4, 4, true, 800.0, 450.0, 1.0},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    double const s = searchIsotopeSpacing / c.z;
    std::vector<PeakSpec> specs;
    // The alternating errors of 0.001 keep the deviation above zero; with a base of 0 every factor
    // would give the same score. The falling intensities make the peak near 300 the tallest.
    for (std::size_t k = 0; k < c.peaks; ++k)
      specs.push_back({300.0 + k * s + (k % 2 ? 0.001 : -0.001), 1000.0f - static_cast<float>(k)});
    // This weak peak only sets the upper end of the spectrum. It takes row c.peaks, so the related
    // pair below starts at row c.peaks + 1.
    specs.push_back({c.spectrumHigh, 1.0f});
    if (c.related) {
      specs.push_back({1500.0, 2.0f});
      specs.push_back({1500.0 + searchIsotopeSpacing + 0.002, 3.0f});
    }
    MsDeconvolutionParameters p = searchParameters();
    p.precursorIsolationMass = c.precursor;
    SearchFixture f(specs, p);
    std::vector<std::size_t> rows;
    for (std::size_t k = 0; k < c.peaks; ++k) rows.push_back(k);
    std::vector<MsDeconvolutionComponent> components = {componentOver(f.table, rows, c.z)};
    if (c.related) components.push_back(componentOver(f.table, {c.peaks + 1, c.peaks + 2}, 1));
    MsDeconvolutionCompound const compound(std::move(components));
    double const base = standardDeviationNoDfCorrection(compound);
    ASSERT_GT(base, 0.0);
    std::string const log = capturedLog([&] { EXPECT_DOUBLE_EQ(f.core.calculateCompoundScore(compound, c.z), base * c.factor); });
    // The message must appear with the factor 5 and be absent otherwise, also for the milder 1.5.
    EXPECT_EQ(log.find("SeparatePeaksStrong: Charge " + std::to_string(c.z) +
                       " unexpected - no expected neighbors - score lowered") != std::string::npos,
              c.factor == 5.0);
  }
}

}  // namespace
}  // namespace qarn::algorithm
