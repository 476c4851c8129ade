#pragma once

#include <featurescore/written_features.hpp>

#include <synthcommon/truth.hpp>

#include <array>
#include <cstddef>
#include <iterator>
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
bool hasMobility(const synthcommon::FeatureTruth& planted);

struct ScoreOptions {
  Tolerances tolerances;
  /// A planted feature is findable (counted in recall) when at least this many counts were drawn
  /// for it (the truth's ObservedIntensity).
  double minObservedIntensity = 100.0;
  /// The m/z error is also summarised over the matches whose planted feature has at least this
  /// signal-to-noise (the truth's SignalToNoise; truths without it have none).
  double signalToNoise = 20.0;
  /// Recall is also given over the findable features with at least this many planted isotope
  /// peaks (the fewest an isotope cluster of the finder's defaults holds), overall and at a
  /// planted signal-to-noise of 1 or more, and over those of them whose minIsotopes largest
  /// isotope peaks each draw minObservedIntensity counts or more (a cluster the finder can see for
  /// each of them).
  std::size_t minIsotopes = 3;
};

/// Matched (one-to-one) and findable planted features of a subset.
struct SubsetRecall {
  std::size_t findable = 0;
  std::size_t matched = 0;
  double recall() const { return findable == 0 ? 1.0 : static_cast<double>(matched) / static_cast<double>(findable); }
};

/// One written feature paired with one planted feature.
struct FeatureMatch {
  std::size_t truth = 0;    ///< index into the truth's features
  std::size_t written = 0;  ///< index into the written features
  double ppmError = 0.0;    ///< (written - planted) / planted x 1e6
  double rtError = 0.0;     ///< written - planted, seconds
  double mobilityError = 0.0;  ///< 0 for a planted feature without mobility
};

/// The planted signal-to-noise bands that recall is broken down by: below 1, 1 to 3, 3 to 10,
/// 10 and above (a band holds its lower bound).
inline constexpr double kSignalToNoiseBands[] = {1.0, 3.0, 10.0};
inline constexpr std::size_t kSignalToNoiseBandCount = std::size(kSignalToNoiseBands) + 1;

/// The band of a planted signal-to-noise (see kSignalToNoiseBands).
std::size_t signalToNoiseBand(double signalToNoise);

/// Recall and precision of one kind of planted feature.
struct KindRecall {
  std::string kind;
  std::size_t findable = 0;
  std::size_t matched = 0;  ///< findable features of the kind that were matched one-to-one
  std::size_t found = 0;    ///< findable features of the kind with some written feature within tolerance
  std::size_t written = 0;  ///< written features matched one-to-one to a planted feature of the kind
  /// Unmatched written features whose nearest planted feature within tolerance is of the kind
  /// (a second feature for one planted feature, or one between the two of a pair).
  std::size_t duplicates = 0;
  /// findable and matched (one-to-one) per planted signal-to-noise band (kSignalToNoiseBands).
  std::array<std::size_t, kSignalToNoiseBandCount> findableByBand{};
  std::array<std::size_t, kSignalToNoiseBandCount> matchedByBand{};
  /// One-to-one recall: matched / findable (1 when nothing is findable).
  double recall() const { return findable == 0 ? 1.0 : static_cast<double>(matched) / static_cast<double>(findable); }
  /// found / findable: recall when one written feature may stand for several planted ones.
  double anyRecall() const { return findable == 0 ? 1.0 : static_cast<double>(found) / static_cast<double>(findable); }
  /// written / (written + duplicates) (1 when both are 0).
  double precision() const {
    return written + duplicates == 0 ? 1.0 : static_cast<double>(written) / static_cast<double>(written + duplicates);
  }
};

/// The distribution of one error over a set of matches.
struct ErrorSummary {
  std::size_t count = 0;
  double medianAbs = 0.0;  ///< 0 without values
  double p90Abs = 0.0;     ///< 90th percentile of |error| (nearest rank)
  double p99Abs = 0.0;
  double maxAbs = 0.0;
  double mean = 0.0;       ///< signed
  double sd = 0.0;         ///< standard deviation of the signed error

  static ErrorSummary of(std::vector<double> const& errors);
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
  std::size_t foundFindable = 0;      ///< findable planted features with some written feature within tolerance
  SubsetRecall withIsotopes;          ///< findable features with ScoreOptions::minIsotopes isotopes or more
  SubsetRecall withIsotopesAboveNoise;  ///< those of them at a planted signal-to-noise of 1 or more
  SubsetRecall withVisibleIsotopes;     ///< those of them whose minIsotopes largest isotopes draw enough counts
  /// Unmatched written features within tolerance of no planted feature (calibrants left out).
  std::size_t unattributedWritten = 0;
  /// Matched planted features that are also the nearest planted feature of one or more unmatched
  /// written features: one ion written as two or more features (each further copy counts as a
  /// false feature in precision).
  std::size_t plantedMatchedTwice = 0;
  ErrorSummary ppm;                   ///< m/z error in ppm over all matches
  ErrorSummary ppmAboveSignalToNoise; ///< over the matches of planted features at or above ScoreOptions::signalToNoise
  ErrorSummary rt;                    ///< seconds
  ErrorSummary mobility;              ///< 1/K0, over the matches of planted features with mobility

  /// matched findable / findable (1 when nothing is findable).
  double recall() const;
  /// matched written / (written - calibrant written) (1 when that is 0).
  double precision() const;
};

/// True when `written` lies within the tolerances of `planted` (charge compared by magnitude; 1/K0
/// only when the planted feature has a mobility).
bool withinTolerance(const synthcommon::FeatureTruth& planted, const WrittenFeature& written, const Tolerances& t);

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
FeatureScore scoreFeatures(const synthcommon::Truth& truth, const std::vector<WrittenFeature>& written,
                           const ScoreOptions& options);

}  // namespace featurescore
