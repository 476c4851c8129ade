#pragma once

#include <ms-deconvolution/ms_deconvolution_component.hpp>
#include <ms-deconvolution/ms_deconvolution_peak.hpp>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace qarn::zvx {

/// How the deconvoluted charge states of an MS/MS peak list are completed with peaks that the
/// deconvolution assigned to no charge state (the `fillStrategy` setting).
enum class FillStrategy {
  topN,       ///< "topN": the most intense ones, up to a count
  threshold,  ///< "threshold": a few whatever their intensity, then those above a fraction of the largest
  none,       ///< any other text: no fill peaks
};

/// Whether the threshold rule takes a peak whose intensity equals the threshold.
enum class ThresholdComparison {
  reaching,   ///< intensity >= threshold (the MGF writer and the MS/MS result-file sink)
  exceeding,  ///< intensity > threshold (the result-service MS/MS sink)
};

/// "topN" and "threshold" by name, everything else FillStrategy::none.
FillStrategy fillStrategyFrom(std::string const& text);

/// The summed intensity of a component's peaks: its statistics when present, else computed.
float componentIntensity(qarn::algorithm::MsDeconvolutionComponent const& component);

/// Chooses the fill peaks among the unassigned peaks of a peak list, the rule the MGF writer and
/// the MS/MS result-file sink share. Keeps its work space between calls, so a selector that is
/// reused allocates nothing once it has seen its largest list. Not for concurrent callers.
class FillPeakSelector {
public:
  /// The positions in `unassigned` of the peaks to add, in the order to add them. `unassigned`
  /// is sorted by intensity, highest first (peaks of equal intensity in no defined order), and
  /// nothing is chosen unless `value` > 0:
  /// - topN: of the first `value` + 0.5 (truncated) peaks, those with an intensity above 10.0;
  /// - threshold: the peak at sorted position i when its intensity reaches (or, with
  ///   `comparison` exceeding, exceeds) `value` times `largestIntensity` or when
  ///   `countedEntries` + i <= 14 (so that together with the counted deconvoluted entries at
  ///   least 15 lines are written where there are peaks for them).
  /// The result is valid until the next call.
  std::vector<std::size_t> const& select(qarn::algorithm::MsDeconvolutionPeakList const& unassigned,
                                         FillStrategy strategy, double value, std::size_t countedEntries,
                                         double largestIntensity,
                                         ThresholdComparison comparison = ThresholdComparison::reaching);

private:
  std::vector<std::pair<float, std::size_t>> order_;
  std::vector<std::size_t> selected_;
};

/// min(floor(`count`), `available`) for a non-negative count; 0 for a negative or NaN count.
std::size_t clampedCount(double count, std::size_t available);

}  // namespace qarn::zvx
