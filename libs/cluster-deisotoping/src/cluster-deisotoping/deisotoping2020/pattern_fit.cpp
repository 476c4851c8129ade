/*
 * Measures how well the selected isotopes match a theoretical pattern and decides whether the fit
 * is accepted, accepted only if enforced, or rejected. The pattern is scaled to the measured
 * intensities at the seed, and error and membership are both derived from these two arrays.
 * Results are computed on first request and then cached, so isotopes and pattern must not change
 * afterwards, and membership keeps the parameters of its first call. evaluateAcceptance drives
 * these steps and has to run before an IsotopeCluster is built from the fit.
 */
#include <cluster-deisotoping/deisotoping2020/pattern_fit.hpp>

#include <cluster-deisotoping/misc/helper.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>

#include <qarn/logging/logger.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

/// A small molecule's first (monoisotopic) position is a member while it holds less than this
/// many times its scaled share, plus the threshold: the pattern row found for a chlorine or
/// bromine envelope may give the monoisotopic peak a smaller share than measured, and without a
/// member there the fit is refused and the envelope is read from its M+2 peak.
constexpr float kSmallMoleculeFirstExcess = 2.0f;

// Booleans print as a single digit, so with the separator each takes 3 columns; the caret lines
// under printed memberships depend on that width.
template <class T>
std::string join(std::vector<T> const& values) {
  std::ostringstream out;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out << ", ";
    if constexpr (std::is_same_v<T, bool>) {
      out << (values[i] ? 1 : 0);
    } else {
      out << values[i];
    }
  }
  return out.str();
}

}  // namespace

std::string _vecToString(std::vector<float> const& values) { return join(values); }
std::string _vecToString(std::vector<bool> const& values) { return join(values); }

}  // namespace qarn::algorithm::cluster_deisotoping

namespace qarn::algorithm::cluster_deisotoping::deisotoping2020 {

void printIfNotEmpty(std::ostringstream const& report, qarn::logging::Logger& logger) {
  std::string const text = report.str();
  if (text.empty()) return;
  qarn::logging::LoggerStream(logger, qarn::logging::Level::TRACE) << text;
}

// windowBegin, windowEnd and seedPosition count rows of the candidate table, while seedIndex
// counts from the start of this fit: a seed at row 3 in a window starting at 1 has index 2.
PatternFit::PatternFit(std::vector<std::optional<SimpleIsotope>> isotopesIn, IsotpPattern patternIn,
                       bool additionalElementsIn, std::int32_t windowBeginIn, std::int32_t windowEndIn,
                       std::int32_t seedPosition)
    : isotopes(std::move(isotopesIn)),
      pattern(std::move(patternIn)),
      additionalElements(additionalElementsIn),
      windowBegin(windowBeginIn),
      windowEnd(windowEndIn),
      seedIndex(seedPosition - windowBeginIn) {
  _checkSizes();
}

// Refusing an empty fit also lets the getters read an empty cache vector as not yet computed.
void PatternFit::_checkSizes() const {
  std::size_t const n = isotopes.size();
  if (n == 0) throwLogic("empty PatternFit object");
  if (seedIndex < 0 || static_cast<std::size_t>(seedIndex) >= n) throwLogic("in PatternFit: bad seed index");
  if (pattern.intensities.size() != n || pattern.masses.size() != n) throwLogic("in PatternFit: wrong pattern size");
}

std::vector<float> const& PatternFit::getIntensities() {
  if (intensities.empty()) {
    intensities.reserve(isotopes.size());
    // A missing isotope becomes 0, which the membership test later treats as a gap.
    for (auto const& isotope : isotopes) intensities.push_back(isotope ? isotope->intensity : 0.0f);
  }
  return intensities;
}

std::vector<float> const& PatternFit::getScaledPattern() {
  if (scaledPattern.empty()) {
    std::vector<float> const& m = getIntensities();
    auto const s = static_cast<std::size_t>(seedIndex);
    // Makes the scaled pattern meet the measured value at the seed. A seed of 1000 with a pattern
    // value of 0.5 gives a factor of 2000, so a neighbour of 0.25 is expected at 500.
    auto const factor = static_cast<double>(m[s] / pattern.intensities[s]);
    scaledPattern.reserve(m.size());
    for (float const p : pattern.intensities) scaledPattern.push_back(static_cast<float>(static_cast<double>(p) * factor));
  }
  return scaledPattern;
}

// The error is the angle, in radians, between the scaled pattern and the measured intensities cut
// off at the pattern. It is 0 when no position falls short.
double PatternFit::getError() {
  // An error of exactly 0 is computed again on each call, with the same result, since its inputs
  // are cached.
  if (error != 0.0) return error;  // a NaN is kept as well
  std::vector<float> const& m = getIntensities();
  std::vector<float> const& p = getScaledPattern();
  double scc = 0.0, scp = 0.0, spp = 0.0;
  for (std::size_t i = 0; i < m.size(); ++i) {
    double const pi = p[i];
    // Intensity above the pattern is ignored, so only shortfalls raise the error. Against a
    // pattern of 100, 60 the intensities 100, 90 give 0, while 100, 30 give about 0.249.
    double const c = m[i] > p[i] ? pi : static_cast<double>(m[i]);
    scc += c * c;
    scp += c * pi;
    spp += pi * pi;
  }
  if (scc * spp > 1e-6) {
    // Rounding can push the quotient slightly past 1, where acos would return NaN; the clamp
    // prevents that.
    double const cosine = std::clamp(scp / std::sqrt(scc * spp), -1.0, 1.0);
    error = std::acos(cosine);
  } else {
    error = std::numeric_limits<double>::infinity();
  }
  return error;
}

std::vector<bool> const& PatternFit::getMembership(DeisotopingParameters const& parameters) {
  if (membership.empty()) {
    auto const n = static_cast<std::int32_t>(isotopes.size());
    membership.assign(isotopes.size(), false);
    // The seed is a member without a test, and the two walks then go outward from it, each with
    // its own gap count.
    membership[static_cast<std::size_t>(seedIndex)] = true;
    _markMembers(seedIndex - 1, -1, parameters);
    _markMembers(seedIndex + 1, n, parameters);
  }
  return membership;
}

// Walks from the seed's neighbour towards to, which is excluded. At either edge of the fit from
// equals to and nothing happens. Positions behind the point where the walk stops remain
// non-members, even if they would fit.
void PatternFit::_markMembers(std::int32_t from, std::int32_t to, DeisotopingParameters const& parameters) {
  std::vector<float> const& m = getIntensities();
  std::vector<float> const& p = getScaledPattern();
  if (membership.size() != m.size()) membership.resize(m.size(), false);
  // With a seed of 1000 and isotopeThreshold2 = 0.05 the allowance is 50, so an expected 400
  // admits intensities above 0 and below 450. At a small molecule's first position the limit is 2
  // * 400 + 50 = 850. There is no lower limit other than 0; a weak peak shows up in the error
  // instead.
  float const threshold = m[static_cast<std::size_t>(seedIndex)] * parameters.isotopeThreshold2;
  bool const smallMolecule = parameters.substanceClass == SubstanceClass::SmallMolecules;
  std::int32_t const allowedGaps = smallMolecule ? parameters.smallMoleculesAllowedGaps : 0;
  std::int32_t gaps = 0;
  bool previousWasGap = false;
  std::int32_t const step = from > to ? -1 : 1;
  for (std::int32_t i = from; i != to; i += step) {
    auto const k = static_cast<std::size_t>(i);
    float const bound = smallMolecule && k == 0 ? kSmallMoleculeFirstExcess * p[k] : p[k];
    if (m[k] > 0.0f && m[k] < bound + threshold) {
      membership[k] = true;
      previousWasGap = false;
      continue;
    }
    ++gaps;
    // A peak that is too strong counts as a gap just like a missing one. Two gaps in a row end the
    // walk even if the budget would allow them.
    if (gaps > allowedGaps || previousWasGap) return;
    previousWasGap = true;
  }
}

void PatternFit::_requireMonoisotopicMembers(std::int32_t required, DeisotopingParameters const& parameters,
                                             std::ostream* report) {
  // A small molecule's feature is written at the m/z of its pattern's first position and with
  // its members alone: without a member there, or with fewer members than a feature must hold,
  // it would be a feature of no compound (an envelope's upper isotopes taken for another
  // pattern), so the fit is refused and the seed's other fits compete.
  std::vector<bool> const& members = getMembership(parameters);
  auto const count = static_cast<std::int64_t>(std::count(members.begin(), members.end(), true));
  if (!members.front()) {
    acceptance = Rejected;
    if (report) *report << "   -> no member on monoisotopic position.\n";
  }
  if (count < required) {
    acceptance = Rejected;
    if (report) *report << "   -> not enough member isotopes (" << count << ", required: " << required << ")\n";
  } else if (count < parameters.minNumClusters) {
    // Taking the maximum can only raise the value, so a rejection set just above is not softened.
    // This depends on the numeric order of the enumerators.
    acceptance = std::max<std::int32_t>(acceptance, AcceptedIfEnforced);
    if (report) {
      *report << "   -> not enough member isotopes (" << count << ", required: " << parameters.minNumClusters << ")\n";
    }
  }
}

// Uses two minimum counts: fewer isotopes than required reject the fit, while fewer than
// minNumClusters only make it depend on enforcement. With minNumClusters = 3 and
// minNumClusters_enforce = 2, a fit of two isotopes is rejected for an ordinary seed and becomes
// AcceptedIfEnforced for an enforced one.
void PatternFit::evaluateAcceptance(bool enforced, DeisotopingParameters const& parameters, std::ostream* report) {
  acceptance = Accepted;
  std::size_t present = 0;
  for (auto const& isotope : isotopes) present += isotope ? 1 : 0;
  auto const seed = static_cast<std::size_t>(seedIndex);

  if (parameters.monoisotopicRequired && !isotopes.front()) {
    if (report) *report << windowBegin << " to " << windowEnd << ": no signal on monoisotopic position.\n";
    acceptance = Rejected;
    return;
  }
  // Has to precede the scaling below: without a seed the measured value there is 0 and the pattern
  // has nothing to be scaled to.
  if (!isotopes[seed]) {
    if (report) *report << "   " << windowBegin << " to " << windowEnd << ": seed not included.\n";
    acceptance = Rejected;
    return;
  }
  std::int32_t const required = enforced ? parameters.minNumClusters_enforce : parameters.minNumClusters;
  if (static_cast<std::int64_t>(present) < required) {
    if (report) {
      *report << windowBegin << " to " << windowEnd << ": not enough isotopes (" << present
              << ", required: " << required << ")\n";
    }
    acceptance = Rejected;
    return;
  }
  std::vector<float> const& m = getIntensities();
  std::vector<float> const& p = getScaledPattern();
  float const seedLevel = std::min(p[seed], m[seed]) * (parameters.substanceClass == SubstanceClass::SmallMolecules
                                                             ? kSmallMoleculeSeedMargin
                                                             : 1.0f);
  // Taking the smaller of pattern and measurement means both must exceed the seed's level to
  // reject. At a level of 100, a position with pattern 130 and intensity 90 passes, and one with
  // 130 and 120 does not.
  for (std::size_t i = 0; i < m.size(); ++i) {
    if (i != seed && std::min(p[i], m[i]) > seedLevel) {
      if (report) *report << "   " << windowBegin << " to " << windowEnd << ": seed is not the biggest.\n";
      acceptance = Rejected;
      return;
    }
  }
  if (report) {
    *report << windowBegin << " to " << windowEnd << ":\n";
    *report << "   error = " << getError() << '\n';
    *report << "   I   = " << _vecToString(m) << '\n';
    *report << "   P   = " << _vecToString(p) << (additionalElements ? " (additional elements)" : "") << '\n';
    *report << "   M   = " << _vecToString(getMembership(parameters)) << '\n';
    *report << std::string(9 + 3 * seed, ' ') << "^\n";
  }
  if (parameters.monoisotopicRequired && !getMembership(parameters).front()) {
    acceptance = Rejected;
    // With a report the checks go on, so that further reasons are written down as well; without
    // one there is nothing left to learn.
    if (!report) return;
    *report << "   -> signal on monoisotopic position does not fit.\n";
  }
  if (parameters.substanceClass == SubstanceClass::SmallMolecules) {
    _requireMonoisotopicMembers(required, parameters, report);
    if (acceptance == Rejected && !report) return;
  }
  if (static_cast<std::int64_t>(present) < parameters.minNumClusters) {
    acceptance = std::max<std::int32_t>(acceptance, AcceptedIfEnforced);
    if (report) {
      *report << "   -> not enough isotopes (" << present << ", required: " << parameters.minNumClusters << ")\n";
    }
  }
  // Too large an error does not reject the fit but makes it depend on enforcement. The infinite
  // error of a fit with hardly any signal ends here too.
  if (getError() > parameters.maxIsotopePatternError) {
    if (report) *report << "-> error > max (" << parameters.maxIsotopePatternError << ")\n";
    acceptance = std::max<std::int32_t>(acceptance, AcceptedIfEnforced);
  }
}

}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2020
