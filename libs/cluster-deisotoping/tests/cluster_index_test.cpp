// The spatial indexes of the input clusters: closed box intersection, strict point containment,
// queries without mobility, the point query through the box index, cancelled and repeated builds.
#include <cluster-deisotoping/input/box_tree_ahead.hpp>
#include <cluster-deisotoping/input/cluster_index.hpp>
#include <cluster-deisotoping/input/input_data.hpp>

#include "input_test_support.hpp"
#include "parameter_test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

using test::messageOf;

/// A cluster with a fixed bounding box and apex; `getPointAt` answers a fixed point and counts
/// its calls. Nothing else is used by the indexes.
class BoxCluster : public PeakCluster {
public:
  BoxCluster(Box3D box, Point4D apex, std::optional<Point2D2> point = std::nullopt)
      : m_box(box), m_apex(apex), m_point(point) {}

  bool hasMobility() const override { return m_box.mobility.has_value(); }
  bool numTimsPeaksCondition(std::uint64_t) const override { return true; }
  bool seedCondition(DeisotopingParameters const&) const override { return true; }
  void printSeedInfo(DeisotopingParameters const&, std::ostream&) const override {}
  ClosedInterval<float> getIntervalRt(bool) const override { return m_box.rt; }
  ClosedInterval<double> getIntervalMz(bool) const override { return m_box.mz; }
  ClosedInterval<float> getIntervalMob(bool) const override { return m_box.mobility.value(); }
  double getMzCentroid() const override { return m_apex.mz; }
  rt_range getRangeRt() const override { return {}; }
  mob_range getRangeMob() const override { return {}; }
  mz_range getRangeMz() const override { return {}; }
  intens_range getRangeIntens() const override { return {}; }
  Box3D getBoundingBox(bool useCentroid, bool raw) const override {
    // The indexes take the processed m/z interval, never the centroid or the raw extent.
    EXPECT_FALSE(useCentroid);
    EXPECT_FALSE(raw);
    return m_box;
  }
  Point4D getApex4D(bool useCentroid) const override {
    EXPECT_TRUE(useCentroid);
    return m_apex;
  }
  Point2D getApex2D() const override { return {m_apex.rt, m_apex.mobility}; }
  float getApexIntensity() const override { return m_apex.intensity; }
  rt_range getChromatogramRtRange() const override { return {}; }
  intens_range getChromatogramIntensRange() const override { return {}; }
  float getChromatogramRtApex() const override { return m_apex.rt; }
  std::optional<Point2D2> getPointAt(Point2D const&, float) const override {
    ++pointLookups;
    return m_point;
  }
  float intensityInWindow(Box3D const&, float) const override { return 0; }
  double calcCorrelation(PeakCluster const&, DeisotopingParameters const&) const override { return 0; }
  std::optional<Point4D> getMaxBelowThreshold(float) const override { return std::nullopt; }
  ClosedInterval<float> getChromatogramInterval(float, float, ClosedInterval<float>*) const override { return {}; }
  std::optional<ClosedInterval<float>> getMobilogramInterval(float, float) const override { return std::nullopt; }
  double getAreaIntensity(ClosedInterval<float> const&, std::optional<ClosedInterval<float>> const&,
                          bool) const override {
    return 0;
  }

  mutable int pointLookups = 0;

private:
  Box3D m_box;
  Point4D m_apex;
  std::optional<Point2D2> m_point;
};

std::vector<std::uint64_t> sorted(std::vector<std::uint64_t> v) {
  std::sort(v.begin(), v.end());
  return v;
}

std::optional<ClosedInterval<float>> mob(float lo, float hi) { return ClosedInterval<float>{lo, hi}; }

struct Clusters {
  std::vector<std::unique_ptr<BoxCluster>> owned;
  std::vector<PeakCluster*> pointers;

  BoxCluster& add(Box3D box, Point4D apex, std::optional<Point2D2> point = std::nullopt) {
    owned.push_back(std::make_unique<BoxCluster>(box, apex, point));
    pointers.push_back(owned.back().get());
    return *owned.back();
  }
};

TEST(ClusterIndex, BoxIntersectionIsClosedOnEveryAxis) {
  Clusters c;
  c.add({{1, 2}, {100, 101}, mob(0.8f, 0.9f)}, {1.5f, 100.5, 1, 0.85f});  // 0
  c.add({{5, 6}, {200, 201}, mob(1.0f, 1.1f)}, {5.5f, 200.5, 1, 1.05f});  // 1
  ClusterIndex<Cluster4D> index;
  index.buildBoxTree(c.pointers, nullptr);
  struct Case {
    Box3D query;
    std::vector<std::uint64_t> hits;
  };
  Case const cases[] = {
      {{{2, 3}, {101, 102}, mob(0.9f, 1.0f)}, {0}},        // touches cluster 0 at a corner
      {{{2.001f, 3}, {101, 102}, mob(0.9f, 1.0f)}, {}},    // just apart in retention time
      {{{2, 3}, {101.001, 102}, mob(0.9f, 1.0f)}, {}},     // just apart in m/z
      {{{2, 3}, {101, 102}, mob(0.91f, 1.0f)}, {}},        // just apart in mobility
      {{{0, 10}, {0, 1000}, mob(0.9f, 1.0f)}, {0, 1}},     // both touch [0.9, 1.0]
      {{{0, 10}, {0, 1000}, std::nullopt}, {0, 1}},        // no mobility: every mobility
      {{{0, 10}, {0, 1000}, mob(2.0f, 3.0f)}, {}},
  };
  for (Case const& k : cases) EXPECT_EQ(sorted(index.getIntersecting(k.query)), k.hits);

  // LC-MS ignores a mobility interval of the query.
  Clusters lc;
  lc.add({{1, 2}, {100, 101}, std::nullopt}, {1.5f, 100.5, 1, std::nullopt});
  ClusterIndex<Cluster3D> lcms;
  lcms.buildBoxTree(lc.pointers, nullptr);
  EXPECT_EQ(lcms.getIntersecting(Box3D{{2, 3}, {99, 100}, mob(5.0f, 6.0f)}), (std::vector<std::uint64_t>{0}));
  EXPECT_TRUE(lcms.getIntersecting(Box3D{{2.5f, 3}, {99, 100}, std::nullopt}).empty());
}

TEST(ClusterIndex, LcmsBoxQueriesAnswerAlikeWithAndWithoutTheMzOrderedCopy) {
  // LC-MS-like boxes, long in retention time and narrow in m/z; queries at one retention time
  // as the isotope walk asks them, and wide ones that the index answers alone.
  Clusters c;
  std::mt19937 random(17);
  std::uniform_real_distribution<float> start(0.0f, 300.0f), length(1.0f, 30.0f);
  std::uniform_real_distribution<double> mz(500.0, 505.0), width(0.0, 0.01);
  for (int i = 0; i < 2000; ++i) {
    float const rt = start(random);
    double const m = mz(random);
    c.add({{rt, rt + length(random)}, {m, m + width(random)}, std::nullopt}, {rt, m, 1, std::nullopt});
  }
  ClusterIndex<Cluster3D> index;
  index.buildBoxTree(c.pointers, nullptr);
  std::vector<Box3D> queries;
  for (int i = 0; i < 500; ++i) {
    float const rt = start(random);
    double const m = mz(random);
    queries.push_back({{rt - 0.00001f, rt + 0.00001f}, {m - 0.01, m + 0.01}, std::nullopt});
  }
  queries.push_back({{0.0f, 300.0f}, {502.0, 502.5}, std::nullopt});
  std::vector<std::vector<std::uint64_t>> withCopy;
  std::size_t hits = 0;
  for (Box3D const& q : queries) {
    withCopy.push_back(index.getIntersecting(q));
    hits += withCopy.back().size();
  }
  EXPECT_GT(hits, queries.size() / 2);
  index.dropMzOrderedCopy();
  for (std::size_t i = 0; i < queries.size(); ++i) EXPECT_EQ(index.getIntersecting(queries[i]), withCopy[i]) << i;
}

TEST(ClusterIndex, WithinIsStrictAndNeedsMobilityForIonMobility) {
  Clusters c;
  c.add({{4, 6}, {499, 501}, mob(0.5f, 1.5f)}, {5, 500, 1, 1.0f});
  ClusterIndex<Cluster4D> index;
  EXPECT_TRUE(index.getWithin(Box3D{{0, 10}, {0, 1000}, mob(0, 2)}).empty());  // before any build
  index.buildPointTree(c.pointers, nullptr);
  struct Case {
    Box3D box;
    bool inside;
  };
  Case const cases[] = {
      {{{4.9f, 6}, {499, 501}, mob(0.9f, 1.1f)}, true},
      {{{5, 6}, {499, 501}, mob(0.9f, 1.1f)}, false},     // on the lower retention-time bound
      {{{4, 5}, {499, 501}, mob(0.9f, 1.1f)}, false},     // on the upper one
      {{{4.9f, 6}, {500, 501}, mob(0.9f, 1.1f)}, false},  // on an m/z bound
      {{{4.9f, 6}, {499, 501}, mob(1.0f, 1.1f)}, false},  // on a mobility bound
      {{{5, 5}, {500, 500}, mob(1.0f, 1.0f)}, false},     // a box of the point itself
  };
  for (Case const& k : cases) EXPECT_EQ(index.getWithin(k.box).size(), k.inside ? 1u : 0u) << k.box.rt;

  ClusterIndex<Cluster4D> empty;
  for (ClusterIndex<Cluster4D> const* i : {&index, &empty})
    EXPECT_EQ(messageOf<std::logic_error>([&] { i->getWithin(Box3D{{0, 10}, {0, 1000}, std::nullopt}); }),
              "in Box3D::box3d(): mobility not set");

  Clusters lc;
  lc.add({{4, 6}, {499, 501}, std::nullopt}, {5, 500, 1, std::nullopt});
  ClusterIndex<Cluster3D> lcms;
  lcms.buildPointTree(lc.pointers, nullptr);
  EXPECT_EQ(lcms.getWithin(Box3D{{4.9f, 6}, {499, 501}, mob(7, 8)}).size(), 1u);  // mobility ignored
  EXPECT_TRUE(lcms.getWithin(Box3D{{5, 6}, {499, 501}, std::nullopt}).empty());
}

TEST(ClusterIndex, PointQueryAsksOnlyTheCandidatesOfTheBoxIndex) {
  Clusters c;
  // A row of clusters along retention time; each has a point at m/z 500 + its number.
  for (int i = 0; i < 100; ++i)
    c.add({{float(i), float(i) + 0.5f}, {400, 700}, mob(0.5f, 1.5f)}, {float(i), 500, 1, 1.0f},
          Point2D2{500.0 + i, float(i)});
  // One more candidate without a point.
  BoxCluster& pointless = c.add({{10, 11}, {400, 700}, mob(0.5f, 1.5f)}, {10, 500, 1, 1.0f});
  ClusterIndex<Cluster4D> index;
  Box3D const search{{10, 12}, {510, 511}, mob(0.9f, 1.1f)};
  EXPECT_TRUE(index.getIntersecting(search, c.pointers, Point2D{11, 1.0f}, 0.1f, {510, 511}).empty());  // not built
  index.buildBoxTree(c.pointers, nullptr);

  // Candidates 10, 11, 12 and the pointless one; the points of 10 and 11 lie on the m/z bounds.
  auto const hits = index.getIntersecting(search, c.pointers, Point2D{11, 1.0f}, 0.1f, {510, 511});
  std::vector<std::uint64_t> ids;
  for (auto const& [id, point] : hits) {
    ids.push_back(id);
    EXPECT_EQ(point.mz, 500.0 + double(id));
  }
  EXPECT_EQ(sorted(ids), (std::vector<std::uint64_t>{10, 11}));
  int asked = 0;
  for (auto const& cluster : c.owned) asked += cluster->pointLookups;
  EXPECT_EQ(asked, 4);
  EXPECT_EQ(pointless.pointLookups, 1);
  for (int i : {10, 11, 12}) EXPECT_EQ(c.owned[std::size_t(i)]->pointLookups, 1);

  EXPECT_EQ(messageOf<std::logic_error>([&] {
              index.getIntersecting(Box3D{{10, 12}, {510, 511}, std::nullopt}, c.pointers, Point2D{11, 1.0f}, 0.1f,
                                    {510, 511});
            }),
            "in Box3D::box3d(): mobility not set");
}

TEST(ClusterIndex, CancelledBuildLeavesNoIndexAndRebuildsGiveTheSameEntries) {
  Clusters c;
  for (int i = 0; i < 50; ++i)
    c.add({{float(i % 7), float(i % 7) + 2}, {400.0 + i, 401.0 + i}, mob(0.5f + 0.01f * float(i), 1.5f)},
          {float(i % 7) + 1, 400.5 + i, 1, 1.0f});
  ClusterIndex<Cluster4D> index;
  Box3D const everything{{-100, 100}, {0, 1000}, std::nullopt};

  test::CountdownCallback const cancelling(20);
  index.buildBoxTree(c.pointers, &cancelling);
  EXPECT_FALSE(index.boxTree().has_value());
  EXPECT_TRUE(index.getIntersecting(everything).empty());
  index.buildPointTree(c.pointers, &cancelling);  // cancelled at once: the countdown is spent
  EXPECT_FALSE(index.pointTree().has_value());

  test::CountdownCallback const patient(1000);
  index.buildBoxTree(c.pointers, &patient);
  ASSERT_TRUE(index.boxTree().has_value());
  auto const entries = [&] {
    std::vector<std::pair<std::uint64_t, std::vector<double>>> out;
    for (auto const& [box, id] : index.boxTree()->entries())
      out.push_back({id, {box.min_corner().get<0>(), box.min_corner().get<1>(), box.min_corner().get<2>(),
                          box.max_corner().get<0>(), box.max_corner().get<1>(), box.max_corner().get<2>()}});
    std::sort(out.begin(), out.end());
    return out;
  };
  auto const first = entries();
  EXPECT_EQ(first.size(), 50u);
  EXPECT_EQ(first[7].second, (std::vector<double>{0, 407, double(0.5f + 0.01f * 7.0f), 2, 408, 1.5}));
  index.buildBoxTree(c.pointers, nullptr);
  EXPECT_EQ(entries(), first);
  EXPECT_EQ(index.getIntersecting(everything).size(), 50u);

  index.buildBoxTree(c.pointers, &cancelling);  // a cancelled rebuild drops the built index
  EXPECT_FALSE(index.boxTree().has_value());
}

/// Entries of the box index in the tree's own traversal order, which follows its structure.
std::vector<std::pair<std::uint64_t, std::vector<double>>> traversal4d(ClusterIndex<Cluster4D> const& index) {
  std::vector<std::pair<std::uint64_t, std::vector<double>>> out;
  for (auto const& [box, id] : index.boxTree()->entries())
    out.push_back({id, {box.min_corner().get<0>(), box.min_corner().get<1>(), box.min_corner().get<2>(),
                        box.max_corner().get<0>(), box.max_corner().get<1>(), box.max_corner().get<2>()}});
  return out;
}

TEST(ClusterIndex, ABoxIndexStartedAheadIsTheTreeBuiltFromTheClusters) {
  // Enough overlapping boxes for splits on several levels, so that another insertion order or
  // other boxes give another tree.
  Clusters c;
  for (int i = 0; i < 400; ++i)
    c.add({{float(i % 13), float(i % 13) + 3}, {400.0 + (i * 37) % 101, 401.5 + (i * 37) % 101},
           mob(0.5f + 0.002f * float(i % 50), 1.5f)},
          {float(i % 13) + 1, 400.5 + (i * 37) % 101, 1, 1.0f});
  ClusterIndex<Cluster4D> direct;
  direct.buildBoxTree(c.pointers, nullptr);
  auto const expected = traversal4d(direct);
  std::vector<BgBox3D> boxes;
  for (PeakCluster const* cluster : c.pointers) boxes.push_back(cluster->getBoundingBox(false, false).box3d());

  struct Case {
    char const* what;
    std::function<void(std::vector<BgBox3D>&)> change;
  };
  Case const cases[] = {
      {"the clusters' boxes", [](std::vector<BgBox3D>&) {}},
      {"one box a little wider",
       [](std::vector<BgBox3D>& b) { b[17].max_corner().set<1>(std::nextafter(b[17].max_corner().get<1>(), 1e9)); }},
      {"two boxes swapped", [](std::vector<BgBox3D>& b) { std::swap(b[3], b[250]); }},
      {"one box missing", [](std::vector<BgBox3D>& b) { b.pop_back(); }},
      {"one box more", [](std::vector<BgBox3D>& b) { b.push_back(b.front()); }},
  };
  for (Case const& k : cases) {
    std::vector<BgBox3D> given = boxes;
    k.change(given);
    ClusterIndex<Cluster4D> ahead;
    ahead.startBoxTree(given, nullptr);
    ahead.buildBoxTree(c.pointers, nullptr);
    ASSERT_TRUE(ahead.boxTree().has_value()) << k.what;
    EXPECT_EQ(traversal4d(ahead), expected) << k.what;
  }

  // A cancellation that the started build sees drops the index, as in a build from the clusters;
  // a second start replaces the first one.
  test::CountdownCallback const cancelling(20);
  ClusterIndex<Cluster4D> cancelled;
  cancelled.startBoxTree(boxes, &cancelling);
  cancelled.buildBoxTree(c.pointers, nullptr);
  EXPECT_FALSE(cancelled.boxTree().has_value());
  ClusterIndex<Cluster4D> restarted;
  restarted.startBoxTree(std::vector<BgBox3D>(boxes.begin(), boxes.begin() + 10), nullptr);
  restarted.startBoxTree(boxes, nullptr);
  restarted.buildBoxTree(c.pointers, nullptr);
  EXPECT_EQ(traversal4d(restarted), expected);
}

/// The entries of a box index in its traversal order, which decides the order of every query.
template <class Tree>
std::vector<std::pair<std::uint64_t, std::vector<double>>> traversal(Tree const& tree) {
  std::vector<std::pair<std::uint64_t, std::vector<double>>> out;
  for (auto const& [box, id] : tree.entries())
    out.push_back({id, {box.min_corner().template get<0>(), box.min_corner().template get<1>(),
                        box.max_corner().template get<0>(), box.max_corner().template get<1>()}});
  return out;
}

TEST(ClusterIndex, AnIndexBuiltAheadInRunsIsTheOneTheBuildMakes) {
  // Enough overlapping boxes for several levels of nodes and many splits.
  Clusters c;
  for (int i = 0; i < 300; ++i) {
    float const rt = float((i * 37) % 101);
    double const mz = 300.0 + double((i * 53) % 97) * 1.5;
    c.add({{rt, rt + float(i % 5)}, {mz, mz + 0.01 * double(i % 11)}, std::nullopt}, {rt, mz, 1, std::nullopt});
  }
  ClusterIndex<Cluster3D> built;
  built.buildBoxTree(c.pointers, nullptr);

  BoxTreeAhead ahead;
  std::size_t next = 0;
  for (std::size_t run : {std::size_t{1}, std::size_t{0}, std::size_t{37}, std::size_t{150}, std::size_t{112}}) {
    std::vector<BoxTreeAhead::box_type> boxes;
    for (std::size_t i = next; i < next + run; ++i) boxes.push_back(ClusterIndex<Cluster3D>::boxOf(*c.pointers[i]));
    next += run;
    ahead.append(std::move(boxes));
  }
  ASSERT_EQ(ahead.size(), 300u);
  ClusterIndex<Cluster3D> adopted;
  adopted.adoptBoxTree(ahead.take());
  EXPECT_EQ(ahead.size(), 0u);
  EXPECT_TRUE(ahead.take().empty());
  ASSERT_TRUE(adopted.boxTree().has_value());
  EXPECT_EQ(traversal(*adopted.boxTree()), traversal(*built.boxTree()));
  for (Box3D const& query : {Box3D{{10, 40}, {300, 400}, std::nullopt}, Box3D{{0, 200}, {0, 1000}, std::nullopt},
                             Box3D{{55, 55}, {350, 351}, std::nullopt}})
    EXPECT_EQ(adopted.getIntersecting(query), built.getIntersecting(query));  // in the same order
}

TEST(ClusterIndex, IonMobilityBuildsNeedMobility) {
  Clusters c;
  c.add({{1, 2}, {100, 101}, mob(0.8f, 0.9f)}, {1.5f, 100.5, 1, 0.85f});
  c.add({{1, 2}, {100, 101}, std::nullopt}, {1.5f, 100.5, 1, std::nullopt});
  ClusterIndex<Cluster4D> index;
  EXPECT_EQ(messageOf<std::logic_error>([&] { index.buildBoxTree(c.pointers, nullptr); }),
            "in Box3D::box3d(): mobility not set");
  ASSERT_TRUE(index.boxTree().has_value());
  EXPECT_EQ(index.boxTree()->size(), 1u);  // the entries before the failing cluster stay
  EXPECT_EQ(messageOf<std::logic_error>([&] { index.buildPointTree(c.pointers, nullptr); }),
            "in Point4D::point: no mobility");
  EXPECT_EQ(index.pointTree()->size(), 1u);
}

TEST(InputDataIndexes, TheLcmsBoxIndexMadeWithTheClustersIsTakenOverOnce) {
  std::vector<std::vector<test::LcmsPeak>> clusters;
  for (int i = 0; i < 40; ++i) {
    // Every third trace has a deep valley and becomes two string clusters.
    std::vector<float> const y = i % 3 == 0 ? std::vector<float>{10, 50, 100, 50, 10, 50, 100, 50, 10}
                                            : std::vector<float>{10, 50, 100, 50, 10};
    clusters.push_back(test::lcmsTrace(y, 400.0 + double((i * 7) % 13), float(i % 9)));
  }
  LcmsInputClusterTable const table = test::lcmsTable(clusters);
  ClusterProcessingParams params;
  params.stringSplit.splitDeltaFactor = 0.0;
  InputData<Cluster3D> input(&table, nullptr, params, nullptr);
  ASSERT_GT(input.size(), 40u);
  ClusterIndex<Cluster3D> fresh;
  fresh.buildBoxTree(input.clusters, nullptr);

  input.buildBoxTree(nullptr);
  ASSERT_TRUE(input.index().boxTree().has_value());
  EXPECT_EQ(traversal(*input.index().boxTree()), traversal(*fresh.boxTree()));
  input.buildBoxTree(nullptr);  // built anew, the same
  EXPECT_EQ(traversal(*input.index().boxTree()), traversal(*fresh.boxTree()));

  // A cancelled first build drops the index made with the clusters too.
  InputData<Cluster3D> cancelledInput(&table, nullptr, params, nullptr);
  test::CountdownCallback const cancelling(0);
  cancelledInput.buildBoxTree(&cancelling);
  EXPECT_FALSE(cancelledInput.index().boxTree().has_value());
}

TEST(InputDataIndexes, PointQueryOfStringClusters) {
  using test::TimsPeak;
  // Two clusters at the same m/z a mobility step apart, and one farther up in m/z.
  std::vector<std::vector<TimsPeak>> const peaks = {
      {{10, 0.8f, 500.0, 10}, {11, 0.8f, 500.2, 30}},
      {{10, 1.0f, 500.0, 20}, {11, 1.0f, 500.0, 20}},
      {{10, 0.8f, 600.0, 10}, {11, 0.8f, 600.0, 30}},
  };
  TimsInputClusterTable const table = test::timsTable(peaks);
  ClusterProcessingParams params;
  params.timsRasterClusters = false;
  test::RecordingLogger quiet(qarn::logging::Level::INFO);
  InputData<Cluster4D> input(&table, nullptr, params, false, nullptr, quiet.logger);
  EXPECT_TRUE(input.getIntersecting(Point2D{10.5f, 0.8f}, 0.05f, {0, 1000}).empty());  // no box index yet
  input.buildBoxTree(nullptr);
  input.buildPointTree(nullptr);

  auto const hits = input.getIntersecting(Point2D{10.5f, 0.8f}, 0.05f, {499, 501});
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].first, 0u);
  EXPECT_NEAR(hits[0].second.mz, 500.1, 1e-9);
  EXPECT_EQ(hits[0].second.intensity, 20.0f);
  // A retention time within 0.00001 past the end still finds the last sample.
  EXPECT_EQ(input.getIntersecting(Point2D{11.000005f, 1.0f}, 0.05f, {499, 501}).size(), 1u);
  EXPECT_TRUE(input.getIntersecting(Point2D{11.1f, 1.0f}, 0.05f, {499, 501}).empty());
  EXPECT_EQ(messageOf<std::logic_error>([&] { input.getIntersecting(Point2D{10.5f, std::nullopt}, 0.05f, {499, 501}); }),
            "in InputData<Cluster4D>::getIntersecting: mobility not set");

  // The apex points: cluster 1's apex is its first sample (10, 500.0, 1.0).
  EXPECT_EQ(input.getWithin(Box3D{{9.5f, 10.5f}, {499, 501}, mob(0.9f, 1.1f)}), (std::vector<std::uint64_t>{1}));

  // LC-MS: the point's mobility and the tolerance play no part.
  LcmsInputClusterTable const lcTable = test::lcmsTable({test::lcmsTrace({10, 30}, 500.0, 10.0f)});
  InputData<Cluster3D> lcms(&lcTable, nullptr, params, nullptr);
  lcms.buildBoxTree(nullptr);
  EXPECT_EQ(lcms.getIntersecting(Point2D{10.5f, 99.0f}, 0.0f, {500, 500}).size(), 1u);
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
