#pragma once

#include <featurescore/written_features.hpp>

#include <tdfsynth/truth.hpp>

#include <cstddef>
#include <string>
#include <vector>

namespace featurescore {

/// How close a written feature must come to a planted one. RT and mobility tolerances scale with
/// the planted feature's own Gaussian widths.
struct Tolerances {
  double ppm = 5.0;             ///< |m/z - planted monoisotopic m/z| in ppm of the planted m/z
  double rtSigmas = 3.0;        ///< |RT - planted apex| in planted RT sigmas
  double mobilitySigmas = 2.0;  ///< |1/K0 - planted apex| in planted 1/K0 sigmas (features with mobility)
};

/// Whether a planted feature has a mobility to match: LC-MS truths (no mobility dimension) record
/// a 1/K0 sigma of 0, and their features are matched on m/z, RT and charge alone.
bool hasMobility(const tdfsynth::FeatureTruth& planted);

struct ScoreOptions {
  Tolerances tolerances;
  /// A planted feature is findable (counted in recall) when at least this many counts were drawn
  /// for it (the truth's ObservedIntensity).
  double minObservedIntensity = 100.0;
};

/// One written feature paired with one planted feature.
struct FeatureMatch {
  std::size_t truth = 0;    ///< index into the truth's features
  std::size_t written = 0;  ///< index into the written features
  double ppmError = 0.0;    ///< (written - planted) / planted x 1e6
  double rtError = 0.0;     ///< written - planted, seconds
  double mobilityError = 0.0;  ///< 0 for a planted feature without mobility
};

/// Recall of one kind of planted feature.
struct KindRecall {
  std::string kind;
  std::size_t findable = 0;
  std::size_t matched = 0;  ///< findable features of the kind that were matched
  double recall() const { return findable == 0 ? 1.0 : static_cast<double>(matched) / static_cast<double>(findable); }
};

struct FeatureScore {
  std::size_t planted = 0;
  std::size_t findable = 0;
  std::size_t matchedFindable = 0;  ///< findable planted features with a match
  std::size_t written = 0;
  std::size_t matchedWritten = 0;   ///< written features matched to any planted feature
  /// Unmatched written features that are a calibrant ion of the calibration segment (charge 1,
  /// m/z within tolerance of its true or stored m/z, RT inside the segment): left out of precision.
  std::size_t calibrantWritten = 0;
  std::vector<FeatureMatch> matches;  ///< ascending by planted index
  std::vector<KindRecall> kinds;      ///< regular, mobility-pair, interleaved, weak, dense, then others
  double medianAbsPpm = 0.0;          ///< over all matches; 0 without any
  double medianAbsRt = 0.0;
  double medianAbsMobility = 0.0;     ///< over the matches of planted features with mobility
  std::size_t mobilityMatches = 0;    ///< matches whose planted feature has a mobility

  /// matched findable / findable (1 when nothing is findable).
  double recall() const;
  /// matched written / (written - calibrant written) (1 when that is 0).
  double precision() const;
};

/// True when `written` lies within the tolerances of `planted` (charge compared by magnitude; 1/K0
/// only when the planted feature has a mobility).
bool withinTolerance(const tdfsynth::FeatureTruth& planted, const WrittenFeature& written, const Tolerances& t);

/// Pairs written and planted features one-to-one and scores them.
///
/// Candidate pairs are those within tolerance. They are taken greedily in ascending order of the
/// distance sqrt((dppm / ppm)^2 + (dRT / RT tolerance)^2 + (d1/K0 / 1/K0 tolerance)^2) (the last
/// term left out for planted features without mobility), ties by
/// planted then written index, each accepted while both sides are still free. So a written
/// feature matches at most one planted feature and the other way round; a second written feature
/// near an already matched planted feature stays unmatched and lowers precision. Greedy can miss
/// a match an optimal assignment would find when candidate pairs chain across several features;
/// with tolerances narrower than the spacing of planted features such chains are rare, and greedy
/// keeps the result easy to follow.
FeatureScore scoreFeatures(const tdfsynth::Truth& truth, const std::vector<WrittenFeature>& written,
                           const ScoreOptions& options);

}  // namespace featurescore
