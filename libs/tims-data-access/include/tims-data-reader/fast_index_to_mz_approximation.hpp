#pragma once

#include <optional>

namespace qarn::io::tims {

/// Asks a frame store reader to hand out lookup-table approximations of the per-frame m/z
/// transformations (built once per polarity) in place of the exact ones.
struct FastIndexToMzApproximation {
  /// The largest absolute m/z error an approximation may have at the check masses; a frame whose
  /// approximation misses it keeps its exact transformation. Absent: every frame is approximated.
  /// Must be at least 0 (checked when the first approximation is built).
  std::optional<double> maxMzAbsErr;
};

}  // namespace qarn::io::tims
