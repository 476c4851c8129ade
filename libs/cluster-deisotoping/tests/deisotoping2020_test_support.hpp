#pragma once

#include <cluster-deisotoping/deisotoping2020/isotope_cluster.hpp>
#include <cluster-deisotoping/deisotoping2020/pattern_fit.hpp>

#include "deisotoping2015_test_support.hpp"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// Hand-made inputs of the 2020 search's isotope clusters and tree insertion.
namespace qarn::algorithm::cluster_deisotoping::test {

/// A fixed cluster whose point query answers along a retention-time trace (exact times).
class TraceCluster : public FixedCluster {
public:
  TraceCluster(double centroid, float apexIntensity, Point2D apex, std::vector<std::pair<float, float>> trace)
      : FixedCluster(centroid, apexIntensity, apex, Point2D2{centroid, apexIntensity}), trace(std::move(trace)) {}
  std::optional<Point2D2> getPointAt(Point2D const& at, float) const override;
  ClosedInterval<float> getIntervalRt(bool) const override;
  std::vector<std::pair<float, float>> trace;
};

/// An input of trace clusters; `maxApexIntensity` is kept up to date.
class TraceInput : public FixedInput {
public:
  /// A cluster at `mz` with its apex (rt, intensity) and further trace points.
  std::uint64_t addTrace(double mz, float rt, float apexIntensity, std::vector<std::pair<float, float>> more = {},
                         std::optional<float> mobility = std::nullopt);
};

/// A fit over the given (id, intensity) positions (none: empty) with the relative pattern and
/// masses 100 + i / |z|, evaluated to `state`.
deisotoping2020::PatternFit makeFit(std::vector<std::optional<std::pair<std::uint64_t, float>>> const& positions,
                                    std::vector<float> const& relative, std::int32_t seed,
                                    std::int32_t state = deisotoping2020::PatternFit::Accepted, std::int32_t charge = 1,
                                    bool additionalElements = false);

}  // namespace qarn::algorithm::cluster_deisotoping::test
