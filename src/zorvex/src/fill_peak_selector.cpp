/*
 * Picks which unassigned peaks of a deconvoluted spectrum are written as fill peaks, and holds the
 * small helpers for strategy names, component intensity and count clamping.
 * FillPeakSelector::select ranks the peaks in order_ and collects the chosen list positions in
 * selected_. Both members are reused, so the returned reference shows the latest call only.
 */
#include <zorvex/algos/fill_peak_selector.hpp>

#include <ms-deconvolution/ms_deconvolution_component_statistics.hpp>

#include <datastructures/tags.hpp>

#include <algorithm>
#include <cmath>

namespace qarn::zvx {

namespace tags = qarn::algorithm::tags;

namespace {

/// Fill peaks at or below this intensity are never taken by the topN rule.
constexpr double kTopNIntensityFloor = 10.0;
/// The threshold rule writes fill peaks whatever their intensity while fewer lines than this
/// have been counted.
constexpr std::size_t kMinimumLines = 15;

}  // namespace

// Matching is exact and case-sensitive; any other text turns filling off instead of raising an
// error.
FillStrategy fillStrategyFrom(std::string const& text) {
  if (text == "topN") return FillStrategy::topN;
  if (text == "threshold") return FillStrategy::threshold;
  return FillStrategy::none;
}

float componentIntensity(qarn::algorithm::MsDeconvolutionComponent const& component) {
  if (component.statistics) return component.statistics->sumIntensity;
  return qarn::algorithm::MsDeconvolutionComponentStatistics(component).sumIntensity;
}

std::size_t clampedCount(double count, std::size_t available) {
  // Written as a negation so that NaN also gives 0 and never reaches the cast.
  if (!(count >= 0.0)) return 0;
  double const whole = std::floor(count);
  // Comparing as double first keeps huge or infinite counts away from the integer conversion,
  // which would be undefined for them.
  return whole >= static_cast<double>(available) ? available : static_cast<std::size_t>(whole);
}

std::vector<std::size_t> const& FillPeakSelector::select(qarn::algorithm::MsDeconvolutionPeakList const& unassigned,
                                                         FillStrategy strategy, double value,
                                                         std::size_t countedEntries, double largestIntensity,
                                                         ThresholdComparison comparison) {
  selected_.clear();
  if (!(value > 0.0) || unassigned.empty() || strategy == FillStrategy::none) return selected_;
  order_.clear();
  std::size_t position = 0;
  for (auto const& peak : unassigned) order_.emplace_back(peak.get<tags::Intensity>(), position++);
  std::sort(order_.begin(), order_.end(), [](auto const& a, auto const& b) { return a.first > b.first; });

  if (strategy == FillStrategy::topN) {
    // Adding 0.5 before the floor rounds to the nearest count: 2.4 gives 2 and 2.5 gives 3.
    std::size_t const n = clampedCount(value + 0.5, order_.size());
    for (std::size_t i = 0; i < n; ++i)
      if (static_cast<double>(order_[i].first) > kTopNIntensityFloor) selected_.push_back(order_[i].second);
    return selected_;
  }
  double const threshold = value * largestIntensity;
  bool const exceeding = comparison == ThresholdComparison::exceeding;
  for (std::size_t i = 0; i < order_.size(); ++i) {
    double const intensity = static_cast<double>(order_[i].first);
    bool const above = exceeding ? intensity > threshold : intensity >= threshold;
    // Here i is the rank by intensity. With 12 counted entries, ranks 0 to 2 pass whatever their
    // intensity, since 12 + 2 is below 15; from rank 3 on only the threshold decides.
    if (above || countedEntries + i < kMinimumLines) selected_.push_back(order_[i].second);
  }
  return selected_;
}

}  // namespace qarn::zvx
