// The offers of the 2015 search decided ahead of the tree's changes: the tree and the clusters it
// gives up are those of the one-by-one offers.
#include <cluster-deisotoping/deisotoping2015/cluster_conflicts.hpp>
#include <cluster-deisotoping/deisotoping2015/isotope_cluster.hpp>
#include <cluster-deisotoping/deisotoping2015/offers_ahead.hpp>
#include <cluster-deisotoping/isotp_cluster_tree.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>

#include "deisotoping2015_test_support.hpp"

#include <oneapi/tbb/task_arena.h>

#include <gtest/gtest.h>

#include <sstream>
#include <utility>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping::deisotoping2015 {
namespace {

/// Twenty input clusters at m/z 1000 + i, apex retention time 10 + i; candidates of three
/// neighbouring members, so that candidates sharing two members conflict.
struct Fixture {
  Fixture() {
    for (int i = 0; i < 20; ++i) {
      auto const mz = 1000.0 + i;
      input->add(std::make_unique<test::FixedCluster>(mz, 100.0f, Point2D{10.0f + static_cast<float>(i), std::nullopt},
                                                      Point2D2{mz, 100.0f}));
    }
  }

  std::shared_ptr<IsotopeCluster> make(std::uint64_t first, float intensity, std::uint64_t id) {
    std::vector<std::optional<ComponentData>> components;
    for (std::uint64_t i = 0; i < 3; ++i) {
      float const level = intensity * (i == 1 ? 1.0f : 0.6f + 0.1f * static_cast<float>(id % 3));
      ComponentData c(static_cast<std::int32_t>(i), 1000.0 + static_cast<double>(first + i), level, first + i);
      c.correlatesFlag = true;
      components.emplace_back(c);
    }
    Match match(0, 0, std::vector<float>{0.7f, 1.0f, 0.7f}, std::vector<double>{1000.0, 1001.0, 1002.0}, components,
                100.0f, false, params);
    return std::make_shared<IsotopeCluster>(input, *params, Point4D{10.0f, 1000.0, intensity, std::nullopt}, false,
                                            std::move(match), 1, id, first, std::nullopt);
  }

  std::shared_ptr<test::FixedInput> input = std::make_shared<test::FixedInput>();
  std::shared_ptr<DeisotopingParameters> params = std::make_shared<DeisotopingParameters>();
};

struct SeedData {
  IsotopeClusterList candidates;
  std::vector<Box3D> boxes;
  RetiredClusters retired;
};

std::vector<std::uint64_t> idsOf(std::vector<IsotpClusterTreeValue> const& values) {
  std::vector<std::uint64_t> ids;
  for (IsotpClusterTreeValue const& v : values) ids.push_back(v.m_cluster->m_id);
  return ids;
}

std::vector<std::uint64_t> idsOf(RetiredClusters const& clusters) {
  std::vector<std::uint64_t> ids;
  for (auto const& c : clusters) ids.push_back(c->m_id);
  return ids;
}

TEST(OffersAhead, TreeAndGivenUpClustersMatchTheOneByOneOffersAcrossBlocks) {
  // Blocks of 1 to 4 seeds, each with up to three candidates: conflicts inside a seed, inside a
  // block, with the block before and with blocks further back; the lookups of a block and the
  // changes beside the offers on one thread and on several.
  for (auto const& [seedsPerBlock, threads] : {std::pair{1u, 4}, std::pair{3u, 1}, std::pair{3u, 4}, std::pair{4u, 8}}) {
    Fixture f;
    std::vector<SeedData> seeds(40);
    std::uint64_t id = 0;
    for (std::size_t s = 0; s < seeds.size(); ++s) {
      for (std::size_t c = 0; c < 1 + (s * 7) % 3; ++c) {
        std::uint64_t const first = (s * 5 + c * 3) % 17;
        float const intensity = 50.0f + static_cast<float>((s * 37 + c * 11) % 97);
        seeds[s].candidates.push_back(f.make(first, intensity, id++));
        seeds[s].boxes.push_back(treeBoxOf(*f.input, *seeds[s].candidates.back()));
      }
    }
    std::vector<SeedData> ahead = seeds;
    for (SeedData& seed : ahead) seed.retired.clear();

    IsotpClusterTree<Cluster3D> oneByOne;
    std::ostringstream trace;
    for (SeedData& seed : seeds)
      for (std::size_t c = 0; c < seed.candidates.size(); ++c)
        updateIsotopeClusters(f.input, oneByOne, seed.candidates[c], seed.boxes[c], *f.params, trace, &seed.retired);

    IsotpClusterTree<Cluster3D> tree;
    tbb::task_arena(threads).execute([&] {
      OffersAhead offers(f.input, tree, *f.params);
      for (std::size_t b = 0; b < ahead.size(); b += seedsPerBlock) {
        std::size_t const end = std::min(ahead.size(), b + seedsPerBlock);
        std::vector<OffersAhead::Seed> block;
        for (std::size_t s = b; s < end; ++s)
          block.push_back({&ahead[s].candidates, &ahead[s].boxes, &ahead[s].retired});
        offers.begin(std::move(block));
        for (std::size_t s = b; s < end; ++s) offers.decide(s - b);
      }
      offers.finish();
    });
    // The same entries in the same traversal order: the index was built by the same changes.
    EXPECT_EQ(idsOf(tree.getAll()), idsOf(oneByOne.getAll())) << seedsPerBlock << " seeds per block, " << threads
                                                              << " threads";
    std::size_t givenUp = 0;
    for (std::size_t s = 0; s < seeds.size(); ++s) {
      EXPECT_EQ(idsOf(ahead[s].retired), idsOf(seeds[s].retired)) << "seed " << s;
      givenUp += seeds[s].retired.size();
    }
    EXPECT_GT(givenUp, 1u);  // the offers did take clusters out
    EXPECT_GT(oneByOne.size(), 1u);
    EXPECT_TRUE(trace.str().empty());
  }
}

TEST(OffersAhead, SeedsWithoutCandidatesOfferNothingAndBoxesMustMatch) {
  Fixture f;
  IsotpClusterTree<Cluster3D> tree;
  SeedData seed;
  seed.candidates.push_back(f.make(2, 100.0f, 0));
  OffersAhead offers(f.input, tree, *f.params);
  // A candidate without its box is refused before anything is looked up.
  EXPECT_THROW(offers.begin({{&seed.candidates, &seed.boxes, &seed.retired}}), std::logic_error);
  seed.boxes.push_back(treeBoxOf(*f.input, *seed.candidates.front()));
  offers.begin({OffersAhead::Seed{}, {&seed.candidates, &seed.boxes, &seed.retired}});
  offers.decide(0);
  offers.decide(1);
  offers.finish();
  EXPECT_EQ(idsOf(tree.getAll()), (std::vector<std::uint64_t>{0}));
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2015
