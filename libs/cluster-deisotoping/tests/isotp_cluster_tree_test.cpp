// The isotope-cluster trees of both kinds: insertion, the three queries and getAll, removal, and
// the refusals that keep every stored box resolvable to exactly one cluster.
#include <cluster-deisotoping/isotp_cluster_tree.hpp>

#include <boost/geometry/algorithms/equals.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

/// An isotope cluster with nothing but its id; counts its destructions.
class TestCluster : public IsotopeClusterBase {
public:
  explicit TestCluster(std::uint64_t id, int* destroyed = nullptr) : m_destroyed(destroyed) { m_id = id; }
  ~TestCluster() override {
    if (m_destroyed != nullptr) ++*m_destroyed;
  }
  void print(std::shared_ptr<InputDataBase const> const&, std::ostream& os, int) override { os << m_id; }
  PeakCluster const* getMaxIsotope(std::shared_ptr<InputDataBase const> const&) const override { return nullptr; }
  std::vector<SimpleIsotope> getIsotopes() override { return {SimpleIsotope(m_id, true, 1.0f)}; }
  bool betterThan(IsotopeClusterBase const& other, DeisotopingParameters const&, std::ostream*, int) override {
    return m_id < other.m_id;
  }
  void computeOverlap(IsotopeClusterBase const&, double& first, double& second) override { first = second = 0.0; }

private:
  int* m_destroyed;
};

static_assert(std::has_virtual_destructor_v<IsotopeClusterBase>);
static_assert(std::has_virtual_destructor_v<IsotpClusterTreeBase>);

std::shared_ptr<IsotopeClusterBase> cluster(std::uint64_t id) { return std::make_shared<TestCluster>(id); }

Box3D box(float rtLo, float rtHi, double mzLo, double mzHi) { return {{rtLo, rtHi}, {mzLo, mzHi}, std::nullopt}; }
Box3D box(float rtLo, float rtHi, double mzLo, double mzHi, float mobLo, float mobHi) {
  return {{rtLo, rtHi}, {mzLo, mzHi}, ClosedInterval<float>{mobLo, mobHi}};
}

std::vector<std::uint64_t> ids(std::vector<IsotpClusterTreeValue> const& values) {
  std::vector<std::uint64_t> found;
  for (auto const& value : values) found.push_back(value.m_cluster->m_id);
  std::sort(found.begin(), found.end());
  return found;
}

template <class F>
std::string logicErrorOf(F const& call) {
  try {
    call();
  } catch (std::logic_error const& e) {
    return e.what();
  }
  return "<no error>";
}

/// Three clusters: 1 and 2 touch at retention time 20 and lie apart in mobility; 3 lies apart.
template <class Tree>
void fill(Tree& tree) {
  tree.insert(cluster(1), box(10, 20, 500.0, 501.0, 0.8f, 0.9f));
  tree.insert(cluster(2), box(20, 30, 500.0, 501.0, 1.0f, 1.1f));
  tree.insert(cluster(3), box(40, 50, 600.0, 601.0, 0.5f, 0.6f));
}

TEST(IsotpClusterTree, QueriesByBoxOfBothKinds) {
  IsotpClusterTree<Cluster3D> lcms;
  IsotpClusterTree<Cluster4D> tims;
  fill(lcms);
  fill(tims);
  using Ids = std::vector<std::uint64_t>;
  struct Case {
    char const* what;
    Box3D query;
    Ids lcms;
    Ids tims;
  };
  Case const cases[] = {
      {"touching boxes intersect; no mobility matches every mobility", box(20, 20, 500.0, 500.0), {1, 2}, {1, 2}},
      {"the LC-MS tree ignores mobility", box(15, 25, 500.5, 500.5, 1.05f, 1.2f), {1, 2}, {2}},
      {"a mobility window that only touches", box(45, 45, 600.5, 600.5, 0.6f, 0.7f), {3}, {3}},
      {"a mobility window apart", box(45, 45, 600.5, 600.5, 0.7f, 0.8f), {3}, {}},
      {"outside in retention time", box(0, 5, 500.0, 700.0), {}, {}},
      {"outside in m/z", box(0, 100, 501.5, 599.5), {}, {}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ids(lcms.getIntersecting(c.query)), c.lcms);
    EXPECT_EQ(ids(tims.getIntersecting(c.query)), c.tims);
  }
  EXPECT_EQ(ids(lcms.getAll()), (Ids{1, 2, 3}));
  EXPECT_EQ(ids(tims.getAll()), (Ids{1, 2, 3}));

  // 2-D boxes: every mobility; the ion-mobility tree rounds the retention-time bounds to single
  // precision first (30.000000001 becomes 30, which touches cluster 2).
  BgBox2D const touching({20.0, 500.0}, {20.0, 500.0});
  BgBox2D const beyond({30.000000001, 500.0}, {35.0, 501.0});
  EXPECT_EQ(ids(lcms.getIntersecting(touching)), (Ids{1, 2}));
  EXPECT_EQ(ids(tims.getIntersecting(touching)), (Ids{1, 2}));
  EXPECT_EQ(ids(lcms.getIntersecting(beyond)), Ids{});
  EXPECT_EQ(ids(tims.getIntersecting(beyond)), Ids{2});
}

TEST(IsotpClusterTree, ValuesCarryTheStoredBoxOfTheirKindAndQueryWithIt) {
  IsotpClusterTree<Cluster3D> lcms;
  IsotpClusterTree<Cluster4D> tims;
  fill(lcms);
  fill(tims);
  auto const lcmsValues = lcms.getIntersecting(box(12, 12, 500.5, 500.5));
  auto const timsValues = tims.getIntersecting(box(12, 12, 500.5, 500.5));
  ASSERT_EQ(lcmsValues.size(), 1u);
  ASSERT_EQ(timsValues.size(), 1u);
  ASSERT_TRUE(lcmsValues[0].m_bbox2d.has_value());
  EXPECT_FALSE(lcmsValues[0].m_bbox3d.has_value());
  EXPECT_TRUE(boost::geometry::equals(*lcmsValues[0].m_bbox2d, BgBox2D({10, 500}, {20, 501})));
  ASSERT_TRUE(timsValues[0].m_bbox3d.has_value());
  EXPECT_FALSE(timsValues[0].m_bbox2d.has_value());
  EXPECT_TRUE(boost::geometry::equals(*timsValues[0].m_bbox3d, BgBox3D({10, 500, 0.8f}, {20, 501, 0.9f})));

  // A value finds itself and what touches it.
  EXPECT_EQ(ids(lcms.getIntersecting(lcmsValues[0])), (std::vector<std::uint64_t>{1, 2}));
  EXPECT_EQ(ids(tims.getIntersecting(timsValues[0])), (std::vector<std::uint64_t>{1}));

  // A value of the other kind has no box of this tree's kind.
  EXPECT_EQ(logicErrorOf([&] { lcms.getIntersecting(timsValues[0]); }),
            "in IsotpClusterTree<Cluster3D>::getIntersecting: bbox2d not set");
  EXPECT_EQ(logicErrorOf([&] { tims.getIntersecting(lcmsValues[0]); }),
            "in IsotpClusterTree<Cluster4D>::getIntersecting: bbox3d not set");
  EXPECT_EQ(logicErrorOf([&] { lcms.remove(timsValues[0]); }), "IsotpClusterTree<Cluster3D>::remove: m_bbox2d not set");
  EXPECT_EQ(logicErrorOf([&] { tims.remove(lcmsValues[0]); }), "IsotpClusterTree<Cluster4D>::remove: bbox3d not set");
  EXPECT_EQ(lcms.size(), 3u);
  EXPECT_EQ(tims.size(), 3u);
}

TEST(IsotpClusterTree, EmptyTreesAnswerEveryQueryWithNothing) {
  IsotpClusterTree<Cluster3D> lcms;
  IsotpClusterTree<Cluster4D> tims;
  for (IsotpClusterTreeBase const* tree : {static_cast<IsotpClusterTreeBase const*>(&lcms),
                                           static_cast<IsotpClusterTreeBase const*>(&tims)}) {
    EXPECT_TRUE(tree->getAll().empty());
    EXPECT_TRUE(tree->getIntersecting(box(0, 100, 0, 1000)).empty());
    EXPECT_TRUE(tree->getIntersecting(BgBox2D({0, 0}, {100, 1000})).empty());
  }
}

TEST(IsotpClusterTree, InsertRefusesADuplicateIdAMissingClusterAndAMissingMobility) {
  IsotpClusterTree<Cluster4D> tims;
  auto const first = cluster(7);
  tims.insert(first, box(10, 20, 500, 501, 0.8f, 0.9f));
  EXPECT_EQ(logicErrorOf([&] { tims.insert(cluster(7), box(40, 50, 600, 601, 0.8f, 0.9f)); }),
            "IsotpClusterTree<Cluster4D>::insert: id already present");
  EXPECT_EQ(logicErrorOf([&] { tims.insert(cluster(8), box(40, 50, 600, 601)); }), "in Box3D::box3d(): mobility not set");
  EXPECT_EQ(logicErrorOf([&] { tims.insert(nullptr, box(40, 50, 600, 601, 0.8f, 0.9f)); }),
            "IsotpClusterTree<Cluster4D>::insert: cluster not set");
  // Nothing of the refused insertions was kept: one entry, the first cluster, listed once.
  auto const all = tims.getAll();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].m_cluster, first);
  EXPECT_TRUE(tims.getIntersecting(box(45, 45, 600.5, 600.5)).empty());
  // The id refused for its missing mobility was not recorded either.
  EXPECT_NO_THROW(tims.insert(cluster(8), box(40, 50, 600, 601, 0.8f, 0.9f)));

  IsotpClusterTree<Cluster3D> lcms;
  lcms.insert(cluster(7), box(10, 20, 500, 501));
  EXPECT_EQ(logicErrorOf([&] { lcms.insert(cluster(7), box(10, 20, 500, 501)); }),
            "IsotpClusterTree<Cluster3D>::insert: id already present");
  EXPECT_EQ(lcms.getIntersecting(box(15, 15, 500.5, 500.5)).size(), 1u);
}

TEST(IsotpClusterTree, RemovalTakesOutTheEntryOrRefusesAndLeavesTheTreeIntact) {
  IsotpClusterTree<Cluster3D> lcms;
  IsotpClusterTree<Cluster4D> tims;
  fill(lcms);
  fill(tims);
  for (IsotpClusterTreeBase* tree : {static_cast<IsotpClusterTreeBase*>(&lcms), static_cast<IsotpClusterTreeBase*>(&tims)}) {
    std::string const kind = tree == &lcms ? "IsotpClusterTree<Cluster3D>" : "IsotpClusterTree<Cluster4D>";
    SCOPED_TRACE(kind);
    auto values = tree->getIntersecting(box(25, 25, 500.5, 500.5));
    ASSERT_EQ(values.size(), 1u);
    IsotpClusterTreeValue const found = values[0];

    // A box that no longer matches the stored one: refused, and the tree still answers.
    IsotpClusterTreeValue moved = found;
    if (moved.m_bbox2d) moved.m_bbox2d->min_corner().set<1>(499.0);
    if (moved.m_bbox3d) moved.m_bbox3d->min_corner().set<1>(499.0);
    EXPECT_EQ(logicErrorOf([&] { tree->remove(moved); }), kind + "::remove: entry not found");
    // Another cluster under the stored box's id would not match either.
    IsotpClusterTreeValue otherId = found;
    otherId.m_cluster = cluster(99);
    EXPECT_EQ(logicErrorOf([&] { tree->remove(otherId); }), kind + "::remove: entry not found");
    IsotpClusterTreeValue noCluster = found;
    noCluster.m_cluster.reset();
    EXPECT_EQ(logicErrorOf([&] { tree->remove(noCluster); }), kind + "::remove: cluster not set");
    EXPECT_EQ(ids(tree->getAll()), (std::vector<std::uint64_t>{1, 2, 3}));
    EXPECT_EQ(ids(tree->getIntersecting(box(25, 25, 500.5, 500.5))), (std::vector<std::uint64_t>{2}));

    // A box equal within the index's tolerance (one unit in the last place) is the stored one.
    IsotpClusterTreeValue nearly = found;
    double const mz = std::nextafter(500.0, 1000.0);
    if (nearly.m_bbox2d) nearly.m_bbox2d->min_corner().set<1>(mz);
    if (nearly.m_bbox3d) nearly.m_bbox3d->min_corner().set<1>(mz);
    tree->remove(nearly);
    EXPECT_TRUE(tree->getIntersecting(box(25, 25, 500.5, 500.5)).empty());
    EXPECT_EQ(ids(tree->getAll()), (std::vector<std::uint64_t>{1, 3}));
    // The removed cluster lives on in the value that refers to it.
    EXPECT_EQ(found.m_cluster->m_id, 2u);
    EXPECT_EQ(logicErrorOf([&] { tree->remove(found); }), kind + "::remove: entry not found");
    // Its id is free again.
    EXPECT_NO_THROW(tree->insert(cluster(2), box(60, 70, 700, 701, 0.1f, 0.2f)));
    EXPECT_EQ(ids(tree->getAll()), (std::vector<std::uint64_t>{1, 2, 3}));
  }
}

TEST(IsotpClusterTree, ClustersAndTreesAreDestroyedAsTheirOwnTypeThroughTheirBases) {
  int destroyed = 0;
  {
    std::unique_ptr<IsotopeClusterBase> owned(new TestCluster(1, &destroyed));
  }
  EXPECT_EQ(destroyed, 1);
  {
    std::unique_ptr<IsotpClusterTreeBase> tree(new IsotpClusterTree<Cluster4D>());
    tree->insert(std::shared_ptr<IsotopeClusterBase>(new TestCluster(5, &destroyed)), box(1, 2, 3, 4, 0.1f, 0.2f));
  }
  // The tree's own destructor ran and released the cluster it held.
  EXPECT_EQ(destroyed, 2);
}


namespace many {

/// Boxes on a coarse grid so that many overlap, some only touch and some lie apart; every fifth
/// without mobility.
std::vector<Box3D> gridBoxes(std::size_t n) {
  std::vector<Box3D> boxes;
  for (std::size_t i = 0; i < n; ++i) {
    auto const rt = static_cast<float>((i * 7) % 11);
    double const mz = 500.0 + static_cast<double>((i * 5) % 13) * 0.5;
    auto const mob = 0.6f + 0.05f * static_cast<float>((i * 3) % 7);
    if (i % 5 == 4) {
      boxes.push_back(box(rt, rt + 2.0f, mz, mz + 1.0, mob, mob + 0.1f));
      boxes.back().mobility.reset();
    } else {
      boxes.push_back(box(rt, rt + 2.0f, mz, mz + 1.0, mob, mob + 0.1f));
    }
  }
  return boxes;
}

/// Stored boxes need a mobility in the ion-mobility tree: the query's own where it has one.
Box3D stored(Box3D b) {
  if (!b.mobility) b.mobility = ClosedInterval<float>{0.7f, 0.75f};
  return b;
}

template <class Tree>
void lookupsForManyBoxesAnswerAsSingleQueries() {
  std::vector<Box3D> const boxes = gridBoxes(60);
  Tree tree;
  for (std::uint64_t i = 0; i < 30; ++i) tree.insert(cluster(i), stored(boxes[i]));
  ASSERT_TRUE(tree.answersMany());
  // Each box as getIntersecting gives it, in its order.
  std::vector<std::vector<IsotopeClusterBase*>> const each = tree.clustersIntersectingEach(boxes);
  ASSERT_EQ(each.size(), boxes.size());
  for (std::size_t i = 0; i < boxes.size(); ++i) {
    std::vector<IsotopeClusterBase*> single;
    for (IsotpClusterTreeValue const& value : tree.getIntersecting(boxes[i])) single.push_back(value.m_cluster.get());
    EXPECT_EQ(each[i], single) << "box " << i;
  }
  // The earlier boxes that a query meets once they are stored, the tree's entries left aside.
  std::vector<Box3D> local;
  for (Box3D const& b : boxes) local.push_back(stored(b));
  std::size_t const from = 20;
  std::vector<std::vector<std::uint32_t>> const earlier = tree.earlierIntersecting(local, from);
  ASSERT_EQ(earlier.size(), local.size() - from);
  Tree all;
  for (std::uint64_t j = 0; j < local.size(); ++j) all.insert(cluster(j), local[j]);
  std::size_t met = 0;
  for (std::size_t i = from; i < local.size(); ++i) {
    std::vector<std::uint32_t> expected;
    for (std::uint64_t const id : ids(all.getIntersecting(local[i])))
      if (id < i) expected.push_back(static_cast<std::uint32_t>(id));
    EXPECT_EQ(earlier[i - from], expected) << "box " << i;
    met += expected.size();
  }
  EXPECT_GT(met, 0u);  // the grid has overlaps to find
  EXPECT_TRUE(tree.earlierIntersecting(local, local.size() + 3).empty());
}

}  // namespace many

TEST(IsotpClusterTree, LookupsForManyBoxesAnswerAsSingleQueriesInBothKinds) {
  many::lookupsForManyBoxesAnswerAsSingleQueries<IsotpClusterTree<Cluster3D>>();
  many::lookupsForManyBoxesAnswerAsSingleQueries<IsotpClusterTree<Cluster4D>>();
}

TEST(IsotpClusterTree, RemovalByIdAndInsertedBoxGivesTheClusterBackOrRefuses) {
  IsotpClusterTree<Cluster4D> tree;
  fill(tree);
  std::shared_ptr<IsotopeClusterBase> const two = tree.removeInserted(2, box(20, 30, 500.0, 501.0, 1.0f, 1.1f));
  ASSERT_TRUE(two);
  EXPECT_EQ(two->m_id, 2u);
  EXPECT_EQ(ids(tree.getAll()), (std::vector<std::uint64_t>{1, 3}));
  // Gone already, or stored with another box: refused, the tree unchanged.
  EXPECT_EQ(logicErrorOf([&] { tree.removeInserted(2, box(20, 30, 500.0, 501.0, 1.0f, 1.1f)); }),
            "IsotpClusterTree<Cluster4D>::removeInserted: entry not found");
  EXPECT_EQ(logicErrorOf([&] { tree.removeInserted(1, box(10, 21, 500.0, 501.0, 0.8f, 0.9f)); }),
            "IsotpClusterTree<Cluster4D>::removeInserted: entry not found");
  EXPECT_EQ(ids(tree.getAll()), (std::vector<std::uint64_t>{1, 3}));
  EXPECT_EQ(tree.getIntersecting(box(10, 20, 500.0, 501.0, 0.8f, 0.9f)).size(), 1u);
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
