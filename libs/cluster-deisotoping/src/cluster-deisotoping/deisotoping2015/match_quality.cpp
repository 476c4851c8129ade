/*
 * Ranks two matches by criteria taken in strict order, where a later one counts only if the
 * earlier ones tie: goodness, absence of additional elements, a numeric quality, and last the
 * pattern coverage. Both the plain and the traced comparison go through one helper, so tracing
 * cannot change which match wins. The numeric quality is worked out for a pair, not for one match,
 * as part of it is each side's share of the correlating members of both. A full tie counts as not
 * better, so matchPatterns keeps the match it found first.
 */
#include <cluster-deisotoping/deisotoping2015/match_quality.hpp>

#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>

#include <algorithm>
#include <cmath>
#include <string>

namespace qarn::algorithm::cluster_deisotoping::deisotoping2015 {

namespace {

constexpr double kNumericTie = 1e-7;

/// The criterion that decided a comparison.
enum class Decision { Goodness, AdditionalElements, Quality, PatternCoverage };

// With numeric false, qa and qb are just placeholders of 0, as an earlier criterion decided.
struct Outcome {
  bool better;
  Decision decision;
  bool numeric;  // the numeric qualities were computed
  double qa;
  double qb;
};

Outcome compare(MatchQuality const& a, MatchQuality const& b, DeisotopingParameters const& parameters) {
  if (a.good != b.good) return {a.good, Decision::Goodness, false, 0.0, 0.0};
  if (a.additionalElements != b.additionalElements) {
    return {!a.additionalElements, Decision::AdditionalElements, false, 0.0, 0.0};
  }
  double qa = 0.0;
  double qb = 0.0;
  MatchQuality::calcNumericQualities(a, b, parameters, qa, qb);
  // Two intensity sums of 0 under a positive compareScaleI make both qualities minus infinity and
  // their difference NaN. That comparison is false, so the pattern coverage decides. If only one
  // is minus infinity, the difference is infinite and the other side wins here.
  if (std::fabs(qa - qb) > kNumericTie) return {qa > qb, Decision::Quality, true, qa, qb};
  return {a.patternCoverage > b.patternCoverage, Decision::PatternCoverage, true, qa, qb};
}

char const* decisionName(Decision d) {
  switch (d) {
    case Decision::Goodness:
      return "goodness";
    case Decision::AdditionalElements:
      return "additional elements";
    case Decision::Quality:
      return "quality";
    case Decision::PatternCoverage:
      return "pattern coverage";
  }
  return "";
}

}  // namespace

// The results hold only for this pair and must not be kept to compare with a third match. With 3
// and 1 correlating members the last term adds 0.75 to qa and 0.25 to qb; against a match with 3,
// the same first match would get only 0.5.
void MatchQuality::calcNumericQualities(MatchQuality const& a, MatchQuality const& b,
                                        DeisotopingParameters const& parameters, double& qa, double& qb) {
  auto const intensityTerm = [&](MatchQuality const& q) {
    // Returning early keeps a sum of 0 harmless when the term is switched off: 0 times the
    // logarithm's minus infinity would be NaN.
    if (parameters.compareScaleI == 0.0) return 0.0;
    return parameters.compareScaleI * static_cast<double>(std::log(std::max(0.0f, q.intensitySum)));
  };
  qa = intensityTerm(a);
  qb = intensityTerm(b);
  // The errors count only if both are valid; otherwise the side without one would escape the
  // penalty and gain from it. At a corOverErrThreshold of 2, errors of 0.1 and 0.3 cost 0.2 and
  // 0.6.
  if (a.errorValid && b.errorValid) {
    qa -= static_cast<double>(a.error) * parameters.corOverErrThreshold;
    qb -= static_cast<double>(b.error) * parameters.corOverErrThreshold;
  }
  // Without correlating members on either side the share would be 0 / 0, so the term is left out
  // for both.
  std::int64_t const correlating = static_cast<std::int64_t>(a.numCorrelating) + b.numCorrelating;
  if (correlating > 0) {
    qa += static_cast<double>(a.numCorrelating) / static_cast<double>(correlating);
    qb += static_cast<double>(b.numCorrelating) / static_cast<double>(correlating);
  }
}

bool MatchQuality::betterThan(MatchQuality const& other, DeisotopingParameters const& parameters) const {
  return compare(*this, other, parameters).better;
}

bool MatchQuality::traceBetterThan(MatchQuality const& other, DeisotopingParameters const& parameters,
                                   std::ostream& os, std::int32_t indent) const {
  Outcome const outcome = compare(*this, other, parameters);
  std::string const pad(static_cast<std::size_t>(std::max(indent, 0)), ' ');
  auto const error = [](MatchQuality const& q) { return q.errorValid ? std::to_string(q.error) : std::string("-"); };
  os << pad << "quality:             new | best\n";
  os << pad << "  good:               " << good << " | " << other.good << '\n';
  os << pad << "  additionalElements: " << additionalElements << " | " << other.additionalElements << '\n';
  os << pad << "  intensitySum:       " << intensitySum << " | " << other.intensitySum << '\n';
  os << pad << "  numCorrelating:     " << numCorrelating << " | " << other.numCorrelating << '\n';
  os << pad << "  error:              " << error(*this) << " | " << error(other) << '\n';
  os << pad << "  patternCoverage:    " << patternCoverage << " | " << other.patternCoverage << '\n';
  if (outcome.numeric) os << pad << "  q:                  " << outcome.qa << " | " << outcome.qb << '\n';
  // Reaching the last criterion without a strictly larger coverage on either side is a tie. The
  // result is false as when the best wins, so only this test lets the trace tell the two apart.
  bool const tie = outcome.decision == Decision::PatternCoverage && !outcome.better &&
                   !(other.patternCoverage > patternCoverage);
  if (tie) {
    os << pad << "no difference: best kept\n";
  } else {
    os << pad << (outcome.better ? "new" : "best") << " is better by " << decisionName(outcome.decision) << '\n';
  }
  return outcome.better;
}

}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2015
