// The default search on an ion whose monoisotopic line lies within the mass tolerance of an
// isotope of a stronger ion of another charge: the two make one cluster there, and the weaker
// ion must be read from its own isotopes with that line's share split between the two.
#include <cluster-deisotoping/deisotoping2015/deisotoping.hpp>
#include <cluster-deisotoping/deisotoping2015/isotope_cluster.hpp>
#include <cluster-deisotoping/isotp_cluster_tree.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>

#include "deisotoping2015_test_support.hpp"
#include "input_test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping::deisotoping2015 {
namespace {


/// The mobility of each ion's apex: the two ions lie about one mobility width apart.
constexpr float kMobility[] = {1.111f, 1.094f};

/// A fixed ion-mobility cluster of ion `ion` that correlates fully with the clusters of its own
/// ion and not at all with the others (a line two ions share elutes as the one that carries most
/// of it). Its point lies at (`mz`, `intensity`) from the first ion's mobility up and at (`lowMz`,
/// `lowIntensity`) below it, none where `lowIntensity` is 0: read at the second ion's position, a
/// line two ions share moves toward that ion's line, and the first ion's lines hold only their
/// flank.
class IonCluster : public test::FixedCluster {
public:
  IonCluster(double mz, float intensity, double lowMz, float lowIntensity, int ion)
      : FixedCluster(mz, intensity, Point2D{10.0f, kMobility[ion]}, Point2D2{mz, intensity}), lowMz(lowMz),
        lowIntensity(lowIntensity), ion(ion) {}
  double calcCorrelation(PeakCluster const& other, DeisotopingParameters const&) const override {
    auto const* same = dynamic_cast<IonCluster const*>(&other);
    return same != nullptr && same->ion == ion ? 1.0 : 0.0;
  }
  std::optional<Point2D2> pointAt(Point2D const& at) const {
    if (!(at.mobility && *at.mobility < kMobility[0] - 0.005f)) return Point2D2{centroid, apexIntensity};
    if (!(lowIntensity > 0.0f)) return std::nullopt;
    return Point2D2{lowMz, lowIntensity};
  }

private:
  double lowMz;
  float lowIntensity;
  int ion;
};

/// An input whose point query reads each cluster's point at the asked position.
class PositionInput : public test::FixedInput {
public:
  using FixedInput::getIntersecting;
  void add(std::unique_ptr<IonCluster> cluster) {
    m_clusters.push_back(cluster.get());
    FixedInput::add(std::move(cluster));
  }
  std::vector<std::pair<std::uint64_t, Point2D2>> getIntersecting(Point2D const& at, float,
                                                                  ClosedInterval<double> const& mz) const override {
    std::vector<std::pair<std::uint64_t, Point2D2>> hits;
    for (std::size_t id = 0; id < m_clusters.size(); ++id) {
      std::optional<Point2D2> const point = m_clusters[id]->pointAt(at);
      if (point && point->mz >= mz.lower && point->mz <= mz.upper) hits.emplace_back(id, *point);
    }
    return hits;
  }

private:
  std::vector<IonCluster const*> m_clusters;
};

struct Peak {
  double mz;
  float intensity;
  int ion;
  // The point below the first ion's mobility where it differs: its m/z (0: the same) and
  // intensity (negative: the same; 0: no point there).
  double lowMz = 0.0;
  float lowIntensity = -1.0f;
};

/// The features the default search writes for `peaks`.
std::vector<IsotpClusterTreeValue> search(std::vector<Peak> const& peaks) {
  auto input = std::make_shared<PositionInput>();
  std::vector<float> intensities;
  for (Peak const& p : peaks) {
    input->add(std::make_unique<IonCluster>(p.mz, p.intensity, p.lowMz > 0.0 ? p.lowMz : p.mz,
                                            p.lowIntensity < 0.0f ? p.intensity : p.lowIntensity, p.ion));
    intensities.push_back(p.intensity);
  }
  return test::searchDefault(input, intensities);
}

/// The written features of charge `z` whose monoisotopic m/z lies within 0.015 of `mono` (the
/// monoisotopic estimate of a reading whose first line two ions pull may come from its next
/// isotopes).
std::size_t count(std::vector<IsotpClusterTreeValue> const& all, std::int32_t z, double mono) {
  return static_cast<std::size_t>(std::count_if(all.begin(), all.end(), [&](IsotpClusterTreeValue const& v) {
    auto const& c = dynamic_cast<IsotopeCluster const&>(*v.m_cluster);
    return c.m_charge == z && std::abs(c.m_monoMz - mono) < 0.015;
  }));
}

struct Written {
  std::int32_t z;
  double mono;
  std::size_t count;
};

struct LineCase {
  char const* name;
  std::vector<Peak> peaks;
  std::vector<Written> features;
};

void PrintTo(LineCase const& c, std::ostream* os) { *os << c.name; }

class SharedLineSearch : public ::testing::TestWithParam<LineCase> {};

TEST_P(SharedLineSearch, ReadsEachIonOnItsOwnShare) {
  LineCase const& c = GetParam();
  std::vector<IsotpClusterTreeValue> const all = search(c.peaks);
  for (Written const& w : c.features) {
    EXPECT_EQ(count(all, w.z, w.mono), w.count) << "z " << w.z << " mono " << w.mono << ":" << test::describeFeatures(all);
  }
}

// Measured cluster intensities of a generated 4D run at resolving power 20,000: a charge-2 ion at
// m/z 965.746 and a charge-3 ion at 967.269 with about a quarter of its intensity, whose
// monoisotopic line lies 0.017 from the charge-2 ion's M+3 (one cluster, 1301.8, mostly the
// charge-2 ion's). From its M+1 up, the charge-3 reading starting at the shared line fits with
// an error of 0.35 (the line holds twice its share); without the charge-2 share taken by its
// smallest ratio, 0.204; split by a joint fit of both patterns, it reads well.
std::vector<Peak> const kChargeThreeOnChargeTwo = {
    {965.7463, 3457.68f, 0}, {966.2489, 3629.09f, 0}, {966.7494, 2224.37f, 0},
    {967.2575, 1301.78f, 0, 967.2650, 1291.9f},  // the shared line, read nearer 967.269 at the weaker ion
    {967.6022, 924.93f, 1},  {967.7540, 347.29f, 0},  {967.9371, 796.94f, 1},  {968.2699, 546.40f, 1},
    {968.6066, 223.33f, 1},  {968.9407, 74.19f, 1},   {969.2744, 9.68f, 1}};

// A strong charge-2 ion and a sliver of two one-frame clusters on its first two lines, at a lower
// mobility where the strong ion's lines hold only their flank (measured, resolving power
// 15,000-80,000). Read at charge 1, the strong ion's first line explains all of it at the
// sliver's position; the sliver's charge-2 reading through the strong ion's M+2 then starts on
// the sliver's own cluster, not on the line the two share, and is no ion.
std::vector<Peak> const kSliverBesideStrongIon = {
    {871.4793, 55412.0f, 0, 0.0, 86.2f}, {871.9815, 52660.0f, 0, 0.0, 0.0f}, {872.4838, 29544.0f, 0, 0.0, 48.2f},
    {872.9860, 12073.0f, 0, 0.0, 15.3f}, {873.4860, 4093.0f, 0, 0.0, 0.12f}, {873.9883, 1168.0f, 0, 0.0, 0.0f},
    {871.4793, 10.5f, 1},                {871.9816, 9.6f, 1}};

INSTANTIATE_TEST_SUITE_P(
    MeasuredLines, SharedLineSearch,
    ::testing::Values(LineCase{"ChargeThreeOnChargeTwosIsotope", kChargeThreeOnChargeTwo,
                               {{2, 965.7463, 1}, {3, 967.2689, 1}}},
                      LineCase{"SliverBesideStrongIon", kSliverBesideStrongIon, {{2, 871.4793, 1}}}),
    [](::testing::TestParamInfo<LineCase> const& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2015
