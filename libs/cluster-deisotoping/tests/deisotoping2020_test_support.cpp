/*
 * Builds clusters, inputs and pattern fits from hand-picked numbers, so that tests can work out
 * scores and overlaps themselves. Traces added to an input get ids, which the tests then place in
 * the positions of a fit.
 */
#include "deisotoping2020_test_support.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace qarn::algorithm::cluster_deisotoping::test {

std::optional<Point2D2> TraceCluster::getPointAt(Point2D const& at, float) const {
  ++pointLookups;
  for (auto const& [rt, intensity] : trace) {
    // There is no interpolation: a trace with points at 9, 10 and 11 has no answer at 9.5.
    if (std::abs(rt - at.rt) < 1e-4f) return Point2D2{centroid, intensity};
  }
  return std::nullopt;
}

ClosedInterval<float> TraceCluster::getIntervalRt(bool) const {
  // Starting at the apex gives an empty trace a valid interval of zero width.
  ClosedInterval<float> rt{apex2d.rt, apex2d.rt};
  for (auto const& point : trace) {
    rt.lower = std::min(rt.lower, point.first);
    rt.upper = std::max(rt.upper, point.first);
  }
  return rt;
}

std::uint64_t TraceInput::addTrace(double mz, float rt, float apexIntensity, std::vector<std::pair<float, float>> more,
                                   std::optional<float> mobility) {
  // The apex joins the trace, otherwise a query at its own time would find nothing.
  more.emplace_back(rt, apexIntensity);
  maxApexIntensity = std::max(maxApexIntensity, apexIntensity);
  std::uint64_t const id =
      add(std::make_unique<TraceCluster>(mz, apexIntensity, Point2D{rt, mobility}, std::move(more)));
  intensityOrder.push_back(id);
  return id;
}

deisotoping2020::PatternFit makeFit(std::vector<std::optional<std::pair<std::uint64_t, float>>> const& positions,
                                    std::vector<float> const& relative, std::int32_t seed, std::int32_t state,
                                    std::int32_t charge, bool additionalElements) {
  std::vector<std::optional<SimpleIsotope>> isotopes;
  IsotpPattern pattern;
  for (std::size_t i = 0; i < positions.size(); ++i) {
    if (positions[i]) {
      isotopes.emplace_back(SimpleIsotope(positions[i]->first, false, positions[i]->second));
    } else {
      // An empty entry keeps later isotopes aligned with their pattern masses.
      isotopes.emplace_back();
    }
    // Charge 2 gives 100, 100.5, 101; the charge must not be zero.
    pattern.masses.push_back(100.0 + static_cast<double>(i) / std::abs(charge));
  }
  pattern.intensities = relative;
  deisotoping2020::PatternFit fit(isotopes, pattern, additionalElements, 0, static_cast<std::int32_t>(positions.size()),
                                  seed);
  fit.acceptance = state;
  return fit;
}

}  // namespace qarn::algorithm::cluster_deisotoping::test
