// The isotope clusters of the 2015 search and their conflicts: the fields taken from the match,
// overlap and ranking, and who survives a comparison, in a seed's list and in the tree.
#include <cluster-deisotoping/deisotoping2015/cluster_conflicts.hpp>
#include <cluster-deisotoping/deisotoping2015/isotope_cluster.hpp>
#include <cluster-deisotoping/isotp_cluster_tree.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>

#include "deisotoping2015_test_support.hpp"
#include "parameter_test_support.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <typeinfo>

namespace qarn::algorithm::cluster_deisotoping::deisotoping2015 {
namespace {

using test::messageOf;

/// Ten input clusters at m/z 1000 + i, apex retention time 10 + i (boxes 9 + i to 11 + i).
struct Fixture {
  // Index, m/z and apex retention time rise together, so any interval in a result shows which
  // inputs it was made from. The clusters have no mobility.
  Fixture() {
    for (int i = 0; i < 10; ++i) {
      auto const mz = 1000.0 + i;
      input->add(std::make_unique<test::FixedCluster>(mz, 100.0f, Point2D{10.0f + static_cast<float>(i), std::nullopt},
                                                      Point2D2{mz, 100.0f}));
    }
  }

  /// A cluster whose match places a flat pattern on the given input clusters with the given
  /// intensities (pattern index = member order, the seed first).
  std::shared_ptr<IsotopeCluster> make(std::vector<std::uint64_t> const& ids, std::vector<float> const& intensities,
                                       std::int32_t charge = 2, std::uint64_t id = 0) {
    // Built by hand in place of a search. The ids must not be empty, since the first becomes the
    // seed, and there must be at least as many intensities as ids, since they are read without a
    // check. An id may occur twice.
    std::vector<std::optional<ComponentData>> components;
    for (std::size_t i = 0; i < ids.size(); ++i) {
      ComponentData c(static_cast<std::int32_t>(i), 1000.0 + static_cast<double>(ids[i]), intensities[i], ids[i]);
      // No correlation is computed here, so the flag is set by hand for all members.
      c.correlatesFlag = true;
      components.emplace_back(c);
    }
    // Equal weights make all positions tie for the pattern maximum, so only the intensities given
    // by the test separate one cluster from another.
    std::vector<float> const pattern(ids.size(), 1.0f);
    std::vector<double> mzs;
    // These positions start at 1000 whatever the ids are, while the components carry the m/z of
    // their input clusters. For ids 3, 4, 5 the positions are 1000 to 1002 and the components 1003
    // to 1005.
    for (std::size_t i = 0; i < ids.size(); ++i) mzs.push_back(1000.0 + static_cast<double>(i));
    Match match(0, 0, pattern, mzs, components, 100.0f, false, params);
    return std::make_shared<IsotopeCluster>(input, *params, Point4D{10.0f, 1000.0, 100.0f, std::nullopt}, false,
                                            std::move(match), charge, id, ids.front(), std::nullopt);
  }

  std::shared_ptr<test::FixedInput> input = std::make_shared<test::FixedInput>();
  // Shared with the match and read again when the cluster is built, so a test has to change a
  // parameter before it calls make.
  std::shared_ptr<DeisotopingParameters> params = std::make_shared<DeisotopingParameters>();
};

/// An isotope cluster of another kind.
class OtherCluster : public IsotopeClusterBase {
public:
  void print(std::shared_ptr<InputDataBase const> const&, std::ostream&, int) override {}
  PeakCluster const* getMaxIsotope(std::shared_ptr<InputDataBase const> const&) const override { return nullptr; }
  std::vector<SimpleIsotope> getIsotopes() override { return {}; }
  bool betterThan(IsotopeClusterBase const&, DeisotopingParameters const&, std::ostream*, int) override { return false; }
  void computeOverlap(IsotopeClusterBase const&, double&, double&) override {}
};

TEST(IsotopeCluster, FieldsComeFromTheMatchAndTheMembersBoundingBoxes) {
  Fixture f;
  auto const c = f.make({3, 4, 5}, {100, 100, 100}, -2, 7);
  EXPECT_EQ(c->m_charge, -2);
  EXPECT_EQ(c->m_id, 7u);
  EXPECT_EQ(c->seedId, 3u);
  // The monoisotopic m/z follows the member at the first position, 1003, not the position list of
  // the match, which starts at 1000.
  EXPECT_DOUBLE_EQ(c->m_monoMz, 1003.0);
  EXPECT_EQ(c->m_monoisotopicComponent, std::optional<std::uint64_t>(3));
  EXPECT_FALSE(c->m_enforced);
  EXPECT_FLOAT_EQ(c->m_peakIntensity, 100.0f);  // the first of the equal pattern maxima
  // Bounding boxes: retention times 12 to 16 (apexes 13 to 15 ± 1), no mobility.
  EXPECT_EQ(c->m_rtInterval, (ClosedInterval<float>{12.0f, 16.0f}));
  // The m/z range runs from centroid to centroid, whereas the retention time range includes the
  // width of the boxes.
  EXPECT_EQ(c->m_mzInterval, (ClosedInterval<double>{1003.0, 1005.0}));
  EXPECT_FALSE(c->m_mobInterval);
  EXPECT_FALSE(c->m_mobility);
  std::vector<SimpleIsotope> const isotopes = c->getIsotopes();
  ASSERT_EQ(isotopes.size(), 3u);
  // The first member is the seed, the monoisotopic member and the first of the tied maxima at
  // once, and it alone carries the flag.
  EXPECT_EQ(isotopes[0], (SimpleIsotope{3, true, 100.0f}));
  EXPECT_EQ(isotopes[1], (SimpleIsotope{4, false, 100.0f}));
  // Returns the input's own cluster by address, not a copy.
  EXPECT_EQ(f.input->clusters[3], c->getMaxIsotope(f.input));
}

TEST(IsotopeCluster, AMatchThatPassesOnlyEnforcedGoodGivesAnEnforcedClusterWithItsError) {
  Fixture f;
  // Two members of three essential positions: not good (minNumClusters 3), enforced-good (2).
  auto const c = f.make({3, 4}, {100, 50});
  // No input cluster is enforced here, so the flag comes from the quality of the match alone.
  EXPECT_TRUE(c->m_enforced);
  // The pattern is flat but the intensities are 100 and 50, so the fit cannot be exact.
  EXPECT_GT(c->m_error, 0.0f);
}

TEST(IsotopeCluster, OverlapIsTheSharedMemberIntensityAsAFractionOfEach) {
  Fixture f;
  auto const a = f.make({1, 2, 3}, {100, 100, 100});
  auto const b = f.make({2, 3, 4}, {100, 100, 100});
  double first = 0.0, second = 0.0;
  a->computeOverlap(*b, first, second);
  // Clusters 2 and 3 are shared, 200 of 300 on either side.
  EXPECT_DOUBLE_EQ(first, 2.0 / 3.0);
  EXPECT_DOUBLE_EQ(second, 2.0 / 3.0);
  // The smaller intensity of a shared member counts.
  auto const weak = f.make({1, 2, 3}, {50, 50, 50});
  a->computeOverlap(*weak, first, second);
  // The three shared members count 50 each: 150 of 300 for the first cluster, 150 of 150 for the
  // second. The two fractions differ although the members are the same.
  EXPECT_DOUBLE_EQ(first, 0.5);
  EXPECT_DOUBLE_EQ(second, 1.0);
}

TEST(IsotopeCluster, AnInputClusterListedTwiceAmongTheOthersMembersCountsWithItsLaterEntry) {
  Fixture f;
  auto const a = f.make({1, 2, 3}, {100, 100, 100});
  // Input cluster 2 at two pattern positions of the other cluster, with 30 and then 80.
  auto const b = f.make({2, 2, 4}, {30, 80, 100});
  // Confirms that the match keeps both entries of input cluster 2; if they were merged, the
  // fractions below would test nothing about duplicates.
  ASSERT_EQ(b->match.memberComponents.size(), 3u);
  double first = 0.0, second = 0.0;
  a->computeOverlap(*b, first, second);
  // The later entry gives min(100, 80) = 80 for the shared cluster; the 30 is neither added nor
  // used in its place.
  EXPECT_DOUBLE_EQ(first, 80.0 / 300.0);
  // The denominator still sums all entries of the other cluster, 30 + 80 + 100 = 210, so a
  // repeated input lowers its fraction.
  EXPECT_DOUBLE_EQ(second, 80.0 / 210.0);
}

TEST(IsotopeCluster, ComparingWithAnotherKindOfClusterIsABadCast) {
  Fixture f;
  auto const a = f.make({1, 2, 3}, {100, 100, 100});
  OtherCluster other;
  double first = 0.0, second = 0.0;
  // Members and match exist only in the search's own kind of cluster, so both methods need an
  // argument of that kind and throw instead of returning a neutral result.
  EXPECT_THROW(a->computeOverlap(other, first, second), std::bad_cast);
  EXPECT_THROW(a->betterThan(other, *f.params, nullptr, 0), std::bad_cast);
}

TEST(IsotopeCluster, AnUnknownIntervalMethodFailsAtTheEndOfConstruction) {
  Fixture f;
  f.params->featureIntervalMethod = static_cast<FeatureIntervalMethod>(7);
  // The exception leaves the constructor, so make returns no half-filled cluster.
  EXPECT_EQ(messageOf<std::logic_error>([&] { f.make({1, 2, 3}, {100, 100, 100}); }),
            "in IsotopeCluster::ctor: unknown featureIntervalMethod");
}

// ---------------------------------------------------------------------------------------------

struct ConflictCase {
  char const* name;
  std::vector<std::uint64_t> aIds;
  std::vector<float> aIntensities;
  std::int32_t aCharge;
  // Written over the flag that the cluster got from its match, so a case can combine any members
  // with either state.
  bool aEnforced;
  std::vector<std::uint64_t> bIds;
  std::vector<float> bIntensities;
  std::int32_t bCharge;
  bool bEnforced;
  // Input clusters marked as enforced, which is separate from the enforced flag of an isotope
  // cluster: the first protects a peak that has to be explained, the second describes how the
  // match passed.
  std::vector<std::uint64_t> enforcedInputs;
  bool assignConflicting;
  bool aSurvives;
  bool bSurvives;
};

TEST(ClusterConflicts, WhoSurvivesAComparison) {
  std::vector<float> const flat{100, 100, 100};
  std::vector<float> const strong{200, 200, 200};
  // Cluster a is the present one and b the newcomer. Two shared members of four give 200 / 400 =
  // 0.5 on both sides, exactly the limit, so a conflict needs more than that. Strong {0, 1, 2}
  // against {0, 1, 2, 3} shares 300, which is 300 / 600 = 0.5 and 300 / 400 = 0.75: one side above
  // the limit is enough. The enforced newcomer {2, 6, 7} shares only a third and still loses,
  // since its one enforced input, 2, is held by the other.
  ConflictCase const cases[] = {
      {"identical members, equal quality: the newcomer wins", {1, 2, 3}, flat, 2, false, {1, 2, 3}, flat, 2, false, {},
       true, false, true},
      {"overlap exactly maxClusterOverlap: no conflict", {0, 1, 2, 3}, {100, 100, 100, 100}, 2, false, {2, 3, 4, 5},
       {100, 100, 100, 100}, 2, false, {}, true, true, true},
      {"enforced newcomer sharing all its enforced inputs loses without overlap", {0, 1, 2}, flat, 2, false,
       {2, 6, 7}, flat, 3, true, {2}, true, true, false},
      {"enforced newcomer holding an enforced input the other lacks survives", {0, 1, 2}, flat, 2, false, {5, 6, 7},
       flat, 3, true, {6}, true, true, true},
      {"different charge: quality decides", {0, 1, 2}, strong, 2, false, {0, 1, 2, 3}, {100, 100, 100, 100}, 3,
       false, {}, true, true, false},
      {"different charge: the loser keeps an enforced input the winner lacks", {0, 1, 2}, strong, 2, false,
       {0, 1, 2, 3}, {100, 100, 100, 100}, 3, false, {3}, true, true, true},
      {"different charge, assignConflicting off: quality alone", {0, 1, 2}, strong, 2, false, {0, 1, 2, 3},
       {100, 100, 100, 100}, 3, false, {3}, false, true, false},
      {"same charge and m/z: one survives whatever is enforced", {0, 1, 2}, strong, 2, false, {0, 1, 2, 3},
       {100, 100, 100, 100}, 2, false, {3}, true, true, false},
      {"both enforced without enforced inputs: both lose", {1, 2, 3}, flat, 2, true, {1, 2, 3}, flat, 2, true, {},
       true, false, false},
      {"both enforced, each holding the other's enforced inputs: the better", {1, 2, 3}, strong, 2, true, {1, 2, 3},
       flat, 2, true, {2}, true, true, false},
      {"both enforced, only the newcomer's enforced inputs all shared", {1, 2, 3}, flat, 2, true, {1, 2, 4}, flat, 2,
       true, {2, 3}, true, true, false},
  };
  for (ConflictCase const& c : cases) {
    // A new fixture for each case, because the enforce marks and the parameter are changed in
    // place and would carry over.
    Fixture f;
    f.params->assignConflicting = c.assignConflicting;
    for (std::uint64_t id : c.enforcedInputs) f.input->cluster(id).enforce = true;
    auto const a = f.make(c.aIds, c.aIntensities, c.aCharge, 0);
    auto const b = f.make(c.bIds, c.bIntensities, c.bCharge, 1);
    // When both are enforced, one loses if the other holds all its enforced inputs. With none
    // marked this holds trivially for both, so both lose. In the last case b has only input 2,
    // which a holds, while a also has 3, which b lacks: a stays and b goes.
    a->m_enforced = c.aEnforced;
    b->m_enforced = c.bEnforced;
    bool aSurvives = false, bSurvives = false;
    // The order of the arguments matters: on equal quality the second one wins, so the newcomer
    // has to be passed as b.
    compareClusters(*f.input, *a, *b, aSurvives, bSurvives, *f.params);
    EXPECT_EQ(aSurvives, c.aSurvives) << c.name;
    EXPECT_EQ(bSurvives, c.bSurvives) << c.name;
  }
}

TEST(ClusterConflicts, ASeedsListDropsItsLosersAndKeepsTheOrder) {
  Fixture f;
  std::ostringstream trace;
  IsotopeClusterList list;
  auto const first = f.make({0, 1, 2}, {100, 100, 100}, 2, 0);
  auto const apart = f.make({5, 6, 7}, {100, 100, 100}, 2, 1);
  EXPECT_TRUE(updateIsotopeClusters(f.input, list, first, *f.params, trace));
  EXPECT_TRUE(updateIsotopeClusters(f.input, list, apart, *f.params, trace));
  // Stronger on the first one's members: it replaces the first, the other stays in place.
  auto const stronger = f.make({0, 1, 2}, {300, 300, 300}, 3, 2);
  // The shared intensity is 300, all of the first cluster and a third of the stronger one. The
  // charges differ, so quality decides.
  EXPECT_TRUE(updateIsotopeClusters(f.input, list, stronger, *f.params, trace));
  ASSERT_EQ(list.size(), 2u);
  // The loser is taken out of its place and the newcomer is appended, so the remaining cluster
  // moves to the front.
  EXPECT_EQ(list[0], apart);
  EXPECT_EQ(list[1], stronger);
  // Weaker: refused, the list unchanged.
  auto const weaker = f.make({5, 6, 7}, {10, 10, 10}, 1, 3);
  // The return value tells whether the newcomer is in the list; a refusal must leave the clusters
  // already there untouched.
  EXPECT_FALSE(updateIsotopeClusters(f.input, list, weaker, *f.params, trace));
  EXPECT_EQ(list.size(), 2u);
  // Both lose (enforced, no enforced input): the present one goes, the newcomer stays.
  list = {first};
  first->m_enforced = true;
  auto const newcomer = f.make({0, 1, 2}, {100, 100, 100}, 2, 4);
  newcomer->m_enforced = true;
  // The comparison lets both lose, yet the list takes the newcomer, because the present cluster
  // does not survive to keep it out. Otherwise the seed would be left with no cluster at all.
  EXPECT_TRUE(updateIsotopeClusters(f.input, list, newcomer, *f.params, trace));
  EXPECT_EQ(list, IsotopeClusterList{newcomer});
  // None of these clusters has a trace identifier, and without one no conflict is written to the
  // stream.
  EXPECT_TRUE(trace.str().empty());  // nothing traced
}

/// A tree that answers every query with the entries in insertion order and records changes.
class ListTree : public IsotpClusterTreeBase {
public:
  void insert(std::shared_ptr<IsotopeClusterBase> cluster, Box3D const& box) override {
    entries.push_back({box.box2d(), std::nullopt, std::move(cluster)});
    ++inserts;
  }
  void remove(IsotpClusterTreeValue const& value) override {
    // Only the identifier is noted and the entry stays, so later queries still return it. The test
    // reads the removals from this list, not from the entries.
    removed.push_back(value.m_cluster->m_id);
  }
  // The box is ignored, so the order and number of hits are fixed by the test and do not depend on
  // the geometry of a real tree.
  std::vector<IsotpClusterTreeValue> getIntersecting(BgBox2D const&) const override { return entries; }
  std::vector<IsotpClusterTreeValue> getIntersecting(Box3D const&) const override { return entries; }
  std::vector<IsotpClusterTreeValue> getIntersecting(IsotpClusterTreeValue const&) const override { return entries; }
  std::vector<IsotpClusterTreeValue> getAll() const override { return entries; }

  std::vector<IsotpClusterTreeValue> entries;
  std::vector<std::uint64_t> removed;
  // Counts the insertions of the set-up too, so a test has to compare with that starting number.
  int inserts = 0;
};

TEST(ClusterConflicts, ALossAgainstTheThirdOfFiveHitsChangesNothingInTheTree) {
  Fixture f;
  ListTree tree;
  // Hits 0 and 1 are weaker than the newcomer on its members, hit 2 is stronger, 3 and 4 weaker.
  std::vector<float> const hitIntensity{50, 50, 500, 50, 50};
  for (std::uint64_t i = 0; i < 5; ++i) {
    tree.insert(f.make({0, 1, 2}, std::vector<float>(3, hitIntensity[i]), 2, i), Box3D{});
  }
  auto const newcomer = f.make({0, 1, 2}, {100, 100, 100}, 2, 9);
  std::ostringstream trace;
  updateIsotopeClusters(f.input, tree, newcomer, *f.params, trace);
  // Hits 0 and 1 had already lost when hit 2 beat the newcomer. Nothing may be removed before all
  // hits are compared, or the tree would lose two clusters to one that does not enter.
  EXPECT_TRUE(tree.removed.empty());
  EXPECT_EQ(tree.inserts, 5);
  // Without the stronger hit, the weaker ones go in the order found and the newcomer enters.
  tree.entries.erase(tree.entries.begin() + 2);
  updateIsotopeClusters(f.input, tree, newcomer, *f.params, trace);
  // The identifiers 0, 1, 3 and 4 show that the removals follow the order of the hits. Hit 2 is
  // missing because the test erased it from the entries directly.
  EXPECT_EQ(tree.removed, (std::vector<std::uint64_t>{0, 1, 3, 4}));
  // Five from the set-up and one for the newcomer.
  EXPECT_EQ(tree.inserts, 6);
}

TEST(ClusterConflicts, TheTreeKeepsTheWinnerAndRefusesAnotherGeneration) {
  Fixture f;
  IsotpClusterTree<Cluster3D> tree;
  std::ostringstream trace;
  auto const first = f.make({0, 1, 2}, {100, 100, 100}, 2, 0);
  updateIsotopeClusters(f.input, tree, first, *f.params, trace);
  auto const tie = f.make({0, 1, 2}, {100, 100, 100}, 2, 1);
  // Same members, same quality: the later cluster replaces the earlier one, so the result depends
  // on the order in which clusters are entered.
  updateIsotopeClusters(f.input, tree, tie, *f.params, trace);
  std::vector<IsotpClusterTreeValue> const all = tree.getAll();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].m_cluster, tie);
  // The stored box: member boxes with their m/z reduced to the centroid, widened by 1e-5.
  ASSERT_TRUE(all[0].m_bbox2d);
  // Coordinate 0 of a corner is the retention time and coordinate 1 the m/z.
  EXPECT_NEAR(all[0].m_bbox2d->min_corner().get<1>(), 1000.0 - 1e-5, 1e-9);
  EXPECT_NEAR(all[0].m_bbox2d->max_corner().get<1>(), 1002.0 + 1e-5, 1e-9);

  // A box made ahead (as the search's workers make it) gives the tree the same entry.
  IsotpClusterTree<Cluster3D> ahead;
  auto const again = f.make({0, 1, 2}, {100, 100, 100}, 2, 1);
  // Uses the overload that takes a finished box. The cluster has the same members, charge and
  // identifier as the one in the first tree, so the corners can be compared exactly, without a
  // tolerance.
  updateIsotopeClusters(f.input, ahead, again, treeBoxOf(*f.input, *again), *f.params, trace);
  std::vector<IsotpClusterTreeValue> const made = ahead.getAll();
  ASSERT_EQ(made.size(), 1u);
  ASSERT_TRUE(made[0].m_bbox2d);
  EXPECT_EQ(made[0].m_bbox2d->min_corner().get<0>(), all[0].m_bbox2d->min_corner().get<0>());
  EXPECT_EQ(made[0].m_bbox2d->min_corner().get<1>(), all[0].m_bbox2d->min_corner().get<1>());
  EXPECT_EQ(made[0].m_bbox2d->max_corner().get<0>(), all[0].m_bbox2d->max_corner().get<0>());
  EXPECT_EQ(made[0].m_bbox2d->max_corner().get<1>(), all[0].m_bbox2d->max_corner().get<1>());

  IsotpClusterTree<Cluster3D> mixed;
  // The box spans retention times 0 to 100 and m/z 0 to 2000, so the query for the newcomer is
  // certain to hit it and the comparison is reached.
  mixed.insert(std::make_shared<OtherCluster>(), Box3D{{0.0f, 100.0f}, {0.0, 2000.0}, std::nullopt});
  EXPECT_THROW(updateIsotopeClusters(f.input, mixed, first, *f.params, trace), std::bad_cast);
}

TEST(ClusterConflicts, ATracedLoserHandsItsTraceIdentifierToItsWinner) {
  Fixture f;
  IsotopeClusterList list;
  std::ostringstream trace;
  auto const traced = f.make({0, 1, 2}, {100, 100, 100}, 2, 0);
  // Only the weaker cluster is traced; the winner starts without an identifier, so the 42 it has
  // later must come from the loser.
  traced->m_traceId = 42;
  ASSERT_TRUE(updateIsotopeClusters(f.input, list, traced, *f.params, trace));
  auto const winner = f.make({0, 1, 2}, {300, 300, 300}, 3, 1);
  ASSERT_TRUE(updateIsotopeClusters(f.input, list, winner, *f.params, trace));
  EXPECT_EQ(winner->m_traceId, std::optional<std::uint64_t>(42));
  std::string const text = trace.str();
  // A search from the back limited to position 0 tests whether the text starts with this line.
  EXPECT_EQ(text.rfind(">>>>>>>>> delete isotope cluster 0, conflicting with cluster 1:\n", 0), 0u) << text;
  // Shared intensity 300 of 300 for the loser, and 300 of 900 for the winner in the line checked
  // next, printed with the stream's default six digits.
  EXPECT_NE(text.find("   overlap cluster 0: 1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("   overlap cluster 1: 0.333333\n"), std::string::npos) << text;
  // A traced newcomer that is refused is traced as not added.
  auto const refused = f.make({0, 1, 2}, {10, 10, 10}, 1, 2);
  refused->m_traceId = 7;
  // A second stream, so that the test for the start of the text sees the message of this call
  // alone.
  std::ostringstream second;
  EXPECT_FALSE(updateIsotopeClusters(f.input, list, refused, *f.params, second));
  EXPECT_EQ(second.str().rfind(">>>>>>>>> don't add isotope-cluster 2, conflicting with cluster 1:\n", 0), 0u);
  // The refused cluster had identifier 7, but the winner already carries 42 and keeps it.
  EXPECT_EQ(winner->m_traceId, std::optional<std::uint64_t>(42));
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2015
