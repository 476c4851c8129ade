// The ordered offer of the 2015 search: its flat index answers as a brute-force scan does, and
// offering candidates a block at a time leaves the tree exactly as offering them one by one does.
#include <cluster-deisotoping/deisotoping2015/cluster_conflicts.hpp>
#include <cluster-deisotoping/deisotoping2015/isotope_cluster.hpp>
#include <cluster-deisotoping/deisotoping2015/offer_index.hpp>
#include <cluster-deisotoping/deisotoping2015/ordered_offer.hpp>
#include <cluster-deisotoping/isotp_cluster_tree.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>

#include "deisotoping2015_test_support.hpp"
#include "parameter_test_support.hpp"

#include <gtest/gtest.h>

#include <oneapi/tbb/global_control.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <stdexcept>

namespace qarn::algorithm::cluster_deisotoping::deisotoping2015 {
namespace {

using test::messageOf;

OfferBox boxOf(double rt0, double rt1, double mz0, double mz1, double mob0, double mob1) {
  OfferBox box;
  box.lower = {rt0, mz0, mob0};
  box.upper = {rt1, mz1, mob1};
  return box;
}

std::vector<std::uint32_t> sorted(std::vector<std::uint32_t> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST(OfferIndex, AnswersAsAScanOfEveryBoxDoesAlsoAfterRemovals) {
  // Boxes over a few buckets, wide ones over many, boxes outside the buckets' range on both
  // sides, inverted m/z ranges and boxes that only touch.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> mz(-20.0, 1300.0);
  std::uniform_real_distribution<double> width(0.0, 3.0);
  std::uniform_real_distribution<double> rt(0.0, 10.0);
  std::vector<OfferBox> boxes;
  for (int i = 0; i < 600; ++i) {
    double const m = mz(random);
    double const w = i % 25 == 0 ? 700.0 : width(random);
    double const r = rt(random);
    boxes.push_back(i % 40 == 1 ? boxOf(r, r + 1.0, m + w, m, 0.0, 1.0) : boxOf(r, r + 1.0, m, m + w, 0.0, 1.0));
  }
  boxes.push_back(boxOf(0.0, 1.0, 5.0, 6.0, 0.0, 1.0));
  boxes.push_back(boxOf(1.0, 2.0, 6.0, 7.0, 1.0, 2.0));  // touches the one before at a corner
  boxes.push_back(boxOf(0.0, 10.0, 1e300, 1e301, 0.0, 1.0));
  OfferIndex index(1.0, 1200);
  for (std::size_t i = 0; i < boxes.size(); ++i) index.add(static_cast<std::uint32_t>(i), boxes[i]);

  std::vector<bool> present(boxes.size(), true);
  auto const check = [&] {
    std::vector<std::uint32_t> hits;
    for (std::size_t q = 0; q < boxes.size(); ++q) {
      std::vector<std::uint32_t> expected;
      for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (present[i] && boxes[i].intersects(boxes[q])) expected.push_back(static_cast<std::uint32_t>(i));
      }
      index.query(boxes[q], hits);
      ASSERT_EQ(sorted(hits), expected) << "query " << q;
    }
  };
  check();
  EXPECT_TRUE(boxes[600].intersects(boxes[601]));
  // One by one, and many at once on the pool (the wide ones span the tasks' bucket ranges).
  std::vector<std::pair<std::uint32_t, OfferBox>> batch;
  for (std::size_t i = 0; i < boxes.size(); i += 3) {
    if (i % 2 == 0) index.remove(static_cast<std::uint32_t>(i), boxes[i]);
    else batch.emplace_back(static_cast<std::uint32_t>(i), boxes[i]);
    present[i] = false;
  }
  index.remove(batch);
  index.remove(1, boxes[0]);  // listed under another box: the buckets that box spans keep theirs
  check();
  EXPECT_EQ(messageOf<std::logic_error>([] { OfferIndex(0.0, 10); }),
            "in OfferIndex: bucket width or count not positive");
}

/// An input cluster whose mobility interval lies around its apex mobility.
class MobileCluster : public test::FixedCluster {
public:
  using FixedCluster::FixedCluster;
  ClosedInterval<float> getIntervalMob(bool) const override {
    return {*apex2d.mobility - 0.02f, *apex2d.mobility + 0.02f};
  }
};

/// Thirty input clusters 0.4 apart in m/z, at five retention times (and mobilities), a few of
/// them enforced, and many candidates on runs of neighbouring clusters that overlap one another
/// in every way: stronger and weaker rivals, several losers at once, rivals in the same block.
struct Fixture {
  explicit Fixture(bool mobility) {
    for (int i = 0; i < 30; ++i) {
      double const mz = 1000.0 + 0.4 * i;
      Point2D const apex{10.0f + static_cast<float>(i % 5), mobility ? std::optional<float>(0.9f + 0.03f * static_cast<float>(i % 4)) : std::nullopt};
      input->add(std::make_unique<MobileCluster>(mz, 100.0f, apex, Point2D2{mz, 100.0f}));
      if (i % 7 == 3) input->cluster(static_cast<std::uint64_t>(i)).enforce = true;
    }
    std::mt19937 random(11);
    std::uniform_int_distribution<int> start(0, 26);
    std::uniform_int_distribution<int> length(2, 4);
    std::uniform_int_distribution<int> intensity(1, 10);
    for (std::uint64_t id = 0; id < 400; ++id) {
      std::vector<std::uint64_t> ids;
      std::vector<float> intensities;
      int const first = start(random);
      int const count = std::min(length(random), 30 - first);
      for (int k = 0; k < count; ++k) {
        ids.push_back(static_cast<std::uint64_t>(first + k));
        intensities.push_back(50.0f * static_cast<float>(intensity(random)));
      }
      candidates.push_back(make(ids, intensities, 1 + static_cast<std::int32_t>(id % 2), id));
      boxes.push_back(treeBoxOf(*input, *candidates.back()));
    }
  }

  std::shared_ptr<IsotopeCluster> make(std::vector<std::uint64_t> const& ids, std::vector<float> const& intensities,
                                       std::int32_t charge, std::uint64_t id) {
    std::vector<std::optional<ComponentData>> components;
    std::vector<double> mzs;
    for (std::size_t i = 0; i < ids.size(); ++i) {
      ComponentData c(static_cast<std::int32_t>(i), input->cluster(ids[i]).centroid, intensities[i], ids[i]);
      c.correlatesFlag = true;
      components.emplace_back(c);
      mzs.push_back(input->cluster(ids[i]).centroid);
    }
    Match match(0, 0, std::vector<float>(ids.size(), 1.0f), mzs, components, 100.0f, false, params);
    Point2D const apex = input->cluster(ids.front()).apex2d;
    return std::make_shared<IsotopeCluster>(input, *params, Point4D{apex.rt, mzs.front(), 100.0f, apex.mobility}, false,
                                            std::move(match), charge, id, ids.front(), std::nullopt);
  }

  std::shared_ptr<test::FixedInput> input = std::make_shared<test::FixedInput>();
  std::shared_ptr<DeisotopingParameters> params = std::make_shared<DeisotopingParameters>();
  std::vector<std::shared_ptr<IsotopeCluster>> candidates;
  std::vector<Box3D> boxes;
};

/// The tree's entries in its own order, as ids.
std::vector<std::uint64_t> idsOf(IsotpClusterTreeBase const& tree) {
  std::vector<std::uint64_t> ids;
  for (IsotpClusterTreeValue const& v : tree.getAll()) ids.push_back(v.m_cluster->m_id);
  return ids;
}

template <class C>
void expectSameTreeAsOneByOne(bool mobility) {
  Fixture f(mobility);
  IsotpClusterTree<C> oneByOne;
  std::ostringstream trace;
  for (std::size_t i = 0; i < f.candidates.size(); ++i) {
    updateIsotopeClusters(f.input, oneByOne, f.candidates[i], f.boxes[i], *f.params, trace);
  }
  std::vector<std::uint64_t> const expected = idsOf(oneByOne);
  ASSERT_GT(expected.size(), 5u);
  ASSERT_LT(expected.size(), f.candidates.size() / 4);  // many candidates lost or were displaced

  tbb::global_control const threads(tbb::global_control::max_allowed_parallelism, 4);
  for (std::size_t const block : {std::size_t{1}, std::size_t{7}, std::size_t{64}, f.candidates.size()}) {
    IsotpClusterTree<C> tree;
    {
      OrderedOffer offer(f.input, tree, mobility, *f.params);
      for (std::size_t from = 0; from < f.candidates.size(); from += block) {
        std::size_t const to = std::min(f.candidates.size(), from + block);
        for (std::size_t i = from; i < to; ++i) offer.add(f.candidates[i], f.boxes[i]);
        offer.compare();
        for (std::size_t i = from; i < to; ++i) offer.decideNext();
        offer.finish();
      }
      offer.wait();
    }
    EXPECT_EQ(idsOf(tree), expected) << "blocks of " << block;
  }
}

TEST(OrderedOffer, BlocksOfAnySizeLeaveTheLcmsTreeAsTheOneByOneOfferDoes) {
  expectSameTreeAsOneByOne<Cluster3D>(false);
}

TEST(OrderedOffer, BlocksOfAnySizeLeaveTheMobilityTreeAsTheOneByOneOfferDoes) {
  expectSameTreeAsOneByOne<Cluster4D>(true);
}

TEST(OrderedOffer, UndecidedCandidatesStayOutDecidedOnesReachTheTreeAndAMobilityCandidateNeedsItsMobility) {
  Fixture f(true);
  IsotpClusterTree<Cluster4D> tree;
  {
    OrderedOffer offer(f.input, tree, true, *f.params);
    offer.add(f.candidates[0], f.boxes[0]);
    offer.add(f.candidates[1], f.boxes[1]);
    offer.compare();
    offer.decideNext();
    offer.finish();  // the second one is never decided
    offer.wait();
    EXPECT_EQ(idsOf(tree), (std::vector<std::uint64_t>{0}));
    EXPECT_EQ(messageOf<std::logic_error>([&] { offer.decideNext(); }),
              "in OrderedOffer::decideNext: no candidate left in the block");

    Box3D flat = f.boxes[2];
    flat.mobility.reset();
    offer.add(f.candidates[2], flat);
    offer.add(f.candidates[3], f.boxes[3]);
    offer.compare();
    EXPECT_EQ(messageOf<std::logic_error>([&] { offer.decideNext(); }), "in Box3D::box3d(): mobility not set");
    offer.decideNext();  // the next one is still decided, and left there by the failure
  }
  // What was decided before the offer went reaches the tree, as in the one-by-one offer.
  IsotpClusterTree<Cluster4D> oneByOne;
  std::ostringstream trace;
  updateIsotopeClusters(f.input, oneByOne, f.candidates[0], f.boxes[0], *f.params, trace);
  updateIsotopeClusters(f.input, oneByOne, f.candidates[3], f.boxes[3], *f.params, trace);
  EXPECT_EQ(idsOf(tree), idsOf(oneByOne));
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2015
