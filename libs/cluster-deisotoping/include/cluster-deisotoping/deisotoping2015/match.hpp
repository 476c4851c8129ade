#pragma once

#include <cluster-deisotoping/deisotoping2015/component_data.hpp>
#include <cluster-deisotoping/deisotoping2015/match_quality.hpp>
#include <cluster-deisotoping/geometry.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace qarn::logging {
class Logger;
}
namespace qarn::algorithm::cluster_deisotoping {
class InputDataBase;
struct DeisotopingParameters;
}  // namespace qarn::algorithm::cluster_deisotoping

namespace qarn::algorithm::cluster_deisotoping::deisotoping2015 {

/// One placement of a predicted isotope pattern on a seed's component grid, judged: which pattern
/// positions must be present (essential), which enter the pattern error, which must correlate
/// with the seed, the scale that maps the data onto the pattern, the pattern error (an angle),
/// which positions belong to the feature (members), and the acceptance tests `good` and
/// `enforcedGood`.
///
/// Positions are pattern indices 0 to n - 1 (0 the lightest peak). The essential, error and
/// correlation markers are fixed at construction; everything else is computed on first use and
/// kept (a match never changes its inputs, so nothing becomes stale). A match belongs to the
/// processing of one seed and is not shared between threads.
class Match {
public:
  /// `patternStart`: the grid index of pattern index 0; `seedGridIndex`: the seed's grid index;
  /// one pattern intensity, pattern m/z and (optional) component per position; R the reference
  /// intensity (the input's median apex intensity). Logic errors: "in Match::ctor: empty
  /// pattern", "in Match::ctor: vector sizes don't match: pattern: n, mzs: m, comps: c", "in
  /// Match::ctor: bad seed pos.".
  Match(std::int32_t patternStart, std::int32_t seedGridIndex, std::vector<float> pattern,
        std::vector<double> patternMz, std::vector<std::optional<ComponentData>> components,
        float referenceIntensity, bool additionalElements,
        std::shared_ptr<DeisotopingParameters const> parameters);

  /// This match made anew, as the constructor makes it of copies of the given ranges, in the
  /// buffers this match has: a search that judges many placements reuses one match for them.
  /// The same logic errors as the constructor's.
  void assign(std::int32_t patternStart, std::int32_t seedGridIndex, std::span<float const> pattern,
              std::span<double const> patternMz, std::span<std::optional<ComponentData> const> components,
              float referenceIntensity, bool additionalElements,
              std::shared_ptr<DeisotopingParameters const> const& parameters);
  /// `assign`, cut short where the seed's position is not essential: then false, and of the
  /// markers only `essential` is made (such a match is only to be assigned again); otherwise true
  /// and the match as `assign` makes it.
  bool assignIfSeedEssential(std::int32_t patternStart, std::int32_t seedGridIndex, std::span<float const> pattern,
                             std::span<double const> patternMz,
                             std::span<std::optional<ComponentData> const> components, float referenceIntensity,
                             bool additionalElements, std::shared_ptr<DeisotopingParameters const> const& parameters);

  /// The essential bit of the seed's position.
  bool isSeedEssential() const;
  /// Fills `error` and `scaleIntensities` from the error positions: scale = Σdp / Σdd (NaN for
  /// Σdd <= 1e-6), error = arccos(Σdp / √(Σpp Σdd)) (+infinity for Σpp Σdd <= 1e-6).
  void calcErrorAndScale();
  /// Fills the essential counts: all, with a component, with a correlating component.
  void calcNumbers();
  /// With a criterion other than "CorEssentialFraction": every must-correlate position has a
  /// correlating component. With it: at least `minCorrelatedFraction` of the essential positions
  /// correlate.
  bool correlationsOk();
  /// (first essential position, last essential position + 1); (0, 0) without essential position.
  std::pair<std::int32_t, std::int32_t> getEssentialRange() const;
  /// Over [from, to): a position with a component of intensity > 0 is a member when essential or
  /// when it fits the scaled pattern.
  void markCentralMembers(std::int32_t from, std::int32_t to);
  /// From `from` towards `to` (excluded): fitting positions are members; a miss is a gap, and the
  /// walk ends at a second gap in a row or when the gaps exceed the allowed ones
  /// (`smallMoleculesAllowedGaps` for small molecules, else none).
  void markTailingMembers(std::int32_t from, std::int32_t to);
  /// The members: tails below and above the essential range, the central walk over it, and the
  /// most intense pattern position always.
  void calcMembership();
  /// Whether pattern position 0 is a member.
  bool monoisotopicExists();
  /// Share of the pattern intensity on member positions.
  double getPatternCoverage();
  /// The components of the member positions, in position order.
  void calcMemberComponents();
  /// The cluster index of the component at position `i`; a logic error "in Match::getId: no
  /// component at this index" without one.
  std::uint64_t getId(std::int32_t i) const;

  bool good();
  bool enforcedGood();
  /// "{" + the reason of every failing `good` criterion + "}".
  std::string notGoodReasons();
  /// "{" + the reason of every failing `enforcedGood` criterion + "}".
  std::string notEnforcedGoodReasons();
  std::string notAcceptedReason(bool enforced);
  /// Fills `quality`.
  void calcQuality();

  /// The measured m/z (raw centroid) of the lowest member isotope shifted back by the predicted
  /// spacing to pattern position 0; the second member's estimate instead when the first lies more
  /// than 3 ppm from the estimates of the next two members, which agree with each other within it
  /// (a first member whose cluster also holds a neighbour's peaks), and the middle of the three
  /// estimates when no two of them agree within 3 ppm.
  double getMonoisotopicMz(InputDataBase const& data);
  /// The apex of the most intense non-saturated member at which the most intense pattern
  /// position's cluster is still near saturation; none when no member qualifies.
  std::optional<Point4D> getNonSaturatedApexPos(InputDataBase const& data);
  /// Σ over members of their cluster's intensity at the point's retention time (and mobility).
  double getMemberIntensitySum(InputDataBase const& data, Point4D const& point);

  /// The placement, pattern, intensities, markers, correlations, members and error.
  void print(std::ostream& os);
  /// The scale, the pattern start relative to the seed, the verdict of `good` and the member
  /// components.
  void print2(InputDataBase const& data, std::ostream& os);

  std::string seedMarkerStr() const;
  std::string markerStr(std::vector<bool> const& marks) const;
  std::string intensitiesStr() const;
  std::string correlatesStr() const;
  static std::string vectorToString(std::vector<float> const& values);
  static std::string vectorToString(std::vector<bool> const& values);

  // The state of the match, named as the search describes it.
  std::shared_ptr<DeisotopingParameters const> params;
  std::int32_t patternStart;
  std::int32_t seedPos;
  bool additionalElements;
  std::vector<float> pattern;
  std::vector<double> patternMz;
  std::vector<bool> essential;
  std::vector<bool> errorIsotopes;
  std::vector<bool> mustCorrelate;
  /// Positions whose peak belongs to another ion: an error position (neither the most intense
  /// pattern position nor the seed's) whose component does not correlate with the seed and holds
  /// more than three times what the pattern, scaled on the correlating error positions (at least
  /// two), predicts there, as where a strong co-eluting ion at another mobility shares the m/z of
  /// one isotope of a weak one. They are taken out of the essential and error positions.
  std::vector<bool> foreign;
  std::vector<std::optional<ComponentData>> components;
  double error = -1.0;
  double scaleIntensities = -1.0;
  std::int32_t maxPatternPos = 0;
  std::int32_t numEssential = -1;
  std::int32_t numEssentialExisting = -1;
  std::int32_t numEssentialCorrelating = -1;
  /// Essential positions whose component neither correlates nor is known not to
  /// (ComponentData::correlationUndecided): left out of the correlated fraction's base.
  std::int32_t numEssentialUndecided = -1;
  std::vector<bool> members;
  std::optional<MatchQuality> quality;
  std::vector<ComponentData> memberComponents;

private:
  /// The inputs of `assign`, and what is computed on first use marked as not computed.
  void setInputs(std::int32_t patternStart, std::int32_t seedGridIndex, std::span<float const> pattern,
                 std::span<double const> patternMz, std::span<std::optional<ComponentData> const> components,
                 bool additionalElements, std::shared_ptr<DeisotopingParameters const> const& parameters);
  /// The markers of the pattern and the data (the constructor's work once the inputs are set);
  /// with `onlyWithEssentialSeed`, false and no more than `essential` where the seed's position is
  /// not essential. True otherwise.
  bool judge(float referenceIntensity, bool onlyWithEssentialSeed);
  /// Fills `order`: pattern positions by descending pattern intensity, ties by ascending position.
  void sortPositions();
  /// Fills `foreign` and takes its positions out of `essential` and `errorIsotopes`.
  void markForeignPeaks();
  float dataAt(std::size_t i) const { return components[i] ? components[i]->intensity : 0.0f; }
  /// The membership test of one position against the scaled pattern.
  bool fits(std::size_t i) const;
  void ensureScale();
  void ensureNumbers();
  void ensureMembers();
  std::size_t size() const { return pattern.size(); }

  /// Scratch of `judge`, kept for the next `assign`.
  std::vector<std::int32_t> order;
};

/// One line per component, indented: offset from the seed, cluster index, m/z centroid, lower
/// retention-time bound, chromatogram apex and upper bound of the cluster, component intensity.
void printComponentData(std::ostream& os, InputDataBase const& data, std::vector<ComponentData> const& components,
                        std::int32_t indent);

/// Logs the text collected in `stream` as one TRACE record; nothing for an empty stream.
void printIfNotEmpty(std::ostringstream const& stream, qarn::logging::Logger& logger);

}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2015
