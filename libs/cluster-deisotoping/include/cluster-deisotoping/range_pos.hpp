#pragma once

#include <cstdint>
#include <span>

namespace qarn::algorithm::cluster_deisotoping {

/// The position of a value v in an ascending sequence of samples c (for example the retention
/// times of a trace), for reading aligned sequences (for example the intensities of the same
/// trace) at v, interpolated linearly between the two samples around it.
///
/// The samples are compared in double precision. v at a sample gives that sample; v strictly
/// between two samples interpolates; v below the first sample by less than the tolerance gives
/// the first sample, v above the last one by less than the tolerance the last one; everything
/// else, and every v over an empty sequence, is not valid.
struct RangePos {
  /// False when v lies outside the samples beyond the tolerance.
  bool valid = false;
  /// The sample at or just below v.
  std::uint64_t index = 0;
  /// True when v lies strictly between sample `index` and sample `index` + 1.
  bool interpolate = false;
  /// Where v lies between those two samples: 0 at sample `index`, 1 at the next.
  double fraction = 0.0;

  RangePos() = default;
  RangePos(std::span<float const> samples, double v, double tolerance);
  RangePos(std::span<double const> samples, double v, double tolerance);

  /// y at the position: y[index], or the linear interpolation towards y[index + 1]. A logic error
  /// "in RangePos::get: invalid index" when the position is not valid or not inside y.
  double get(std::span<float const> y) const;
  double get(std::span<double const> y) const;
  /// y[index]; a logic error "in RangePos::getLft: invalid index" when not valid or outside y.
  double getLft(std::span<float const> y) const;
  double getLft(std::span<double const> y) const;
  /// y[index + 1]; a logic error "in RangePos::getRgt: invalid index" when not valid or when
  /// index + 1 is outside y (also at the last sample of a valid position).
  double getRgt(std::span<float const> y) const;
  double getRgt(std::span<double const> y) const;
};

}  // namespace qarn::algorithm::cluster_deisotoping
