#include "deisotoping2015_test_support.hpp"

#include <cmath>

namespace qarn::algorithm::cluster_deisotoping::test {

std::uint64_t FixedInput::add(std::unique_ptr<FixedCluster> cluster) {
  clusters.push_back(cluster.get());
  m_owned.push_back(std::move(cluster));
  return m_owned.size() - 1;
}

std::shared_ptr<FixedInput> oneChargeOneFeature() {
  auto input = std::make_shared<FixedInput>();
  input->addPeak(1001.0025, 550.0f);
  input->addPeak(1000.0, 1000.0f);
  input->addPeak(1002.005, 180.0f);
  input->intensityOrder = {1, 0, 2};
  input->maxApexIntensity = 1000.0f;
  return input;
}

std::uint64_t FixedInput::addPeak(double mz, float intensity) {
  return add(std::make_unique<FixedCluster>(mz, intensity, Point2D{10.0f, std::nullopt}, Point2D2{mz, intensity}));
}

std::vector<std::pair<std::uint64_t, Point2D2>> FixedInput::getIntersecting(Point2D const&, float,
                                                                            ClosedInterval<double> const& mz) const {
  {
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
  double const steps = std::round(std::fabs(k * m_spacing + m_seedMz - mz) / m_spacing);
  double const centre = k == 0 ? m_seedMz : mz + (k > 0 ? steps : -steps) * m_spacing;
  return {centre - m_halfWidth, centre + m_halfWidth};
}

}  // namespace qarn::algorithm::cluster_deisotoping::test
