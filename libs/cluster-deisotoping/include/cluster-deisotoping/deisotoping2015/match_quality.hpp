#pragma once

#include <cstdint>
#include <ostream>

namespace qarn::algorithm::cluster_deisotoping {
struct DeisotopingParameters;
}

namespace qarn::algorithm::cluster_deisotoping::deisotoping2015 {

/// The summary by which competing matches of one seed, and later competing isotope clusters, are
/// ranked.
struct MatchQuality {
  /// The match passes the `good` criteria.
  bool good = false;
  /// The match's pattern has additional elements.
  bool additionalElements = false;
  /// Sum of the component intensities over the member positions.
  float intensitySum = 0.0f;
  /// Member positions whose component correlates with the seed.
  std::int32_t numCorrelating = 0;
  /// At least two positions are essential, so that `error` means something.
  bool errorValid = false;
  /// The pattern error (radians); meaningful only when `errorValid`.
  float error = 0.0f;
  /// Share of the pattern intensity on member positions.
  float patternCoverage = 0.0f;

  /// Better than `other`: the good one when exactly one is good; else the one without additional
  /// elements when exactly one has them; else the larger numeric quality when the two differ by
  /// more than 1e-7; else the strictly larger pattern coverage.
  bool betterThan(MatchQuality const& other, DeisotopingParameters const& parameters) const;

  /// The decision of `betterThan`, with both qualities side by side, the numeric qualities when
  /// the comparison gets that far and the deciding criterion written to `os`, each line indented
  /// by `indent` blanks.
  bool traceBetterThan(MatchQuality const& other, DeisotopingParameters const& parameters, std::ostream& os,
                       std::int32_t indent) const;

  /// The numeric qualities of `a` and `b`: `compareScaleI` x ln(max(0, intensitySum)), minus
  /// `error` x `corOverErrThreshold` when both errors are valid, plus the own share of the
  /// correlating members of both when there are any. A `compareScaleI` of 0 leaves the intensity
  /// out (rather than multiplying the logarithm of a zero sum into NaN).
  static void calcNumericQualities(MatchQuality const& a, MatchQuality const& b, DeisotopingParameters const& parameters,
                                   double& qa, double& qb);

  bool operator==(MatchQuality const&) const = default;
};

}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2015
