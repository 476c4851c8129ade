// Tree insertion of the 2020 search: conflicts by overlap, the same feature found twice, the
// protection of enforced input clusters, removal before insertion, rejection without change, and
// the order in which a seed's clusters are tried.
#include <cluster-deisotoping/deisotoping2020/tree_insertion.hpp>
#include <cluster-deisotoping/isotp_cluster_tree.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>

#include "deisotoping2020_test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

namespace qarn::algorithm::cluster_deisotoping::deisotoping2020 {
namespace {

using test::makeFit;
using test::TraceInput;

/// A tree that records the changes made to it.
class RecordingTree : public IsotpClusterTree<Cluster3D> {
public:
  void insert(std::shared_ptr<IsotopeClusterBase> cluster, Box3D const& box) override {
    log.push_back("insert " + std::to_string(cluster->m_id));
    IsotpClusterTree<Cluster3D>::insert(std::move(cluster), box);
  }
  void remove(IsotpClusterTreeValue const& value) override {
    log.push_back("remove " + std::to_string(value.m_cluster->m_id));
    IsotpClusterTree<Cluster3D>::remove(value);
  }
  std::vector<std::uint64_t> ids() const {
    std::vector<std::uint64_t> out;
    for (auto const& v : getAll()) out.push_back(v.m_cluster->m_id);
    std::sort(out.begin(), out.end());
    return out;
  }
  std::vector<std::string> log;
};

DeisotopingParameters params() {
  DeisotopingParameters p;
  p.saturationFraction = 0.0f;
  p.isotopeThreshold2 = 10.0f;  // every present position a member
  return p;
}

/// Input clusters 0..5 at m/z 500 + i / 2 (charge 2 spacing), all at rt 10 with apex 100.
std::shared_ptr<TraceInput> sixPeaks() {
  auto input = std::make_shared<TraceInput>();
  for (int i = 0; i < 6; ++i) input->addTrace(500.0 + 0.5 * i, 10.0f, 100.0f, {{9.0f, 50.0f}, {11.0f, 50.0f}});
  return input;
}

/// A cluster over consecutive input clusters `first`..`first + n - 1` (the seed first) against
/// the pattern 1, 0.5, 0.25, ...; `second` is the measured intensity of the second member.
std::shared_ptr<IsotopeCluster> over(std::shared_ptr<TraceInput> const& input, std::uint64_t first, std::size_t n,
                                     std::uint64_t id, std::int32_t charge = 2, float second = 50.0f,
                                     bool enforced = false) {
  std::vector<std::optional<std::pair<std::uint64_t, float>>> positions;
  std::vector<float> relative;
  for (std::size_t i = 0; i < n; ++i) {
    float const r = std::pow(0.5f, static_cast<float>(i));
    positions.emplace_back(std::pair{first + i, i == 1 ? second : 100.0f * r});
    relative.push_back(r);
  }
  PatternFit fit = makeFit(positions, relative, 0, enforced ? PatternFit::AcceptedIfEnforced : PatternFit::Accepted,
                           charge);
  return std::make_shared<IsotopeCluster>(input, fit, params(), Point4D{10.0f, 500.0, 100.0f, std::nullopt}, charge, id,
                                          std::nullopt);
}

/// A cluster over the input clusters `ids` (the seed first) with the measured intensities
/// against the relative pattern.
std::shared_ptr<IsotopeCluster> custom(std::shared_ptr<TraceInput> const& input, std::vector<std::uint64_t> const& ids,
                                       std::vector<float> const& relative, std::vector<float> const& measured,
                                       std::uint64_t id) {
  std::vector<std::optional<std::pair<std::uint64_t, float>>> positions;
  for (std::size_t i = 0; i < ids.size(); ++i) positions.emplace_back(std::pair{ids[i], measured[i]});
  PatternFit fit = makeFit(positions, relative, 0, PatternFit::Accepted, 2);
  return std::make_shared<IsotopeCluster>(input, fit, params(), Point4D{10.0f, 500.0, 100.0f, std::nullopt}, 2, id,
                                          std::nullopt);
}

TEST(TreeInsertion2020, NoConflictInsertsAndSmallOverlapsKeepBoth) {
  auto input = sixPeaks();
  RecordingTree tree;
  std::ostringstream trace;
  EXPECT_TRUE(tryTreeInsert(input, tree, over(input, 0, 3, 1), params(), trace));
  // Shares cluster 2 only: 25 of 175 explained, below the default 0.5.
  EXPECT_TRUE(tryTreeInsert(input, tree, over(input, 2, 3, 2), params(), trace));
  EXPECT_EQ(tree.ids(), (std::vector<std::uint64_t>{1, 2}));
  EXPECT_TRUE(trace.str().empty());
}

TEST(TreeInsertion2020, TheSameFeatureAgainKeepsTheBetterOneRemovingBeforeInserting) {
  for (bool assignConflicting : {true, false}) {
    auto input = sixPeaks();
    RecordingTree tree;
    std::ostringstream trace;
    DeisotopingParameters p = params();
    p.assignConflicting = assignConflicting;
    EXPECT_TRUE(tryTreeInsert(input, tree, over(input, 0, 3, 1, 2, 30.0f), p, trace));
    // Worse (lower score): rejected, the tree unchanged.
    EXPECT_FALSE(tryTreeInsert(input, tree, over(input, 0, 3, 2, 2, 20.0f), p, trace));
    EXPECT_EQ(tree.log, (std::vector<std::string>{"insert 1"}));
    // Better: the old one goes first, then the new one comes in.
    EXPECT_TRUE(tryTreeInsert(input, tree, over(input, 0, 3, 3, 2, 50.0f), p, trace));
    EXPECT_EQ(tree.log, (std::vector<std::string>{"insert 1", "remove 1", "insert 3"}));
    EXPECT_EQ(tree.ids(), (std::vector<std::uint64_t>{3}));
  }
}

TEST(TreeInsertion2020, ARejectedClusterLeavesTheTreeUntouched) {
  // The new cluster conflicts with two entries: it beats the first and loses against the second,
  // so it is rejected and the first is not removed either.
  auto input = sixPeaks();
  RecordingTree tree;
  std::ostringstream trace;
  DeisotopingParameters const p = params();
  auto const weak = custom(input, {0, 1}, {1.0f, 0.5f}, {100, 20}, 1);    // score 54
  auto const strong = custom(input, {1, 2}, {1.0f, 0.5f}, {100, 50}, 2);  // score 150
  ASSERT_TRUE(tryTreeInsert(input, tree, weak, p, trace));
  ASSERT_TRUE(tryTreeInsert(input, tree, strong, p, trace));  // overlap 1/3 each: both stay
  tree.log.clear();
  auto const added = custom(input, {0, 1, 2}, {1.0f, 1.0f, 0.5f}, {100, 60, 50}, 3);  // score 122
  bool keepExisting = true, keepNew = true;
  compareClusters(*input, *weak, *added, keepExisting, keepNew, p);
  ASSERT_FALSE(keepExisting);
  ASSERT_TRUE(keepNew);
  compareClusters(*input, *strong, *added, keepExisting, keepNew, p);
  ASSERT_TRUE(keepExisting);
  ASSERT_FALSE(keepNew);

  added->m_traceId = 5;
  EXPECT_FALSE(tryTreeInsert(input, tree, added, p, trace));
  EXPECT_TRUE(tree.log.empty());
  EXPECT_EQ(tree.ids(), (std::vector<std::uint64_t>{1, 2}));
  EXPECT_NE(trace.str().find(">>>>>>>>> don't add isotope-cluster 3, conflicting with cluster 2:\n"), std::string::npos)
      << trace.str();
  EXPECT_EQ(strong->m_traceId, 5u);  // the winner takes the loser's trace number
}

TEST(TreeInsertion2020, AClusterAcceptedOnlyByEnforcementGivesWayWithoutProtectedMembers) {
  auto input = sixPeaks();
  DeisotopingParameters const p = params();
  std::ostringstream trace;
  {
    RecordingTree tree;
    ASSERT_TRUE(tryTreeInsert(input, tree, over(input, 0, 3, 1, 2, 50.0f, true), p, trace));
    EXPECT_TRUE(tryTreeInsert(input, tree, over(input, 0, 3, 2, 2, 30.0f), p, trace));
    EXPECT_EQ(tree.ids(), (std::vector<std::uint64_t>{2}));
  }
  {
    RecordingTree tree;
    ASSERT_TRUE(tryTreeInsert(input, tree, over(input, 0, 3, 1, 2, 30.0f), p, trace));
    EXPECT_FALSE(tryTreeInsert(input, tree, over(input, 0, 3, 2, 2, 50.0f, true), p, trace));
    EXPECT_EQ(tree.ids(), (std::vector<std::uint64_t>{1}));
  }
  {
    // An enforced input cluster that only the enforced-only cluster holds protects it.
    auto protectedInput = sixPeaks();
    protectedInput->cluster(3).enforce = true;
    RecordingTree tree;
    ASSERT_TRUE(tryTreeInsert(protectedInput, tree, over(protectedInput, 0, 3, 1, 2, 30.0f), p, trace));
    EXPECT_TRUE(tryTreeInsert(protectedInput, tree, over(protectedInput, 1, 3, 2, 2, 50.0f, true), p, trace));
    EXPECT_EQ(tree.ids(), (std::vector<std::uint64_t>{1, 2}));
  }
}

TEST(TreeInsertion2020, CheckEnforceWalksTheMembersOfTheFirstCluster) {
  auto input = sixPeaks();
  input->cluster(1).enforce = true;
  input->cluster(4).enforce = true;
  auto const a = over(input, 0, 3, 1);  // holds 1
  auto const b = over(input, 1, 4, 2);  // holds 1 and 4
  bool has = false, allIn = false;
  checkEnforce(*input, *a, *b, has, allIn);
  EXPECT_TRUE(has);
  EXPECT_TRUE(allIn);
  checkEnforce(*input, *b, *a, has, allIn);
  EXPECT_TRUE(has);
  EXPECT_FALSE(allIn);
  auto const c = over(input, 2, 2, 3);  // holds neither
  checkEnforce(*input, *c, *a, has, allIn);
  EXPECT_FALSE(has);
  EXPECT_TRUE(allIn);
}

TEST(TreeInsertion2020, ASeedsClustersAreTriedInOrderOfPreferenceAndOnlyOneEnters) {
  auto input = sixPeaks();
  DeisotopingParameters const p = params();
  RecordingTree tree;
  std::ostringstream trace;
  // A strong cluster of another seed on 1..2 rejects the seed's preferred cluster (0..2); the
  // next one (0 alone) enters, the last (0..1) is not tried.
  ASSERT_TRUE(tryTreeInsert(input, tree, custom(input, {1, 2}, {1.0f, 0.5f}, {100, 50}, 10), p, trace));
  IsotopeClusterList clusters{custom(input, {0, 1}, {1.0f, 0.5f}, {100, 20}, 1),
                              custom(input, {0, 1, 2}, {1.0f, 1.0f, 0.5f}, {100, 60, 50}, 2),
                              custom(input, {0}, {1.0f}, {100}, 3)};
  clusters[1]->m_traceId = 7;
  tryTreeInsertMultiple(input, tree, clusters, p, trace);
  EXPECT_EQ(clusters[0]->m_id, 2u);  // highest score first
  EXPECT_EQ(clusters[1]->m_id, 3u);
  EXPECT_EQ(clusters[2]->m_id, 1u);
  EXPECT_EQ(tree.ids(), (std::vector<std::uint64_t>{3, 10}));
  std::string const text = trace.str();
  EXPECT_NE(text.find(">>>>>>>>> isotope clusters from seed in order of preference:\n2 [2] (traced)\n3 [2] \n1 [2] \n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(">>>>>>>>> don't add isotope-cluster 2, conflicting with cluster 10:\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find(">>>>>>>>> added NON-TRACED isotope cluster 3:\n"), std::string::npos) << text;
}

TEST(TreeInsertion2020, TheOrderOfPreferenceIsDefinedWhenThePreferenceIsNotTransitive) {
  // Scores a, b, c less than 1e-7 apart pairwise from a to b and b to c, but not from a to c:
  // a beats b (charge 1), b beats c (charge 2), c beats a (score). The scan takes c first.
  auto input = sixPeaks();
  float const m1 = 0.3f;
  float const m2 = std::nextafter(m1, 1.0f);
  float const m3 = std::nextafter(m2, 1.0f);
  auto make = [&](float second, std::int32_t charge, std::uint64_t id) {
    PatternFit fit = makeFit({std::pair{std::uint64_t{0}, 1.0f}, std::pair{std::uint64_t{1}, second}}, {1.0f, 0.5f}, 0,
                             PatternFit::Accepted, charge);
    return std::make_shared<IsotopeCluster>(input, fit, params(), Point4D{10.0f, 500.0, 1.0f, std::nullopt}, charge, id,
                                            std::nullopt);
  };
  auto const a = make(m1, 1, 1), b = make(m2, 2, 2), c = make(m3, 3, 3);
  DeisotopingParameters const p = params();
  ASSERT_TRUE(a->betterThan(*b, p, nullptr, 0));
  ASSERT_TRUE(b->betterThan(*c, p, nullptr, 0));
  ASSERT_TRUE(c->betterThan(*a, p, nullptr, 0));
  for (auto const& order : {IsotopeClusterList{a, b, c}, IsotopeClusterList{b, c, a}, IsotopeClusterList{c, a, b}}) {
    RecordingTree tree;
    IsotopeClusterList list = order;
    std::ostringstream trace;
    tryTreeInsertMultiple(input, tree, list, p, trace);
    ASSERT_EQ(tree.ids().size(), 1u);
    // Every order gives a complete permutation with the scan's winner inserted.
    std::vector<std::uint64_t> ids;
    for (auto const& x : list) ids.push_back(x->m_id);
    EXPECT_EQ(tree.ids().front(), ids.front());
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::uint64_t>{1, 2, 3}));
  }
}

TEST(TreeInsertion2020, MixedMemberMobilitiesAreALogicError) {
  auto input = std::make_shared<TraceInput>();
  input->addTrace(500.0, 10.0f, 100.0f);
  input->addTrace(500.5, 10.0f, 50.0f, {}, 0.9f);
  PatternFit fit = makeFit({std::pair{std::uint64_t{0}, 100.0f}}, {1.0f}, 0);
  auto cluster = std::make_shared<IsotopeCluster>(input, fit, params(), Point4D{10.0f, 500.0, 100.0f, std::nullopt}, 2,
                                                  1, std::nullopt);
  cluster->membership = {true, true};
  cluster->clusterIds = {0, 1};
  EXPECT_THROW(treeBox(*input, *cluster), std::logic_error);
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2020
