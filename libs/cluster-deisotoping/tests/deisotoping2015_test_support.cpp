/*
 * Builds inputs from fixed clusters, runs the 2015 search on them and turns the features it writes
 * into text for failure messages. Clusters enter through `add`, which gives each its index, and
 * the point query hands the same indices back while it records the intervals asked for. The
 * predictor computes its windows by arithmetic from the seed.
 */
#include "deisotoping2015_test_support.hpp"

#include <cluster-deisotoping/deisotoping2015/deisotoping.hpp>
#include <cluster-deisotoping/deisotoping2015/isotope_cluster.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>

#include "input_test_support.hpp"

#include <cmath>
#include <numeric>
#include <sstream>

namespace qarn::algorithm::cluster_deisotoping::test {

std::uint64_t FixedInput::add(std::unique_ptr<FixedCluster> cluster) {
  // Both lists grow together, so one index serves the plain pointers in `clusters` and their
  // owners in `m_owned`.
  clusters.push_back(cluster.get());
  m_owned.push_back(std::move(cluster));
  return m_owned.size() - 1;
}

std::shared_ptr<FixedInput> oneChargeOneFeature() {
  auto input = std::make_shared<FixedInput>();
  input->addPeak(1001.0025, 550.0f);
  input->addPeak(1000.0, 1000.0f);
  input->addPeak(1002.005, 180.0f);
  // Cluster indices from the highest peak down: 1000, 550, 180.
  input->intensityOrder = {1, 0, 2};
  input->maxApexIntensity = 1000.0f;
  return input;
}

std::vector<IsotpClusterTreeValue> searchDefault(std::shared_ptr<FixedInput> const& input,
                                                 std::vector<float> const& intensities) {
  std::vector<std::uint64_t> order(intensities.size());
  std::iota(order.begin(), order.end(), std::uint64_t{0});
  // Intensities {5, 9, 9} give the order 1, 2, 0.
  std::stable_sort(order.begin(), order.end(), [&](auto a, auto b) { return intensities[a] > intensities[b]; });
  input->intensityOrder = order;
  input->maxApexIntensity = intensities.empty() ? 0.0f : *std::max_element(intensities.begin(), intensities.end());

  DeisotopingParameters params;
  params.chargeRange = boost::icl::discrete_interval<int>::closed(1, 4);
  params.massTolerance = 0.007;
  IsotpClusterTree<Cluster3D> tree;
  RecordingLogger log(qarn::logging::Level::WARN);
  deisotoping2015::deisotoping(input, tree, params, nullptr, log.logger);
  return tree.getAll();
}

std::string describeFeatures(std::vector<IsotpClusterTreeValue> const& all) {
  std::ostringstream out;
  for (IsotpClusterTreeValue const& v : all) {
    // A reference cast throws std::bad_cast if the tree holds another cluster type.
    auto const& c = dynamic_cast<deisotoping2015::IsotopeCluster const&>(*v.m_cluster);
    out << " z " << c.m_charge << " mono " << c.m_monoMz << ";";
  }
  return out.str();
}

std::uint64_t FixedInput::addPeak(double mz, float intensity) {
  return add(std::make_unique<FixedCluster>(mz, intensity, Point2D{10.0f, std::nullopt}, Point2D2{mz, intensity}));
}

std::vector<std::pair<std::uint64_t, Point2D2>> FixedInput::getIntersecting(Point2D const&, float,
                                                                            ClosedInterval<double> const& mz) const {
  {
    // The lock covers only the record; `m_owned` is read without it, so add no clusters while a
    // search runs.
    std::lock_guard<std::mutex> const lock(m_queriesMutex);
    queries.push_back(mz);
  }
  std::vector<std::pair<std::uint64_t, Point2D2>> hits;
  for (std::size_t id = 0; id < m_owned.size(); ++id) {
    auto const& point = m_owned[id]->point;
    if (point && point->mz >= mz.lower && point->mz <= mz.upper) hits.emplace_back(id, *point);
  }
  return hits;
}

ClosedInterval<double> RecordingPredictor::predict(double mz, std::int32_t k) const {
  calls.emplace_back(mz, k);
  // With seed 500, spacing 1, `mz` 501.02 and k = 3, the distance 1.98 rounds to 2 steps and the
  // centre is 503.02.
  double const steps = std::round(std::fabs(k * m_spacing + m_seedMz - mz) / m_spacing);
  double const centre = k == 0 ? m_seedMz : mz + (k > 0 ? steps : -steps) * m_spacing;
  return {centre - m_halfWidth, centre + m_halfWidth};
}

}  // namespace qarn::algorithm::cluster_deisotoping::test
