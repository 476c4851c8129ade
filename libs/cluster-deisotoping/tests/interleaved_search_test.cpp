// The default search on a charge-1 ion and a weaker charge-2 ion half an isotope step above it,
// every second charge-2 peak on a charge-1 peak. The charge-2 ion's own peaks, one m/z apart,
// also read as a charge-1 ion of half its mass; the search must write the pair, not that reading.
#include <cluster-deisotoping/deisotoping2015/deisotoping.hpp>
#include <cluster-deisotoping/deisotoping2015/isotope_cluster.hpp>
#include <cluster-deisotoping/isotp_cluster_tree.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>

#include "deisotoping2015_test_support.hpp"
#include "input_test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping::deisotoping2015 {
namespace {

using qarn::logging::Level;

/// A peak cluster that correlates with the clusters of its own ion only: a shared peak elutes
/// mostly as the ion that carries most of it.
class IonCluster : public test::FixedCluster {
public:
  IonCluster(double mz, float intensity, int ion)
      : FixedCluster(mz, intensity, Point2D{10.0f, std::nullopt}, Point2D2{mz, intensity}), ion(ion) {}

  double calcCorrelation(PeakCluster const& other, DeisotopingParameters const&) const override {
    auto const* o = dynamic_cast<IonCluster const*>(&other);
    return o != nullptr && o->ion == ion ? 1.0 : 0.0;
  }

  int ion;
};

struct Peak {
  double mz;
  float intensity;
  int ion;
};

std::string describe(std::vector<IsotpClusterTreeValue> const& all) {
  std::ostringstream out;
  for (IsotpClusterTreeValue const& v : all) {
    auto const& c = dynamic_cast<IsotopeCluster const&>(*v.m_cluster);
    out << " z " << c.m_charge << " mono " << c.m_monoMz << ";";
  }
  return out.str();
}

TEST(InterleavedSearch, TheWeakerChargeTwoIonIsWrittenAtItsChargeBesideTheChargeOneIon) {
  // Measured cluster intensities of such a pair in a generated 4D run: a charge-1 ion at m/z
  // 690.546 and a charge-2 ion at 691.045 with about half its intensity. 691.549 and 692.551 hold
  // both ions (ion 0 mostly); the charge-2 ion's own peaks 691.045, 692.051 and 693.054 fit a
  // charge-1 pattern too. The loose charge-2 reading of the seed 691.045 that the charge-1 ion is
  // matched without must start at the seed: one from 690.546 takes the charge-1 ion's first peak
  // for the charge-2 ion's and leaves the charge-1 ion too little there.
  std::vector<Peak> const peaks = {{690.5461, 693.8f, 0}, {691.0454, 385.3f, 1}, {691.5488, 554.7f, 0},
                                   {692.0512, 141.1f, 1}, {692.5513, 114.8f, 0}, {693.0545, 16.9f, 1}};
  auto input = std::make_shared<test::FixedInput>();
  for (Peak const& p : peaks) input->add(std::make_unique<IonCluster>(p.mz, p.intensity, p.ion));
  std::vector<std::uint64_t> order(peaks.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](auto a, auto b) { return peaks[a].intensity > peaks[b].intensity; });
  input->intensityOrder = order;
  input->maxApexIntensity = 693.8f;

  DeisotopingParameters params;
  params.chargeRange = boost::icl::discrete_interval<int>::closed(1, 4);
  params.massTolerance = 0.007;
  IsotpClusterTree<Cluster3D> tree;
  test::RecordingLogger log(Level::WARN);
  deisotoping(input, tree, params, nullptr, log.logger);

  std::vector<IsotpClusterTreeValue> const all = tree.getAll();
  auto const written = [&](std::int32_t z, double mono) {
    return std::any_of(all.begin(), all.end(), [&](IsotpClusterTreeValue const& v) {
      auto const& c = dynamic_cast<IsotopeCluster const&>(*v.m_cluster);
      return c.m_charge == z && std::abs(c.m_monoMz - mono) < 0.003;
    });
  };
  EXPECT_TRUE(written(2, 691.0454)) << describe(all);
  EXPECT_TRUE(written(1, 690.5461)) << describe(all);
  EXPECT_FALSE(written(1, 691.0454)) << describe(all);
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2015
