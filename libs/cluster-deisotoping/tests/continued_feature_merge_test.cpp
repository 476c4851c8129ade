// The merge of features that the LC-MS trace clustering cut off a compound's tail (or front):
// which features it takes, which it leaves, and what the taking feature keeps.
#include <cluster-deisotoping/result/continued_feature_merge.hpp>

#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>

#include "deisotoping2015_test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

/// A mobility trace: the apex and the interval where the trace holds half its maximum.
struct Mobility {
  float apex = 0.0f;
  float lower = 0.0f;
  float upper = 0.0f;
};

/// One piece of a trace: an input cluster at one m/z over a retention-time interval, with or
/// without a mobility axis.
class TracePiece : public test::FixedCluster {
public:
  TracePiece(double mz, float from, float to, std::optional<Mobility> mobility)
      : FixedCluster(mz, 100.0f,
                     Point2D{0.5f * (from + to), mobility ? std::optional<float>(mobility->apex) : std::nullopt},
                     Point2D2{mz, 100.0f}),
        from(from), to(to), mobility(mobility) {}
  ClosedInterval<float> getIntervalRt(bool) const override { return {from, to}; }
  /// The whole extent twice as wide as the trace at half height.
  ClosedInterval<float> getIntervalMob(bool) const override {
    if (!mobility) throw std::logic_error("no mobility axis");
    float const half = mobility->upper - mobility->lower;
    return {mobility->lower - 0.5f * half, mobility->upper + 0.5f * half};
  }
  std::optional<ClosedInterval<float>> getMobilogramInterval(float fraction, float) const override {
    if (!mobility || fraction != 0.5f) return std::nullopt;
    return ClosedInterval<float>{mobility->lower, mobility->upper};
  }
  float from;
  float to;
  std::optional<Mobility> mobility;
};

class Pieces : public test::FixedInput {
public:
  std::uint64_t piece(double mz, float from, float to, std::optional<Mobility> mobility = std::nullopt) {
    return add(std::make_unique<TracePiece>(mz, from, to, mobility));
  }
};

/// A feature of given members (the first its monoisotopic cluster).
class Feature : public IsotopeClusterBase {
public:
  Feature(std::vector<std::uint64_t> ids, std::int32_t charge, double monoMz, float intensity, float from, float to) {
    for (std::uint64_t id : ids) members.emplace_back(id, false, intensity);
    m_charge = charge;
    m_monoMz = monoMz;
    m_peakIntensity = intensity;
    m_monoisotopicComponent = ids.front();
    m_rtInterval = {from, to};
    m_mzInterval = {monoMz, monoMz + 1.0};
  }
  void print(std::shared_ptr<InputDataBase const> const&, std::ostream& os, int) override { os << "feature"; }
  PeakCluster const* getMaxIsotope(std::shared_ptr<InputDataBase const> const&) const override { return nullptr; }
  std::vector<SimpleIsotope> getIsotopes() override { return members; }
  bool betterThan(IsotopeClusterBase const&, DeisotopingParameters const&, std::ostream*, int) override { return false; }
  void computeOverlap(IsotopeClusterBase const&, double& first, double& second) override { first = second = 0.0; }

  std::vector<SimpleIsotope> members;
};

/// A compound of charge 2 at m/z 500 with three isotope traces over 100-150 s, the feature
/// selected first.
struct Compound {
  Pieces input;
  ClusterList selection;
  std::vector<std::uint64_t> traces;
  DeisotopingParameters params;  // 0.007 Da

  /// `mobility`: the traces' mobility extent (ion-mobility data), none for LC-MS traces; the
  /// pieces of `feature` take `pieceMobility`.
  explicit Compound(std::optional<Mobility> mobility = std::nullopt) {
    for (int k = 0; k < 3; ++k) traces.push_back(input.piece(500.0 + 0.5 * k, 100.0f, 150.0f, mobility));
    selection.push_back(std::make_shared<Feature>(traces, 2, 500.0, 10000.0f, 100.0f, 150.0f));
    if (mobility) selection.front()->m_mobility = mobility->apex;
  }
  /// Traces and pieces over one mobility extent in ion-mobility data, none in LC-MS data.
  explicit Compound(bool ionMobility) : Compound(extentIf(ionMobility)) { pieceMobility = extentIf(ionMobility); }
  static std::optional<Mobility> extentIf(bool ionMobility) {
    return ionMobility ? std::optional<Mobility>(Mobility{1.0f, 0.98f, 1.02f}) : std::nullopt;
  }
  /// Adds a feature of the pieces (mz, from, to), the first its monoisotopic one; `shared` are
  /// clusters of the compound's it takes as well.
  Feature& feature(std::vector<std::tuple<double, float, float>> const& pieces, std::int32_t charge = 2,
                   float intensity = 50.0f, std::vector<std::uint64_t> shared = {}) {
    std::vector<std::uint64_t> ids;
    for (auto const& [mz, from, to] : pieces) ids.push_back(input.piece(mz, from, to, pieceMobility));
    ids.insert(ids.end(), shared.begin(), shared.end());
    float from = 1e9f, to = -1e9f;
    for (auto const& [mz, a, b] : pieces) {
      from = std::min(from, a);
      to = std::max(to, b);
    }
    auto f = std::make_shared<Feature>(ids, charge, std::get<0>(pieces.front()), intensity, from, to);
    if (pieceMobility) f->m_mobility = pieceMobility->apex;
    selection.push_back(f);
    return *f;
  }
  Feature& shareMono(std::vector<std::tuple<double, float, float>> const& others, std::int32_t charge) {
    std::vector<std::uint64_t> ids{traces.front()};
    for (auto const& [mz, from, to] : others) ids.push_back(input.piece(mz, from, to, pieceMobility));
    auto f = std::make_shared<Feature>(ids, charge, 500.0, 50.0f, 100.0f, 150.0f);
    if (pieceMobility) f->m_mobility = pieceMobility->apex;
    selection.push_back(f);
    return *f;
  }
  std::size_t merge(std::size_t assigned = 0) { return mergeContinuedFeatures(input, selection, assigned, params); }
  /// Merges with the first three features assigned to precursors as `given` says (the
  /// assignments unknown to the merge where `known` is false) and checks the merge count and the
  /// precursors' features after it against `after`. Returns whether a feature was merged.
  bool expectAssignedMerge(PrecursorMap given, bool known, PrecursorMap const& after) {
    bool const merged = after != given;
    EXPECT_EQ(mergeContinuedFeatures(input, selection, 3, params, known ? &given : nullptr), merged ? 1u : 0u);
    EXPECT_EQ(given, after);
    return merged;
  }
  /// Merges and checks that the merge took one feature out of the selection, or none.
  void expectMerged(bool merged) {
    std::size_t const before = selection.size();
    EXPECT_EQ(merge(), merged ? 1u : 0u);
    EXPECT_EQ(selection.size(), merged ? before - 1 : before);
  }

  std::optional<Mobility> pieceMobility;
};

// A weak feature whose every cluster is a piece of the compound's traces after (or before) them
// is merged into it, whatever its charge; one that is a second ion beside the compound is not.
TEST(ContinuedFeatureMerge, TakesThePiecesOfACompoundsTracesAndLeavesOtherIons) {
  struct Case {
    std::string name;
    std::vector<std::tuple<double, float, float>> pieces;
    std::int32_t charge;
    bool merged;
  };
  std::vector<Case> const cases = {
      {"tail of every trace", {{500.0, 151.0f, 156.0f}, {500.5, 151.0f, 158.0f}, {501.0, 150.0f, 153.0f}}, 2, true},
      {"front of every trace", {{500.0, 90.0f, 99.0f}, {500.5, 92.0f, 100.0f}}, 2, true},
      {"last lines after a gap", {{500.0, 170.0f, 172.0f}, {500.5, 171.0f, 173.0f}}, 2, true},
      {"weak lines scattered 20 ppm", {{500.0, 151.0f, 156.0f}, {500.51, 151.0f, 155.0f}}, 2, true},
      {"a reading of another charge", {{500.0, 151.0f, 156.0f}, {501.0, 152.0f, 155.0f}}, 1, true},
      {"reaching past half the compound's span", {{500.0, 170.0f, 185.0f}, {500.5, 168.0f, 181.0f}}, 2, true},
      {"beyond half the compound's span", {{500.0, 176.0f, 180.0f}, {500.5, 176.0f, 180.0f}}, 2, false},
      {"one piece beyond half the span", {{500.0, 170.0f, 174.0f}, {500.5, 176.0f, 180.0f}}, 2, false},
      {"a parallel trace (second ion)", {{500.003, 110.0f, 140.0f}, {500.503, 110.0f, 140.0f}}, 2, false},
      {"an isotope the compound lacks", {{500.0, 151.0f, 156.0f}, {501.5, 151.0f, 156.0f}}, 2, false},
      {"monoisotopic m/z apart", {{500.25, 151.0f, 156.0f}, {500.75, 151.0f, 156.0f}}, 4, false},
      {"another m/z (30 ppm)", {{500.015, 151.0f, 156.0f}, {500.515, 151.0f, 156.0f}}, 2, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Compound k;
    k.feature(c.pieces, c.charge);
    EXPECT_EQ(k.merge(), c.merged ? 1u : 0u);
    ASSERT_EQ(k.selection.size(), c.merged ? 1u : 2u);
    // The compound's interval, joined with the merged feature's.
    ClosedInterval<float> expected{100.0f, 150.0f};
    for (auto const& [mz, from, to] : c.pieces) {
      if (!c.merged) break;
      expected.lower = std::min(expected.lower, from);
      expected.upper = std::max(expected.upper, to);
    }
    EXPECT_EQ(k.selection.front()->m_rtInterval, expected);
  }
}

// In ion-mobility data an ion's elution cut into pieces a few frames apart is one ion only at
// one mobility: a later piece at the compound's m/z is merged when each one's apex lies inside
// the other's mobility trace at half height, and stays when it is another ion of that m/z apart
// in mobility (inside the other's whole extent, as two ions 1.5 sigmas apart are).
TEST(ContinuedFeatureMerge, APieceOfAnIonsElutionIsMergedOnlyAtItsMobility) {
  struct Case {
    std::string name;
    Mobility piece;
    bool merged;
  };
  Mobility const compound{1.000f, 0.985f, 1.015f};
  std::vector<Case> const cases = {
      {"the same mobility", {1.002f, 0.990f, 1.012f}, true},
      {"a narrower piece inside", {0.996f, 0.992f, 1.001f}, true},
      {"another ion, apart in mobility", {1.040f, 1.025f, 1.055f}, false},
      {"another ion inside the whole extent only", {1.019f, 1.004f, 1.034f}, false},
      {"overlapping, its apex outside the compound's", {1.020f, 0.998f, 1.040f}, false},
      {"the compound's apex outside the piece's", {1.010f, 1.003f, 1.030f}, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Compound k(compound);
    k.pieceMobility = c.piece;
    k.feature({{500.0, 151.0f, 156.0f}, {500.5, 151.0f, 158.0f}});
    k.expectMerged(c.merged);
  }
  // A feature of comparable intensity (two fifths of the compound's) at the compound's m/z and
  // mobility an elution apart is another ion.
  {
    Compound k(compound);
    k.pieceMobility = compound;
    k.feature({{500.0, 151.0f, 156.0f}, {500.5, 151.0f, 158.0f}}, 2, 4000.0f);
    EXPECT_EQ(k.merge(), 0u);
  }
  // A weak ion of the compound's m/z apart in mobility whose monoisotopic peaks fell into the
  // compound's monoisotopic cluster is another ion; at the compound's mobility it is a piece.
  // (Its own piece no stronger than the shared cluster, the feature's mobility interval is the
  // shared cluster's: the cases of one ion inside the other's interval only are left out.)
  for (Case const& c : std::vector<Case>(cases.begin(), cases.begin() + 4)) {
    SCOPED_TRACE("sharing the monoisotopic cluster: " + c.name);
    Compound k(compound);
    k.pieceMobility = c.piece;
    k.shareMono({{500.5, 110.0f, 140.0f}}, 2);
    EXPECT_EQ(k.merge(), c.merged ? 1u : 0u);
  }
}

// In ion-mobility data the clustering may cut an ion's monoisotopic peak in two halves side by
// side in m/z; a weaker feature on the other half with the compound's clusters else is the same
// ion. A second ion (another charge, an isotope of its own, beyond the tolerance, at another
// mobility) stays, and LC-MS traces are not taken so.
TEST(ContinuedFeatureMerge, TheOtherHalfOfAMonoisotopicPeakCutInMzIsTheSameIon) {
  struct Case {
    std::string name;
    double mz;
    float from;
    float to;
    std::int32_t charge;
    std::optional<Mobility> mobility;
    bool ownIsotope;
    bool merged;
  };
  Mobility const at{1.000f, 0.985f, 1.015f};
  std::vector<Case> const cases = {
      {"the lower half", 499.996, 101.0f, 149.0f, 2, at, false, true},
      {"the upper half", 500.004, 103.0f, 150.0f, 2, at, false, true},
      {"another charge", 499.996, 101.0f, 149.0f, 1, at, false, false},
      {"an isotope of its own", 499.996, 101.0f, 149.0f, 2, at, true, false},
      {"beyond the tolerance", 499.992, 101.0f, 149.0f, 2, at, false, false},
      {"at another mobility", 499.996, 101.0f, 149.0f, 2, Mobility{1.040f, 1.025f, 1.055f}, false, false},
  };
  for (bool const lcms : {false, true}) {
    for (Case const& c : cases) {
      SCOPED_TRACE(c.name + (lcms ? " (LC-MS)" : ""));
      Compound k(lcms ? std::nullopt : std::optional<Mobility>(at));
      if (!lcms) k.pieceMobility = c.mobility;
      std::vector<std::tuple<double, float, float>> pieces{{c.mz, c.from, c.to}};
      if (c.ownIsotope) pieces.emplace_back(501.5, 110.0f, 140.0f);
      k.feature(pieces, c.charge, 50.0f, {k.traces[1], k.traces[2]});
      EXPECT_EQ(k.merge(), c.merged && !lcms ? 1u : 0u);
    }
  }
}

// A cluster is the monoisotopic cluster of one feature of a charge at most: a weaker feature of
// the same charge with the compound's monoisotopic cluster is merged, whatever its other
// clusters, and so (in LC-MS data) is one of a charge dividing the compound's; one of another
// charge is a rival reading and stays unless all of it is the compound's.
TEST(ContinuedFeatureMerge, AMonoisotopicClusterBelongsToOneFeatureOfACharge) {
  {
    Compound k;
    k.shareMono({{501.0, 100.0f, 150.0f}, {505.0, 120.0f, 130.0f}}, 2);
    EXPECT_EQ(k.merge(), 1u);
  }
  // A weaker reading of the compound's monoisotopic trace at a charge dividing the compound's
  // is the heavier ion read at a fraction of its charge, whatever its other clusters; at another
  // charge it stays.
  for (std::int32_t const charge : {1, 3}) {
    SCOPED_TRACE(charge);
    Compound k;
    k.shareMono({{505.0, 120.0f, 130.0f}}, charge);
    EXPECT_EQ(k.merge(), charge == 1 ? 1u : 0u);
  }
  {
    Compound k;
    k.shareMono({{501.0, 151.0f, 160.0f}}, 1);
    EXPECT_EQ(k.merge(), 1u);
  }
}

// The strongest feature takes all pieces of its traces; features assigned to precursors (the
// first of the selection) take pieces but are never taken.
TEST(ContinuedFeatureMerge, TheStrongestTakesThePiecesAndAssignedFeaturesStay) {
  {
    Compound k;
    k.feature({{500.0, 151.0f, 156.0f}, {500.5, 151.0f, 158.0f}}, 2, 60.0f);
    k.feature({{500.0, 158.0f, 162.0f}, {500.5, 159.0f, 163.0f}}, 2, 20.0f);
    EXPECT_EQ(k.merge(), 2u);
    ASSERT_EQ(k.selection.size(), 1u);
    EXPECT_EQ(k.selection.front()->m_rtInterval, (ClosedInterval<float>{100.0f, 163.0f}));
  }
  {
    // A piece more intense than the assigned compound: neither takes the other.
    Compound k;
    Feature& strong = k.feature({{500.0, 151.0f, 156.0f}, {500.5, 151.0f, 158.0f}}, 2, 20000.0f);
    EXPECT_EQ(k.merge(1), 0u);
    EXPECT_EQ(k.selection.size(), 2u);
    EXPECT_EQ(strong.m_rtInterval, (ClosedInterval<float>{151.0f, 158.0f}));
    EXPECT_EQ(k.selection.front()->m_rtInterval, (ClosedInterval<float>{100.0f, 150.0f}));
  }
  {
    Compound k;
    k.feature({{500.0, 151.0f, 156.0f}, {500.5, 151.0f, 158.0f}});
    EXPECT_EQ(k.merge(2), 0u);  // the piece is assigned too
    EXPECT_EQ(k.merge(1), 1u);
    EXPECT_EQ(k.selection.front()->m_rtInterval.upper, 158.0f);
  }
}

// An assigned feature that is a piece of a stronger feature of its charge (the precursor fell
// on the cut end of the traces) is replaced by that feature, in its place: the precursor's
// feature is the whole compound and the compound is written once.
TEST(ContinuedFeatureMerge, AnAssignedPieceGivesItsPlaceToTheWholeCompound) {
  struct Case {
    std::string name;
    std::vector<std::tuple<double, float, float>> piece;
    std::int32_t charge;
    bool replaced;
  };
  std::vector<Case> const cases = {
      {"the tail of every trace", {{500.0, 151.0f, 156.0f}, {500.5, 151.0f, 158.0f}}, 2, true},
      {"the compound's monoisotopic cluster", {{500.0, 100.0f, 150.0f}}, 2, true},
      {"a reading of another charge", {{500.0, 151.0f, 156.0f}, {501.0, 152.0f, 155.0f}}, 1, false},
      {"a second ion beside it", {{500.003, 110.0f, 140.0f}, {500.503, 110.0f, 140.0f}}, 2, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Compound k;
    if (c.name == "the compound's monoisotopic cluster") {
      k.shareMono({{500.5, 120.0f, 140.0f}}, 2);
    } else {
      k.feature(c.piece, c.charge);
    }
    // The piece first, as the assigned feature; the compound after it.
    std::swap(k.selection[0], k.selection[1]);
    std::shared_ptr<IsotopeClusterBase> const compound = k.selection[1];
    std::shared_ptr<IsotopeClusterBase> const piece = k.selection[0];
    EXPECT_EQ(k.merge(1), c.replaced ? 1u : 0u);
    ASSERT_EQ(k.selection.size(), c.replaced ? 1u : 2u);
    EXPECT_EQ(k.selection.front(), c.replaced ? compound : piece);
    if (c.replaced) {
      EXPECT_EQ(compound->m_rtInterval, (ClosedInterval<float>{100.0f, std::max(150.0f, piece->m_rtInterval.upper)}));
    }
  }
}

// One ion that a precursor was assigned twice (the two halves of its monoisotopic peak, cut in
// m/z): the weaker half is merged into the stronger assigned feature when every precursor that
// holds it holds that feature too, and the precursors' later positions move up by one; a half
// that some other precursor holds alone, or a merge without the assignments, keeps it.
TEST(ContinuedFeatureMerge, AnIonAssignedTwiceToOnePrecursorIsWrittenOnce) {
  struct Case {
    std::string name;
    PrecursorMap assignments;  ///< positions: 0 the compound, 1 its other half, 2 another ion
    bool known;                ///< the assignments passed to the merge
    PrecursorMap after;
  };
  std::vector<Case> const cases = {
      {"both halves to one precursor", {{7, {0, 1}}, {9, {2}}}, true, {{7, {0}}, {9, {1}}}},
      {"the half to two precursors with the compound", {{7, {0, 1}}, {8, {2, 1, 0}}}, true, {{7, {0}}, {8, {1, 0}}}},
      {"the half to a precursor of its own too", {{7, {0, 1}}, {8, {1}}, {9, {2}}}, true, {{7, {0, 1}}, {8, {1}}, {9, {2}}}},
      {"the assignments unknown", {{7, {0, 1}}, {9, {2}}}, false, {{7, {0, 1}}, {9, {2}}}},
  };
  Mobility const at{1.000f, 0.985f, 1.015f};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Compound k(at);
    k.pieceMobility = at;
    std::shared_ptr<IsotopeClusterBase> const compound = k.selection[0];
    k.feature({{499.996, 101.0f, 152.0f}}, 2, 5000.0f, {k.traces[1], k.traces[2]});
    k.feature({{700.0, 100.0f, 150.0f}, {700.5, 100.0f, 150.0f}}, 2, 3000.0f);
    std::shared_ptr<IsotopeClusterBase> const other = k.selection[2];
    bool const merged = k.expectAssignedMerge(c.assignments, c.known, c.after);
    ASSERT_EQ(k.selection.size(), merged ? 2u : 3u);
    EXPECT_EQ(k.selection.front(), compound);
    EXPECT_EQ(k.selection.back(), other);
    EXPECT_EQ(compound->m_rtInterval, (ClosedInterval<float>{100.0f, merged ? 152.0f : 150.0f}));
  }
  // An assigned position past the assigned features is a caller's error.
  Compound k;
  PrecursorMap wrong{{7, {1}}};
  k.feature({{500.0, 151.0f, 156.0f}, {500.5, 151.0f, 158.0f}});
  EXPECT_THROW(mergeContinuedFeatures(k.input, k.selection, 1, k.params, &wrong), std::logic_error);
}

// A piece of the compound's monoisotopic trace that shares one of the compound's isotope traces
// is a piece of the compound, whatever else it holds (an isotope the compound lacks, a weak one
// scattered past the tolerance); sharing an isotope trace alone is not enough: the monoisotopic
// trace must continue the compound's, at its charge or (LC-MS data) at one that divides it.
TEST(ContinuedFeatureMerge, APieceSharingAnIsotopeTraceIsTakenWhateverItsOtherClusters) {
  struct Case {
    std::string name;
    std::vector<std::tuple<double, float, float>> pieces;
    std::int32_t charge;
    std::vector<int> shared;  ///< positions in the compound's traces
    bool merged;
  };
  std::vector<Case> const cases = {
      {"an isotope the compound lacks", {{500.0, 151.0f, 156.0f}, {501.5, 151.0f, 156.0f}}, 2, {1}, true},
      {"a weak isotope scattered 30 ppm", {{500.0, 151.0f, 156.0f}, {501.015, 151.0f, 154.0f}}, 2, {1}, true},
      {"the front of the trace", {{500.0, 88.0f, 99.0f}, {502.0, 90.0f, 95.0f}}, 2, {1, 2}, true},
      {"no isotope shared", {{500.0, 151.0f, 156.0f}, {501.5, 151.0f, 156.0f}}, 2, {}, false},
      {"a charge that does not divide the compound's", {{500.0, 151.0f, 156.0f}, {501.5, 151.0f, 156.0f}}, 3, {1},
       false},
      // Read at half its charge the compound's tail lands on its even isotopes.
      {"half the compound's charge", {{500.0, 151.0f, 156.0f}, {502.0, 151.0f, 156.0f}}, 1, {2}, true},
      {"a parallel monoisotopic trace", {{500.003, 110.0f, 140.0f}, {501.5, 110.0f, 140.0f}}, 2, {1}, false},
      {"monoisotopic trace beyond half the span", {{500.0, 176.0f, 180.0f}, {501.5, 176.0f, 180.0f}}, 2, {1}, false},
      {"monoisotopic m/z apart (30 ppm)", {{500.015, 151.0f, 156.0f}, {501.5, 151.0f, 156.0f}}, 2, {1}, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Compound k;
    std::vector<std::uint64_t> shared;
    for (int position : c.shared) shared.push_back(k.traces[static_cast<std::size_t>(position)]);
    k.feature(c.pieces, c.charge, 50.0f, shared);
    EXPECT_EQ(k.merge(), c.merged ? 1u : 0u);
    ASSERT_EQ(k.selection.size(), c.merged ? 1u : 2u);
    if (c.merged) {
      ClosedInterval<float> const& rt = k.selection.front()->m_rtInterval;
      EXPECT_EQ(rt.lower, std::min(100.0f, std::get<1>(c.pieces.front())));
      EXPECT_EQ(rt.upper, std::max(150.0f, std::get<2>(c.pieces.front())));
    }
  }
}

// In LC-MS data a reading whose only cluster of its own is a monoisotopic sliver within the
// compound's elution, its other clusters all the compound's, reads the compound's peaks: it is
// merged whatever its charge and wherever the sliver's m/z. A monoisotopic trace lasting more than
// a quarter of the compound's elution, or lying outside it, or another cluster of its own, is a
// reading of its own; ion-mobility readings are left as they are.
TEST(ContinuedFeatureMerge, AnLcmsReadingOfTheCompoundsClustersBehindASliverIsMerged) {
  struct Case {
    std::string name;
    std::vector<std::tuple<double, float, float>> pieces;  ///< the monoisotopic one first
    bool ionMobility;
    bool merged;
  };
  std::vector<Case> const cases = {
      {"a sliver one step below", {{499.5, 120.0f, 124.0f}}, false, true},
      {"a sliver anywhere", {{498.71, 130.0f, 131.0f}}, false, true},
      {"a monoisotopic trace over 30 % of the elution", {{499.5, 110.0f, 125.0f}}, false, false},
      {"a sliver after the elution", {{499.5, 152.0f, 154.0f}}, false, false},
      {"another cluster of its own", {{499.5, 120.0f, 124.0f}, {502.5, 120.0f, 124.0f}}, false, false},
      {"ion-mobility data", {{499.5, 120.0f, 124.0f}}, true, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Compound k(c.ionMobility);
    k.feature(c.pieces, 1, 50.0f, {k.traces[1], k.traces[2]});
    k.expectMerged(c.merged);
  }
  // So is a reading of the compound's charge from its M+1 trace up whose clusters of its own are
  // slivers within the compound's elution; with a trace of its own, or at another charge, it stays.
  struct Upper {
    char const* name;
    std::int32_t charge;
    float to;  ///< the end of its M+1's trace (from 120 s)
    bool merged;
  };
  for (Upper const& u : {Upper{"slivers beside the upper isotopes", 2, 124.0f, true},
                         Upper{"a trace of its own", 2, 145.0f, false}, Upper{"another charge", 3, 124.0f, false}}) {
    SCOPED_TRACE(u.name);
    Compound k;
    std::vector<std::uint64_t> const ids{k.traces[1], k.input.piece(501.5, 120.0f, u.to, std::nullopt),
                                         k.input.piece(502.0, 121.0f, 123.0f, std::nullopt)};
    k.selection.push_back(std::make_shared<Feature>(ids, u.charge, 500.5, 50.0f, 120.0f, u.to));
    k.expectMerged(u.merged);
  }
}

// In LC-MS data a piece of the compound's charge may hold an isotope trace of a stronger feature
// beside it (a near-isobar's, read into the piece) as long as another of its isotope clusters
// continues one of the compound's traces; the neighbour stays as it is. Ion-mobility pieces are
// not taken so.
TEST(ContinuedFeatureMerge, AnLcmsPieceMayHoldAStrongerNeighboursIsotopeTrace) {
  struct Case {
    std::string name;
    std::vector<std::tuple<double, float, float>> pieces;
    std::int32_t charge;
    float neighbourIntensity;
    bool mobility;
    bool merged;
  };
  std::vector<Case> const cases = {
      {"another isotope continues", {{500.0, 151.0f, 156.0f}, {500.5, 151.0f, 158.0f}}, 2, 200.0f, false, true},
      {"nothing but the neighbour's trace besides the monoisotopic one", {{500.0, 151.0f, 156.0f}}, 2, 200.0f, false,
       false},
      {"a weaker neighbour", {{500.0, 151.0f, 156.0f}, {500.5, 151.0f, 158.0f}}, 2, 20.0f, false, false},
      {"another charge", {{500.0, 151.0f, 156.0f}, {501.0, 151.0f, 158.0f}}, 1, 200.0f, false, false},
      {"ion-mobility data", {{500.0, 151.0f, 156.0f}, {500.5, 151.0f, 158.0f}}, 2, 200.0f, true, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Compound k(c.mobility);
    // The neighbour: a near-isobar's trace beside the compound's second isotope, eluting with the
    // piece (over 12 s: the piece's 5 s monoisotopic trace is no sliver of that elution).
    std::uint64_t const neighbour = k.feature({{501.493, 148.0f, 160.0f}}, 2, c.neighbourIntensity).members.front().id;
    k.feature(c.pieces, c.charge, 50.0f, {neighbour});
    EXPECT_EQ(k.merge(), c.merged ? 1u : 0u);
    ASSERT_EQ(k.selection.size(), c.merged ? 2u : 3u);
    if (c.merged) {
      EXPECT_EQ(k.selection.front()->m_rtInterval, (ClosedInterval<float>{100.0f, 158.0f}));
    }
  }
}

// In LC-MS data a piece two or more of whose isotope clusters continue the compound's traces may
// hold as many isotopes the compound lacks (weak ones it did not reach); fewer continuing, more
// lacking, or ion-mobility data, and it stays.
TEST(ContinuedFeatureMerge, AnLcmsPieceWithTwoContinuedIsotopesMayHoldIsotopesTheCompoundLacks) {
  struct Case {
    std::string name;
    std::vector<std::tuple<double, float, float>> pieces;
    bool mobility;
    bool merged;
  };
  std::tuple<double, float, float> const mono{500.0, 151.0f, 156.0f};
  std::tuple<double, float, float> const first{500.5, 151.0f, 158.0f};
  std::tuple<double, float, float> const second{501.0, 151.0f, 155.0f};
  std::tuple<double, float, float> const lacking{501.5, 151.0f, 155.0f};
  std::vector<Case> const cases = {
      {"two continue, one lacking", {mono, first, second, lacking}, false, true},
      {"one continues, one lacking", {mono, first, lacking}, false, false},
      {"two continue, three lacking",
       {mono, first, second, lacking, {502.0, 151.0f, 155.0f}, {502.5, 151.0f, 155.0f}},
       false,
       false},
      {"ion-mobility data", {mono, first, second, lacking}, true, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Compound k(c.mobility);
    k.feature(c.pieces);
    k.expectMerged(c.merged);
  }
}

// In LC-MS data a sliver of a trace beside the compound's monoisotopic trace (at its m/z, over a
// small part of its elution) whose other clusters are all the compound's reads the compound's own
// peaks again, at whatever charge, and is merged; one with a cluster of its own, one further off
// than the tolerance, one over most of the elution (a second ion beside the compound), or one in
// ion-mobility data stays. A sliver of the compound's charge holding its isotope traces and
// clusters continuing them (the scattered rising edge of a tailing compound) lies beside it within
// twice the tolerance; with a cluster of its own, at another charge or further off it stays.
TEST(ContinuedFeatureMerge, AnLcmsSliverBesideTheMonoisotopicTraceWithOnlyTheCompoundsClustersIsMerged) {
  struct Case {
    std::string name;
    std::vector<std::tuple<double, float, float>> pieces;
    std::int32_t charge;
    std::vector<int> shared;  ///< positions in the compound's traces
    bool mobility;
    bool merged;
    /// The feature's monoisotopic m/z where its isotopes pull it off its monoisotopic cluster's.
    std::optional<double> monoMz = std::nullopt;
  };
  std::vector<Case> const cases = {
      {"another charge (the even isotopes)", {{500.001, 100.0f, 101.0f}}, 1, {2}, false, true},
      {"the same charge", {{500.001, 120.0f, 123.0f}}, 2, {1, 2}, false, true},
      {"a cluster of its own", {{500.001, 100.0f, 101.0f}, {502.0, 100.0f, 101.0f}}, 1, {2}, false, false},
      {"a cluster of its own and an isotope trace of the compound's at its charge",
       {{500.001, 120.0f, 123.0f}, {501.5, 120.0f, 123.0f}}, 2, {1}, false, true},
      {"further off than the tolerance (20 ppm)", {{500.01, 99.5f, 100.5f}}, 1, {2}, false, false},
      {"over most of the elution", {{500.001, 105.0f, 145.0f}}, 1, {2}, false, false},
      {"ion-mobility data", {{500.001, 100.0f, 101.0f}}, 1, {2}, true, false},
      {"twice the tolerance off with the compound's isotope traces", {{500.010, 99.0f, 101.0f}}, 2, {1, 2}, false,
       true, 500.001},
      {"twice the tolerance off with the M+1 trace and a piece continuing the M+2 trace",
       {{500.010, 99.0f, 101.0f}, {501.004, 95.0f, 99.5f}}, 2, {1}, false, true, 500.001},
      {"twice the tolerance off with a cluster of its own",
       {{500.010, 99.0f, 101.0f}, {502.0, 99.0f, 101.0f}}, 2, {1, 2}, false, false, 500.001},
      {"twice the tolerance off at another charge", {{500.010, 99.0f, 101.0f}}, 1, {2}, false, false, 500.001},
      {"further off than twice the tolerance", {{500.015, 99.0f, 101.0f}}, 2, {1, 2}, false, false, 500.001},
      {"twice the tolerance off over most of the elution (a near-isobar)", {{500.010, 105.0f, 145.0f}}, 2, {1, 2},
       false, false, 500.001},
      {"twice the tolerance off in ion-mobility data", {{500.010, 99.0f, 101.0f}}, 2, {1, 2}, true, false, 500.001},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Compound k(c.mobility);
    std::vector<std::uint64_t> shared;
    for (int position : c.shared) shared.push_back(k.traces[static_cast<std::size_t>(position)]);
    Feature& piece = k.feature(c.pieces, c.charge, 50.0f, shared);
    if (c.monoMz) piece.m_monoMz = *c.monoMz;
    EXPECT_EQ(k.merge(), c.merged ? 1u : 0u);
    ASSERT_EQ(k.selection.size(), c.merged ? 1u : 2u);
    if (c.merged) {
      float from = 100.0f;
      for (auto const& p : c.pieces) from = std::min(from, std::get<1>(p));
      EXPECT_EQ(k.selection.front()->m_rtInterval, (ClosedInterval<float>{from, 150.0f}));
    }
  }
}

// In LC-MS data a weak line beside a stronger near-isobar loses its peaks to it where that one
// peaks, and its trace falls into pieces further apart than the reach: a piece of the weak
// feature's charge whose gap to the feature is covered by the near-isobar's monoisotopic trace is
// merged all the same. A gap the neighbour does not cover, a neighbour of another charge or one
// weaker than the feature leaves the piece as it is.
TEST(ContinuedFeatureMerge, AnLcmsPieceBeyondTheReachIsMergedWhereAStrongerNearIsobarCoversTheGap) {
  struct Case {
    std::string name;
    float pieceFrom;
    float pieceTo;
    std::int32_t neighbourCharge;
    float neighbourIntensity;
    bool merged;
    double takingOffset = 0.006;  ///< Da above the neighbour
    double pieceOffset = 0.006;
  };
  std::vector<Case> const cases = {
      {"the gap under a stronger near-isobar", 140.0f, 149.0f, 2, 10000.0f, true},
      {"the neighbour's trace ends inside the gap", 176.0f, 180.0f, 2, 10000.0f, false},
      {"a neighbour of another charge", 140.0f, 149.0f, 3, 10000.0f, false},
      {"a neighbour weaker than the feature", 140.0f, 149.0f, 2, 55.0f, false},
      // The pieces' readings of the weak line scatter: the neighbour lies within twice the
      // tolerance (0.014 Da) of their mean, though beyond it from the taking piece.
      {"the neighbour near the mean of the pieces' m/z", 140.0f, 149.0f, 2, 10000.0f, true, 0.015, 0.011},
      {"the neighbour beyond twice the tolerance of both", 140.0f, 149.0f, 2, 10000.0f, false, 0.015, 0.015},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    // The neighbour: the compound at m/z 500 over 100-150 s; the weak feature 12 ppm above it.
    Compound k;
    k.selection.front()->m_charge = c.neighbourCharge;
    k.selection.front()->m_peakIntensity = c.neighbourIntensity;
    k.feature({{500.0 + c.takingOffset, 101.0f, 110.0f}, {500.5 + c.takingOffset, 101.0f, 110.0f}}, 2, 60.0f);
    k.feature({{500.0 + c.pieceOffset, c.pieceFrom, c.pieceTo}, {500.5 + c.pieceOffset, c.pieceFrom, c.pieceTo}}, 2,
              50.0f);
    EXPECT_EQ(k.merge(), c.merged ? 1u : 0u);
    ASSERT_EQ(k.selection.size(), c.merged ? 2u : 3u);
    if (c.merged) {
      EXPECT_EQ(k.selection[1]->m_rtInterval, (ClosedInterval<float>{101.0f, c.pieceTo}));
    }
  }
}

// In LC-MS data an assigned feature on the compound's monoisotopic trace goes to the compound
// whichever precursors hold them, and its precursors then hold the compound; in ion-mobility
// data only where the compound's precursors hold the piece's too. Without the assignments the
// assigned features stay.
TEST(ContinuedFeatureMerge, AnLcmsAssignedPieceGoesToTheAssignedCompoundWithItsPrecursors) {
  struct Case {
    std::string name;
    PrecursorMap assignments;  ///< positions: 0 the compound, 1 the piece, 2 another ion
    bool ionMobility;
    bool known;
    PrecursorMap after;
  };
  std::vector<Case> const cases = {
      {"a precursor of its own", {{7, {0}}, {8, {1}}, {9, {2}}}, false, true, {{7, {0}}, {8, {0}}, {9, {1}}}},
      {"a precursor holding the compound too", {{7, {0}}, {8, {1, 0}}, {9, {2}}}, false, true,
       {{7, {0}}, {8, {0}}, {9, {1}}}},
      {"the piece first in a precursor's list", {{7, {1, 2}}, {8, {0}}}, false, true, {{7, {0, 1}}, {8, {0}}}},
      {"the assignments unknown", {{7, {0}}, {8, {1}}, {9, {2}}}, false, false, {{7, {0}}, {8, {1}}, {9, {2}}}},
      {"ion-mobility data", {{7, {0}}, {8, {1}}, {9, {2}}}, true, true, {{7, {0}}, {8, {1}}, {9, {2}}}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Compound k(c.ionMobility);
    std::shared_ptr<IsotopeClusterBase> const compound = k.selection[0];
    k.shareMono({{500.5, 100.0f, 150.0f}}, 2);
    k.feature({{700.0, 100.0f, 150.0f}, {700.5, 100.0f, 150.0f}}, 2, 3000.0f);
    bool const merged = k.expectAssignedMerge(c.assignments, c.known, c.after);
    ASSERT_EQ(k.selection.size(), merged ? 2u : 3u);
    EXPECT_EQ(k.selection.front(), compound);
  }
}

// In LC-MS data a feature on the compound's monoisotopic cluster whose isotopes (a near-isobar's
// read into it) pulled its monoisotopic m/z beyond the tolerance still shares the cluster: of the
// compound's charge it is merged, of another charge it stays.
TEST(ContinuedFeatureMerge, AnLcmsFeatureOnTheCompoundsMonoisotopicClusterIsMergedWhereverItsMz) {
  for (std::int32_t charge : {2, 3}) {
    SCOPED_TRACE(charge);
    Compound k;
    Feature& f = k.shareMono({{500.52, 100.0f, 150.0f}}, charge);
    f.m_monoMz = 500.012;
    EXPECT_EQ(k.merge(), charge == 2 ? 1u : 0u);
    EXPECT_EQ(k.selection.size(), charge == 2 ? 1u : 2u);
  }
}

// In LC-MS data a piece continuing the compound's monoisotopic and M+1 traces may hold a sliver
// beside the compound's M+2 trace (its own weak line beside a trace that holds a near-isobar's
// too): within twice the tolerance, over at most a quarter of that trace. Lasting longer or
// lying further off, it is a cluster of its own and the piece stays.
TEST(ContinuedFeatureMerge, AnLcmsPieceMayHoldASliverBesideAnIsotopeTraceOfTheCompound) {
  struct Case {
    std::string name;
    double mz;
    float from;
    float to;
    bool merged;
  };
  std::vector<Case> const cases = {
      {"a sliver beside the M+2 trace", 501.010, 140.0f, 146.0f, true},
      {"over most of the M+2 trace", 501.010, 110.0f, 150.0f, false},
      {"further off than twice the tolerance", 501.020, 140.0f, 146.0f, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Compound k;
    k.feature({{500.0, 151.0f, 156.0f}, {500.5, 151.0f, 158.0f}, {c.mz, c.from, c.to}});
    k.expectMerged(c.merged);
  }
}

// In LC-MS data a feature without a known monoisotopic cluster (a heavy ion whose weak
// monoisotopic peak found none) at the compound's monoisotopic m/z and charge, whose clusters are
// the compound's isotope traces or continue them, is a piece of the compound (known monoisotopic
// cluster or not) and is merged; one with a cluster of its own, of another charge, at another m/z,
// an elution away or in ion-mobility data stays, and a feature without a known monoisotopic
// cluster takes no piece that has one.
TEST(ContinuedFeatureMerge, AnLcmsFeatureWithoutKnownMonoisotopicClusterIsAPieceOfItsCompound) {
  struct Case {
    std::string name;
    std::vector<std::tuple<double, float, float>> pieces;
    std::vector<int> shared;  ///< positions in the compound's traces
    bool compoundMonoKnown = true;
    bool pieceMonoKnown = false;
    std::int32_t charge = 2;
    double monoMz = 500.0;
    bool mobility = false;
    bool merged = false;
  };
  std::vector<Case> const cases = {
      {"sharing the isotope traces, its others continuing them",
       {{500.502, 92.0f, 100.5f}, {501.003, 90.0f, 100.5f}}, {1, 2}, true, false, 2, 500.0, false, true},
      {"both without a known monoisotopic cluster",
       {{500.502, 92.0f, 100.5f}, {501.003, 90.0f, 100.5f}}, {1, 2}, false, false, 2, 500.0, false, true},
      {"continuing the traces alone", {{500.502, 151.0f, 156.0f}, {501.003, 151.0f, 158.0f}}, {}, true, false, 2,
       500.0, false, true},
      {"a cluster of its own", {{502.0, 92.0f, 100.5f}}, {1, 2}, true, false, 2, 500.0, false, false},
      {"another charge", {{500.502, 92.0f, 100.5f}}, {1, 2}, true, false, 3, 500.0, false, false},
      {"another monoisotopic m/z", {{500.502, 92.0f, 100.5f}}, {1, 2}, true, false, 2, 500.02, false, false},
      {"an elution away", {{500.502, 200.0f, 210.0f}, {501.003, 200.0f, 210.0f}}, {}, true, false, 2, 500.0, false,
       false},
      {"ion-mobility data", {{500.502, 92.0f, 100.5f}}, {1, 2}, true, false, 2, 500.0, true, false},
      {"a piece with a known one under a compound without",
       {{500.0, 151.0f, 156.0f}, {500.502, 151.0f, 158.0f}}, {2}, false, true, 2, 500.0, false, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    Compound k(c.mobility);
    if (!c.compoundMonoKnown) k.selection.front()->m_monoisotopicComponent.reset();
    std::vector<std::uint64_t> shared;
    for (int position : c.shared) shared.push_back(k.traces[static_cast<std::size_t>(position)]);
    Feature& piece = k.feature(c.pieces, c.charge, 50.0f, shared);
    piece.m_monoMz = c.monoMz;
    if (!c.pieceMonoKnown) piece.m_monoisotopicComponent.reset();
    std::shared_ptr<IsotopeClusterBase> const compound = k.selection.front();
    EXPECT_EQ(k.merge(), c.merged ? 1u : 0u);
    ASSERT_EQ(k.selection.size(), c.merged ? 1u : 2u);
    EXPECT_EQ(k.selection.front(), compound);
  }
}

TEST(ContinuedFeatureMerge, EmptyEntriesAreRefused) {
  Compound k;
  k.selection.push_back(nullptr);
  EXPECT_THROW(k.merge(), std::logic_error);
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
