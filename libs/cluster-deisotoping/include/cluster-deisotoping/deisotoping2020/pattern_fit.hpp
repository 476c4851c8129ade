#pragma once

#include <cluster-deisotoping/isotp_pattern.hpp>
#include <cluster-deisotoping/simple_isotope.hpp>

#include <cstdint>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace qarn::logging {
class Logger;
}
namespace qarn::algorithm::cluster_deisotoping {
struct DeisotopingParameters;

/// The elements in order with default stream formatting, separated by ", ".
std::string _vecToString(std::vector<float> const& values);
std::string _vecToString(std::vector<bool> const& values);
}  // namespace qarn::algorithm::cluster_deisotoping

namespace qarn::algorithm::cluster_deisotoping::deisotoping2020 {

/// Small molecules: how far above the seed's intensity another peak of a fit may lie, both as
/// measured and as its pattern expects, with the seed still taken for the fit's largest peak
/// (and the candidates with which the seed's patterns are looked up). The two largest peaks of a
/// chlorine or bromine envelope (M and M+2, or M+2 and M+4) are often within a few per cent of
/// each other, and a seed's intensity is taken below the saturation threshold or at its own apex:
/// the other may then read above the seed at the seed's point, and again when the other is the
/// seed, so that neither seed would fit the compound.
inline constexpr float kSmallMoleculeSeedMargin = 1.25f;

/// Logs the whole text of `report` as one TRACE message when it holds any.
void printIfNotEmpty(std::ostringstream const& report, qarn::logging::Logger& logger);

/// One feature hypothesis of the 2020 search: for one seed, charge and predicted pattern, the
/// input cluster chosen for every pattern position (if any). The derived vectors (measured
/// intensities, the pattern scaled to the seed, the member positions) and the fit error are
/// computed on first use and kept; `evaluateAcceptance` judges the fit once.
class PatternFit {
public:
  enum Acceptance : std::int32_t { NotEvaluated = 0, Accepted = 1, AcceptedIfEnforced = 2, Rejected = 3 };

  /// Logic errors: "empty PatternFit object", "in PatternFit: bad seed index", "in PatternFit:
  /// wrong pattern size" (checked in this order).
  PatternFit(std::vector<std::optional<SimpleIsotope>> isotopes, IsotpPattern pattern, bool additionalElements,
             std::int32_t windowBegin, std::int32_t windowEnd, std::int32_t seedPosition);

  /// Measured intensity per position, 0 where a position holds no isotope.
  std::vector<float> const& getIntensities();
  /// The pattern scaled so that it meets the measured seed intensity at the seed.
  std::vector<float> const& getScaledPattern();
  /// The member positions: the seed and, walking away from it on both sides, the positions whose
  /// intensity is present and below the scaled pattern plus `isotopeThreshold2` of the seed (for
  /// small molecules with up to `smallMoleculesAllowedGaps` single gaps per side). The first
  /// call's parameters fix the result.
  std::vector<bool> const& getMembership(DeisotopingParameters const& parameters);
  /// The angle (radians) between the scaled pattern and the measured intensities clipped at it;
  /// +infinity without usable signal.
  double getError();
  /// Sets `acceptance`; with `report`, writes why. For small molecules the member positions must
  /// start at the first position and number at least the required clusters as well.
  void evaluateAcceptance(bool enforced, DeisotopingParameters const& parameters, std::ostream* report);

  /// Small molecules: refuses a fit without a member at its first (monoisotopic) position or
  /// with fewer members than `required`; fewer than `minNumClusters` members leave it good
  /// enough for an enforced seed only. With `report`, writes why.
  void _requireMonoisotopicMembers(std::int32_t required, DeisotopingParameters const& parameters,
                                   std::ostream* report);
  void _markMembers(std::int32_t from, std::int32_t to, DeisotopingParameters const& parameters);
  void _checkSizes() const;

  std::vector<std::optional<SimpleIsotope>> isotopes;
  IsotpPattern pattern;
  bool additionalElements = false;
  std::int32_t windowBegin = 0;
  std::int32_t windowEnd = 0;
  std::int32_t seedIndex = 0;
  std::vector<float> intensities;
  std::vector<float> scaledPattern;
  std::vector<bool> membership;
  double error = 0.0;
  std::int32_t acceptance = NotEvaluated;
};

}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2020
