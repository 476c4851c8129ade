// The default search on a charge-z ion and a charge-2z ion half an isotope step above it, every
// second charge-2z peak on a charge-z peak, the two of unequal strength: the search must write
// both ions at their charges, not a reading that mixes them.
#include <cluster-deisotoping/deisotoping2015/deisotoping.hpp>
#include <cluster-deisotoping/deisotoping2015/isotope_cluster.hpp>
#include <cluster-deisotoping/isotp_cluster_tree.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>

#include "deisotoping2015_test_support.hpp"
#include "input_test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping::deisotoping2015 {
namespace {


struct Peak {
  double mz;
  float intensity;
  int ion;
};

/// The features the default search writes for `peaks`.
std::vector<IsotpClusterTreeValue> search(std::vector<Peak> const& peaks) {
  auto input = std::make_shared<test::FixedInput>();
  std::vector<float> intensities;
  for (Peak const& p : peaks) {
    input->add(std::make_unique<test::GroupCluster>(p.mz, p.intensity, p.ion));
    intensities.push_back(p.intensity);
  }
  return test::searchDefault(input, intensities);
}

bool written(std::vector<IsotpClusterTreeValue> const& all, std::int32_t z, double mono) {
  return std::any_of(all.begin(), all.end(), [&](IsotpClusterTreeValue const& v) {
    auto const& c = dynamic_cast<IsotopeCluster const&>(*v.m_cluster);
    return c.m_charge == z && std::abs(c.m_monoMz - mono) < 0.003;
  });
}

struct Written {
  std::int32_t z;
  double mono;
  bool expected;
};

struct PairCase {
  char const* name;
  std::vector<Peak> peaks;
  std::vector<Written> features;
};

void PrintTo(PairCase const& c, std::ostream* os) { *os << c.name; }

class InterleavedSearch : public ::testing::TestWithParam<PairCase> {};

TEST_P(InterleavedSearch, WritesBothIonsAtTheirCharges) {
  PairCase const& c = GetParam();
  std::vector<IsotpClusterTreeValue> const all = search(c.peaks);
  for (Written const& w : c.features) {
    EXPECT_EQ(written(all, w.z, w.mono), w.expected) << "z " << w.z << " mono " << w.mono << ":" << test::describeFeatures(all);
  }
}

// Measured cluster intensities of such pairs in generated 4D runs (a shared peak counts as the
// ion that carries most of it).
INSTANTIATE_TEST_SUITE_P(
    MeasuredPairs, InterleavedSearch,
    ::testing::Values(
        // A charge-1 ion at m/z 690.546 and a charge-2 ion at 691.045 with about half its
        // intensity. 691.549 and 692.551 hold both ions (ion 0 mostly); the charge-2 ion's own
        // peaks 691.045, 692.051 and 693.054 fit a charge-1 pattern too. The loose charge-2
        // reading of the seed 691.045 that the charge-1 ion is matched without must start at the
        // seed: one from 690.546 takes the charge-1 ion's first peak for the charge-2 ion's and
        // leaves the charge-1 ion too little there.
        PairCase{"WeakerChargeTwoBesideChargeOne",
                 {{690.5461, 693.8f, 0},
                  {691.0454, 385.3f, 1},
                  {691.5488, 554.7f, 0},
                  {692.0512, 141.1f, 1},
                  {692.5513, 114.8f, 0},
                  {693.0545, 16.9f, 1}},
                 {{2, 691.0454, true}, {1, 690.5461, true}, {1, 691.0454, false}}},
        // A charge-2 ion at m/z 579.117 and a charge-4 ion at 579.365 of about five times its
        // intensity; 579.617, 580.118 and 580.621 hold both (the charge-4 ion mostly). Without
        // the charge-4 ion's share scaled by its smallest ratio, the charge-2 reading keeps
        // 1463 of the 4964 at 579.617 but only 365 of 1641 at 580.118 and fails on its pattern
        // error (0.22); split by a joint fit of both patterns it reads well.
        PairCase{"WeakChargeTwoBesideStrongChargeFour",
                 {{579.1166, 1467.75f, 0},
                  {579.3654, 2790.57f, 1},
                  {579.6175, 4964.1f, 1},
                  {579.8696, 2657.68f, 1},
                  {580.1184, 1640.66f, 1},
                  {580.3705, 607.144f, 1},
                  {580.6209, 262.827f, 1}},
                 {{2, 579.1166, true}, {4, 579.3654, true}, {4, 579.1166, false}}},
        // A charge-1 ion at m/z 325.192 and a charge-2 ion at 325.693 of about four times its
        // intensity; 326.195 holds both. Taken out by its smallest ratio, the charge-2 share
        // empties 327.198, the charge-1 ion's third peak that the charge-2 reading takes as a
        // tail, and leaves two positions: only the joint split keeps three.
        PairCase{"WeakChargeOneBesideStrongChargeTwo",
                 {{325.1917, 1991.63f, 0},
                  {325.6930, 5274.9f, 1},
                  {326.1948, 2034.23f, 1},
                  {326.6972, 433.376f, 1},
                  {327.1984, 47.7998f, 0}},
                 {{1, 325.1917, true}, {2, 325.6930, true}, {2, 325.1917, false}}}),
    [](::testing::TestParamInfo<PairCase> const& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2015
