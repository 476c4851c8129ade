#pragma once

#include <synthcommon/random.hpp>
#include <synthcommon/truth.hpp>

#include <cstdint>
#include <vector>

namespace synthcommon {

/// Where a generator's fragments may lie and how many to draw.
struct FragmentLimits {
  std::uint32_t count = 0;   ///< fragments drawn per precursor
  double lowestMass = 0.0;   ///< the lightest fragment mass (Da) of any precursor
  int polaritySign = 1;      ///< +1 or -1
  double mzLow = 0.0;        ///< the acquired m/z range every fragment envelope must fit
  double mzHigh = 0.0;
};

/// The fragments drawn for one precursor, in drawing order, with their relative weights.
struct FragmentDrafts {
  std::vector<FragmentTruth> fragments;  ///< without id and intensity
  std::vector<double> weights;

  /// The sum of the weights, added in order.
  double weightSum() const;
};

/// Draws `limits.count` fragments of `precursor`: a neutral mass uniform in
/// [max(lowestMass, 0.12 M), M - 40] of the precursor mass M (none when that is empty), charge 2
/// for 30 % of those above 700 Da of a multiply charged precursor and 1 otherwise, a log-uniform
/// weight in [0.05, 1] and the averagine envelope. A fragment whose envelope leaves the m/z range
/// is dropped after its draws, so the draws of the others stay the same.
FragmentDrafts draftFragments(Rng& rng, const FeatureTruth& precursor, std::uint32_t precursorId,
                              const FragmentLimits& limits);

}  // namespace synthcommon
