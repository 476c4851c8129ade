// Isotope clusters of the 2020 search: ids and the monoisotopic m/z, the saturation reference
// and the explained intensities, score, preference and overlap, and construction errors.
#include <cluster-deisotoping/deisotoping2020/isotope_cluster.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>

#include "deisotoping2020_test_support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace qarn::algorithm::cluster_deisotoping::deisotoping2020 {
namespace {

using Positions = std::vector<std::optional<std::pair<std::uint64_t, float>>>;
using test::makeFit;
using test::TraceInput;

std::shared_ptr<IsotopeCluster> clusterOf(std::shared_ptr<TraceInput> const& input, PatternFit fit,
                                          DeisotopingParameters const& p, std::int32_t charge = 1,
                                          std::uint64_t id = 0) {
  // The seed point is the same for every cluster built here. Which cluster is the seed comes from
  // the fit's seed index, so a test may put its seed at another m/z, such as 100.49.
  Point4D const seedPoint{10.0f, 100.0, 100.0f, std::nullopt};
  return std::make_shared<IsotopeCluster>(input, fit, p, seedPoint, charge, id, std::nullopt);
}

/// A saturated seed (apex 1000 at rt 10, the largest of the input) and two neighbours below the
/// saturation threshold whose own apexes lie where the seed is still saturated.
struct Saturated {
  std::shared_ptr<TraceInput> input = std::make_shared<TraceInput>();
  std::uint64_t low, seed, high;
  // Adds the traces in the order low, seed, high, so their ids are 0, 1 and 2. The seed reads 850
  // at rt 11 and 900 at rt 12, both above 0.8 x 1000 = 800, so it is still saturated at either
  // neighbour's apex.
  Saturated(float lowIntensity, float highIntensity) {
    low = input->addTrace(99.0, 11.0f, 300.0f, {{12.0f, 200.0f}});
    seed = input->addTrace(100.0, 10.0f, 1000.0f, {{11.0f, 850.0f}, {12.0f, 900.0f}});
    high = input->addTrace(101.0, 12.0f, 500.0f, {{11.0f, 400.0f}});
    // These are the intensities the fit carries, kept apart from the trace apexes of 300 and 500.
    // Against the seed's 100 the pattern expects 50 and 60, so these two values alone decide how
    // well each neighbour fits.
    fitLow = lowIntensity;
    fitHigh = highIntensity;
  }
  float fitLow, fitHigh;
  PatternFit fit() const {
    return makeFit({std::pair{low, fitLow}, std::pair{seed, 100.0f}, std::pair{high, fitHigh}}, {0.5f, 1.0f, 0.6f}, 1);
  }
};

TEST(IsotopeCluster2020, ASaturatedSeedTakesTheMostIntenseWellFittingMemberAsReference) {
  DeisotopingParameters p;
  p.saturationFraction = 0.8f;  // threshold 800
  Saturated both(50.0f, 60.0f);
  auto const c = clusterOf(both.input, both.fit(), p);
  EXPECT_FLOAT_EQ(c->m_compoundRt, 12.0f);  // the higher member's apex
  EXPECT_FLOAT_EQ(c->m_peakIntensity, 900.0f);  // the seed there
  // The reference member's apex fixes the scale, and any common scaling of `pattern` cancels out.
  // From 0.5, 1, 0.6 the scaled values are about 417, 833 and 500. The first is capped at the 200
  // the low trace has at rt 12, while the second stays below the seed's 900 there and is kept
  // whole.
  float const factor = 500.0f / c->pattern[2];
  EXPECT_FLOAT_EQ(c->explainedIntensities[0], std::min(factor * c->pattern[0], 200.0f));
  EXPECT_FLOAT_EQ(c->explainedIntensities[1], factor * c->pattern[1]);
  EXPECT_FLOAT_EQ(c->explainedIntensities[2], 500.0f);

  // The higher member off the pattern by more than 1.2: the lower one.
  Saturated off(50.0f, 75.0f);
  // 75 against the expected 60 is a ratio of 1.25, above 1.2, while the lower member's 50 matches
  // exactly, so the reference moves to its apex at rt 11.
  EXPECT_FLOAT_EQ(clusterOf(off.input, off.fit(), p)->m_compoundRt, 11.0f);
  // Both off: the seed.
  Saturated none(40.0f, 75.0f);
  // 40 falls short of 50 by the same ratio of 1.25, so a shortfall rules a member out just as an
  // excess does.
  EXPECT_FLOAT_EQ(clusterOf(none.input, none.fit(), p)->m_compoundRt, 10.0f);
  // Without a saturation fraction the seed is the reference whatever the members.
  p.saturationFraction = 0.0f;
  auto const plain = clusterOf(both.input, both.fit(), p);
  EXPECT_FLOAT_EQ(plain->m_compoundRt, 10.0f);
  EXPECT_FLOAT_EQ(plain->m_peakIntensity, 1000.0f);
}

TEST(IsotopeCluster2020, IdsAndTheMonoisotopicMzFromTheLowestMember) {
  DeisotopingParameters p;
  auto input = std::make_shared<TraceInput>();
  std::uint64_t const a = input->addTrace(99.99, 10.0f, 800.0f);
  std::uint64_t const b = input->addTrace(100.49, 10.0f, 1000.0f);
  std::uint64_t const c = input->addTrace(101.0, 10.0f, 600.0f);
  // Charge 2: masses 100, 100.5, 101. Position 0 holds a cluster far above the pattern.
  auto const cluster = clusterOf(input, makeFit({std::pair{a, 900.0f}, std::pair{b, 100.0f}, std::pair{c, 60.0f}},
                                                {0.5f, 1.0f, 0.6f}, 1, PatternFit::Accepted, 2),
                                 p, 2);
  // With the seed's 100 as the scale, position 0 should hold 50 but holds 900, so it is left out
  // of the members although its cluster id stays in the fit.
  EXPECT_EQ(cluster->membership, (std::vector<bool>{false, true, true}));
  EXPECT_EQ(cluster->m_monoisotopicComponent, a);  // position 0 holds it, member or not
  // The lowest member is position 1, so its m/z is moved down by the mass difference to position
  // 0, which is 0.5 at charge 2.
  EXPECT_NEAR(cluster->m_monoMz, 100.49 - 0.5, 1e-9);
  EXPECT_EQ(cluster->getIsotopeIds(), (std::vector<std::uint64_t>{b, c}));
  std::vector<SimpleIsotope> const isotopes = cluster->getIsotopes();
  // Only members are returned, so entry 0 is position 1, the seed, and not the rejected cluster at
  // position 0.
  ASSERT_EQ(isotopes.size(), 2u);
  EXPECT_TRUE(isotopes[0].isSeed);
  EXPECT_FALSE(isotopes[1].isSeed);
  EXPECT_TRUE(isotopes[1].explainedIntensity.has_value());
  EXPECT_EQ(cluster->getMaxIsotope(input), input->clusters[b]);

  // Here position 0 has no cluster at all. There is then no monoisotopic component, but the m/z is
  // still worked out from position 1, now one full unit lower at charge 1.
  auto const empty = clusterOf(input, makeFit({std::nullopt, std::pair{b, 100.0f}}, {0.5f, 1.0f}, 1), p);
  EXPECT_FALSE(empty->m_monoisotopicComponent.has_value());
  EXPECT_NEAR(empty->m_monoMz, 100.49 - 1.0, 1e-9);
}

/// A cluster whose raw-peak mean m/z differs from its centroid, as a raster cluster's does.
class RawMzCluster : public test::TraceCluster {
public:
  RawMzCluster(double centroid, double raw, float apex) : TraceCluster(centroid, apex, {10.0f, std::nullopt}, {}), raw(raw) {}
  double getRawMzCentroid() const override { return raw; }
  double raw;
};

TEST(IsotopeCluster2020, TheMonoisotopicMzIsTheRawPeakMeanOfTheLowestMember) {
  DeisotopingParameters p;
  auto input = std::make_shared<TraceInput>();
  std::uint64_t const a = input->add(std::make_unique<RawMzCluster>(500.0, 500.0007, 1000.0f));
  std::uint64_t const b = input->addTrace(501.0, 10.0f, 500.0f);
  // The apex of `a`, which goes in through `add` rather than `addTrace`.
  input->maxApexIntensity = 1000.0f;
  auto const cluster = clusterOf(input, makeFit({std::pair{a, 100.0f}, std::pair{b, 50.0f}}, {1.0f, 0.5f}, 0), p);
  // The lowest member sits at position 0, so no isotope step is subtracted and the raw mean comes
  // through unchanged instead of the centroid 500.0.
  EXPECT_DOUBLE_EQ(cluster->m_monoMz, 500.0007);
}

TEST(IsotopeCluster2020, ConstructionErrors) {
  DeisotopingParameters p;
  auto input = std::make_shared<TraceInput>();
  std::uint64_t const a = input->addTrace(100.0, 10.0f, 1000.0f);
  std::uint64_t const b = input->addTrace(101.0, 10.0f, 600.0f, {}, 0.9f);  // with mobility
  // Returns the text of the exception, or "no error" when construction succeeds, so that a missing
  // throw shows up as a readable mismatch. Only std::logic_error is caught; another type would
  // escape and fail the test.
  auto messageOf = [&](PatternFit fit) -> std::string {
    try {
      clusterOf(input, std::move(fit), p);
    } catch (std::logic_error const& e) {
      return e.what();
    }
    return "no error";
  };
  EXPECT_EQ(messageOf(makeFit({std::pair{a, 100.0f}}, {1.0f}, 0, PatternFit::NotEvaluated)), "acceptance not evaluated");
  // The seed index points at the empty position 0; the cluster at position 1 does not stand in for
  // it.
  EXPECT_EQ(messageOf(makeFit({std::nullopt, std::pair{a, 100.0f}}, {1.0f, 0.5f}, 0)), "seed cluster missing");
  // Both intensities follow the pattern, but only `b` has a mobility, so joining the two bounding
  // boxes throws.
  EXPECT_EQ(messageOf(makeFit({std::pair{a, 100.0f}, std::pair{b, 60.0f}}, {1.0f, 0.6f}, 0)),
            "Box3D::operator|=: both mobilities must be set or not set");
  // `messageOf` holds `p` by reference, so this value, which stands for an unknown method, reaches
  // the next call and would reach any call added after it.
  p.featureIntervalMethod = static_cast<FeatureIntervalMethod>(7);
  EXPECT_EQ(messageOf(makeFit({std::pair{a, 100.0f}}, {1.0f}, 0)), "in IsotopeCluster::ctor: unknown featureIntervalMethod");
}

/// A cluster of two members with the given measured intensities against the pattern 1, 0.5.
std::shared_ptr<IsotopeCluster> pair(std::shared_ptr<TraceInput> const& input, float second, std::int32_t charge,
                                     std::uint64_t id, bool enforced = false, bool additional = false) {
  DeisotopingParameters p;
  p.isotopeThreshold2 = 10.0f;  // every present position a member
  p.saturationFraction = 0.0f;  // the seed is the reference
  // Ids 0 and 1 are the first two traces of `input`, so callers must add those before calling.
  // `second` goes into the fit only and leaves the trace's own apex as it is.
  return clusterOf(input,
                   makeFit({std::pair{std::uint64_t{0}, 100.0f}, std::pair{std::uint64_t{1}, second}}, {1.0f, 0.5f}, 0,
                           enforced ? PatternFit::AcceptedIfEnforced : PatternFit::Accepted, charge, additional),
                   p, charge, id);
}

TEST(IsotopeCluster2020, ScoreForgivesExcessAndChargesShortfallTwiceAndAFifth) {
  auto input = std::make_shared<TraceInput>();
  input->addTrace(100.0, 10.0f, 100.0f);
  input->addTrace(101.0, 10.0f, 60.0f);
  // The seed's 100 sets the scale, so the second position should hold 50 and an exact match scores
  // 100 + 50.
  EXPECT_DOUBLE_EQ(pair(input, 50.0f, 1, 0)->_getScore(), 150.0);
  // The 40 above the expected 50 neither adds to the score nor lowers it.
  EXPECT_DOUBLE_EQ(pair(input, 90.0f, 1, 0)->_getScore(), 150.0);
  // The measured 30 counts, and the missing 20 costs 2.2 x 20 = 44, which leaves 86.
  EXPECT_NEAR(pair(input, 30.0f, 1, 0)->_getScore(), 100.0 + 30.0 - 2.2 * 20.0, 1e-9);
}

TEST(IsotopeCluster2020, PreferenceByEnforcementAdditionalElementsScoreThenSmallerAbsoluteCharge) {
  auto input = std::make_shared<TraceInput>();
  input->addTrace(100.0, 10.0f, 100.0f);
  input->addTrace(101.0, 10.0f, 60.0f);
  DeisotopingParameters const p;
  struct Case {
    char const* name;
    std::shared_ptr<IsotopeCluster> a, b;
    bool aBetter, bBetter;
  } const cases[] = {
      {"not enforced wins", pair(input, 30.0f, 3, 1), pair(input, 50.0f, 1, 2, true), true, false},
      {"no additional elements wins", pair(input, 30.0f, 3, 1), pair(input, 50.0f, 1, 2, false, true), true, false},
      {"higher score wins", pair(input, 50.0f, 3, 1), pair(input, 30.0f, 1, 2), true, false},
      {"charge 2 beats charge 3", pair(input, 50.0f, 2, 1), pair(input, 50.0f, 3, 2), true, false},
      {"identical: neither", pair(input, 50.0f, 2, 1), pair(input, 50.0f, 2, 2), false, false},
      // The same data in negative mode prefers the same (smaller) absolute charge.
      {"charge -2 beats charge -3", pair(input, 50.0f, -2, 1), pair(input, 50.0f, -3, 2), true, false},
  };
  for (Case const& c : cases) {
    // Both directions are checked, so a tie must answer false twice; differing ids do not break
    // it. In the first two cases `a` scores 86 at charge 3 against 150 at charge 1 and still wins,
    // which shows that enforcement and additional elements are decided before score and charge.
    EXPECT_EQ(c.a->betterThan(*c.b, p, nullptr, 0), c.aBetter) << c.name;
    EXPECT_EQ(c.b->betterThan(*c.a, p, nullptr, 0), c.bBetter) << c.name;
  }

  std::ostringstream report;
  auto const two = pair(input, 50.0f, -2, 4);
  // With a stream, each criterion is reported in the order it is tried, down to the one that
  // decides, indented by the last argument. The charges are printed with their sign although their
  // absolute values are compared. The overlap is 1 / 1 because both clusters are built on the same
  // two traces.
  EXPECT_TRUE(two->betterThan(*pair(input, 50.0f, -3, 5), p, &report, 2));
  EXPECT_EQ(report.str(),
            "  4 / 5: overlap = 1 / 1\n"
            "  4 / 5: enforced = 0 / 0\n"
            "  4 / 5: additional elements = 0 / 0\n"
            "  4 / 5: score = 150 / 150\n"
            "  4 / 5: charge = -2 / -3\n"
            "  => 4 better (lower charge)\n");
}

TEST(IsotopeCluster2020, OverlapOfExplainedIntensities) {
  auto input = std::make_shared<TraceInput>();
  input->addTrace(100.0, 10.0f, 100.0f);
  input->addTrace(101.0, 10.0f, 60.0f);
  input->addTrace(300.0, 10.0f, 100.0f);
  input->addTrace(301.0, 10.0f, 60.0f);
  auto const a = pair(input, 50.0f, 1, 1);
  double first = 0.0, second = 0.0;
  a->computeOverlap(*a, first, second);
  EXPECT_DOUBLE_EQ(first, 1.0);
  EXPECT_DOUBLE_EQ(second, 1.0);

  DeisotopingParameters p;
  p.saturationFraction = 0.0f;
  auto const far = clusterOf(input, makeFit({std::pair{std::uint64_t{2}, 100.0f}, std::pair{std::uint64_t{3}, 50.0f}},
                                            {1.0f, 0.5f}, 0),
                             p);
  // `first` and `second` still hold 1 from the call before, so the zeros prove that both are
  // written even when nothing is shared.
  a->computeOverlap(*far, first, second);
  EXPECT_EQ(first, 0.0);
  EXPECT_EQ(second, 0.0);

  // Sharing only the second cluster: explained 100 + 50 each, 50 shared.
  auto const half = clusterOf(input, makeFit({std::pair{std::uint64_t{2}, 100.0f}, std::pair{std::uint64_t{1}, 50.0f}},
                                             {1.0f, 0.5f}, 0),
                              p);
  a->computeOverlap(*half, first, second);
  // Each share is taken of that cluster's own explained total. The shared trace counts with its
  // explained 50, not its apex of 60. The tolerance leaves room for single-precision intensities.
  EXPECT_NEAR(first, 50.0 / 150.0, 1e-6);
  EXPECT_NEAR(second, 50.0 / 150.0, 1e-6);
}

TEST(IsotopeCluster2020, PrintShowsMembersEnforcementAndTheSeedCaret) {
  auto input = std::make_shared<TraceInput>();
  input->addTrace(100.0, 10.0f, 100.0f);
  input->addTrace(101.0, 10.0f, 60.0f);
  // The mark is set on the cluster in the input, not in the fit, whose acceptance stays
  // `Accepted`; it is what puts the (x) behind id 1 below.
  input->cluster(1).enforce = true;
  std::ostringstream os;
  pair(input, 50.0f, 1, 3)->print(input, os, 2);
  std::string const text = os.str();
  EXPECT_NE(text.find("  id = 3\n  seed id = 0\n  charge = 1\n"), std::string::npos) << text;
  // The caret stands under the seed's entry: two spaces of indent and "membership = " take 15
  // columns, so seed index 0 puts it after 15 spaces. Searching for pieces of the text leaves the
  // rest of the printout free to change.
  EXPECT_NE(text.find("  membership = 1, 1\n               ^\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  cluster ids = 0, 1(x), \n"), std::string::npos) << text;
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2020
