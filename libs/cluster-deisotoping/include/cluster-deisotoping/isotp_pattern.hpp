#pragma once

#include <datastructures/closed_interval.hpp>

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {

struct PatternParameters;

/// Nominal distance (whole mass units) -> range of the exact mass distances observed between
/// peaks that far apart.
using SearchIntervalMap = std::unordered_map<std::int32_t, ClosedInterval<double>>;

/// An expected isotope pattern: peak masses (or m/z values after charge conversion), relative
/// intensities, and per peak the range of its mass offset from the most intense peak over a
/// family of similar patterns. A pattern without peaks is the empty pattern, which a source
/// returns when it has nothing to offer.
class IsotpPattern {
public:
  /// Relative intensities in mass order; unit Euclidean norm when built with normalisation.
  std::vector<float> intensities;
  /// Peak masses, parallel to `intensities`.
  std::vector<double> masses;
  /// Per peak: offset range from the most intense peak; empty until `initIntervals`.
  std::vector<ClosedInterval<float>> intervals;
  /// Index of the most intense peak, set by `initIntervals`.
  std::int32_t maxPeakIndex = 0;
  /// Origin of the pattern: the zero-based line of the isotope-pattern file, 0 for computed ones.
  std::uint64_t rowIndex = 0;

  /// The empty pattern.
  IsotpPattern() = default;

  /// A pattern of the given peaks; intensities are rounded to single precision and, with
  /// `normalise`, scaled to unit Euclidean norm. Fails with a logic error when the two ranges
  /// differ in length ("in IsotpPattern::ctor: range sizes don't match") and when the
  /// intensities cannot be normalised (all zero, or not finite).
  IsotpPattern(std::span<double const> masses, std::span<double const> intensities, bool normalise,
               std::uint64_t rowIndex);

  /// Makes this the empty pattern, keeping the buffers of its vectors.
  void clear();

  /// Sets `maxPeakIndex` (first of equal maxima) and replaces `intervals` by the pattern's own
  /// offsets [d, d] from that peak.
  void initIntervals();

  /// Widens `intervals` by the offsets of `other`'s peaks from `other`'s peak at this pattern's
  /// `maxPeakIndex`; nothing happens when `other` has no peak there.
  void updateIntervals(IsotpPattern const& other);

  /// Converts the pattern to the m/z scale of charge z: every mass and both bounds of every
  /// interval b become (b - z x electronMass) / |z|; nothing changes for z = 0. The interval
  /// bounds are offsets, yet they receive the electron term like the masses.
  void convertToCharge(std::int32_t charge);

  /// Gives every pattern its intervals over the similar patterns whose first mass lies within
  /// half of `mzRangesWindowSize` of its own. Patterns must be sorted ascending by their first
  /// mass; a pattern without peaks fails with a logic error.
  static void calcPatternIntervals(std::vector<IsotpPattern>& patterns, PatternParameters const& parameters);

  /// Widens `map` by the distance of every pair of peaks of one pattern, keyed by the distance
  /// rounded to the nearest whole number (halves away from zero). Distances that are not a
  /// number, or too large for a key, are skipped.
  static void updateSearchIntervals(std::vector<double> const& masses, SearchIntervalMap& map);

  bool operator==(IsotpPattern const&) const = default;
};

}  // namespace qarn::algorithm::cluster_deisotoping
