#pragma once

#include <datastructures/tags.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace qarn::algorithm::timsclustering {

/// The mobility width of one scan as a function of mobility, measured from the frames of a run.
///
/// The clustering's mobility settings (`mobilityDistance`) count scans, while the peaks carry
/// 1/K0, whose step per scan changes along the ramp (by about three times over a usual range).
/// The frames list their non-empty scans in scan order; two neighbouring rows of a frame that are
/// neighbouring scans differ by one scan width, rows further apart by more. So the smallest
/// positive difference of neighbouring rows seen around a mobility is the width of one scan
/// there. The range of mobilities seen is cut into equal bins (at most `maxBins`, each at least
/// 16 of the smallest steps wide), each keeping the smallest difference of the pairs whose rows
/// lie in it or in neighbouring bins (a pair reaching farther is many scans apart and says
/// nothing); bins that saw no such pair take the value interpolated between their nearest
/// measured neighbours (the edge value beyond the last ones).
///
/// Without any measured pair (a default object, or frames of one scan each) the width is 1: the
/// settings are then taken in the peaks' own mobility unit.
class MobilityScanWidth {
public:
  static constexpr std::size_t maxBins = 64;

  bool known() const { return !width_.empty(); }

  /// Mobility width of one scan at `mobility` (1 when nothing was measured).
  // Inline: called per peak by the open-cluster table.
  double at(double mobility) const {
    if (width_.empty()) return 1.0;
    double const x = (mobility - low_) / binWidth_;
    return width_[binOf(x, width_.size())];
  }

  /// Measures the widths over every frame of a frame table (rows with Frame, a table of scans
  /// with Mobility). Mobilities that are not finite are left out.
  template <class FrameTable>
  static MobilityScanWidth measure(FrameTable const& frames) {
    MobilityScanWidth result;
    auto const& frameColumn = frames.template getColumn<tags::Frame>();
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (auto const& scans : frameColumn)
      for (auto const m : scans.template getColumn<tags::Mobility>()) {
        double const v = static_cast<double>(m);
        if (!std::isfinite(v)) continue;
        low = std::min(low, v);
        high = std::max(high, v);
      }
    if (!(high > low)) return result;
    constexpr double none = std::numeric_limits<double>::infinity();
    double smallest = none;
    forEachPair(frameColumn, [&](double, double, double d) { smallest = std::min(smallest, d); });
    if (smallest == none) return result;
    double const fit = std::floor((high - low) / (16 * smallest));
    std::size_t const bins = fit >= static_cast<double>(maxBins) ? maxBins : std::max<std::size_t>(1, static_cast<std::size_t>(fit));
    double const binWidth = (high - low) / static_cast<double>(bins);
    std::vector<double> width(bins, none);
    forEachPair(frameColumn, [&](double a, double b, double d) { keepPair(width, low, binWidth, a, b, d); });
    return fromBins(low, binWidth, std::move(width));
  }

private:
  /// Keeps d as the width of the bin of the middle of a and b when they lie in the same or in
  /// neighbouring bins of `width` (bins of binWidth from low) and d is smaller than it holds.
  static void keepPair(std::vector<double>& width, double low, double binWidth, double a, double b, double d);

  /// The widths measured per bin (infinite where a bin saw no pair): bins before the first and
  /// after the last measured one take its value, bins between two measured ones the value
  /// interpolated linearly between them. Nothing measured: a default object.
  static MobilityScanWidth fromBins(double low, double binWidth, std::vector<double> width);

  static std::size_t binOf(double x, std::size_t bins) {
    if (!(x > 0)) return 0;
    return x >= static_cast<double>(bins) ? bins - 1 : static_cast<std::size_t>(x);
  }

  /// Calls visit(a, b, |a - b|) for the mobilities of every two neighbouring rows of a frame
  /// that differ and are finite.
  template <class FrameColumn, class Visit>
  static void forEachPair(FrameColumn const& frameColumn, Visit visit) {
    for (auto const& scans : frameColumn) {
      auto const& mobility = scans.template getColumn<tags::Mobility>();
      for (std::size_t s = 1; s < mobility.size(); ++s) {
        double const a = static_cast<double>(mobility[s - 1]);
        double const b = static_cast<double>(mobility[s]);
        double const d = std::fabs(a - b);
        if (d > 0 && std::isfinite(d)) visit(a, b, d);
      }
    }
  }

  double low_ = 0.0;
  double binWidth_ = 1.0;
  std::vector<double> width_;
};

}  // namespace qarn::algorithm::timsclustering
