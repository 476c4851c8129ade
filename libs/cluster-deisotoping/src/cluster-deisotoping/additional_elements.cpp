/*
 * Turns bounds on the counts of extra elements into the explicit list of compositions to try, and
 * scales intensity vectors to unit length. getCountsLower lists the minima in the order of the
 * upper composition; getCompositions then consumes both lists from the back in step, so they must
 * keep that common order.
 */
#include <cluster-deisotoping/additional_elements.hpp>

#include <cluster-deisotoping/misc/helper.hpp>
#include <cluster-deisotoping/parameters/pattern_parameters.hpp>

#include <chemicaltools/element.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>

namespace qarn::algorithm::cluster_deisotoping {

namespace {

/// A count rounded to the nearest whole number, halves upward (as the pattern calculation rounds
/// atom counts). A count that is not a number or does not fit the counts' integer type cannot be
/// enumerated and is refused.
std::int32_t roundedCount(std::pair<boost::shared_ptr<const Element>, double> const& entry) {
  double const rounded = std::floor(entry.second + 0.5);
  // The range test is negated so that NaN, which fails every comparison, lands in the refusal as
  // well; casting it to an integer would be undefined.
  if (!(rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::min()) &&
        rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::max()))) {
    throwLogic("additional element " + entry.first->symbol + ": count out of range");
  }
  return static_cast<std::int32_t>(rounded);
}

}  // namespace

std::vector<std::int32_t> getCountsLower(AtomComposition_t const& lower, AtomComposition_t const& upper) {
  std::map<std::string, std::int32_t> upperCounts;
  for (auto const& entry : upper) {
    if (!upperCounts.emplace(entry.first->symbol, roundedCount(entry)).second) throwProcessing("duplicateElement", "");
  }
  std::map<std::string, std::int32_t> lowerCounts;
  for (auto const& entry : lower) {
    if (!lowerCounts.emplace(entry.first->symbol, roundedCount(entry)).second) throwProcessing("duplicateElement", "");
    // The result is built from the upper entries alone, so a minimum for an element missing there
    // would otherwise vanish silently.
    if (upperCounts.count(entry.first->symbol) == 0) throwProcessing("missingElement", "");
  }
  std::vector<std::int32_t> result;
  result.reserve(upper.size());
  for (auto const& entry : upper) {
    auto const found = lowerCounts.find(entry.first->symbol);
    std::int32_t const least = found == lowerCounts.end() ? 0 : found->second;
    if (upperCounts.at(entry.first->symbol) < least) throwProcessing("elmentLowerBiggerThanElementUpper", "");
    result.push_back(least);
  }
  return result;
}

void checkElements(AtomComposition_t const& upper, PatternParameters const& parameters) {
  for (auto const& entry : upper) {
    std::string const& symbol = entry.first->symbol;
    bool const invalid = symbol == "C" || symbol == "H" || symbol == "N" || symbol == "O" ||
                         (parameters.substanceClass == SubstanceClass::Peptides && symbol == "S") ||
                         (parameters.substanceClass == SubstanceClass::Oligonucleotides && symbol == "P");
    if (invalid) throwProcessing("invalidAdditionalElement", "");
  }
}

// Recurses on the last element and branches on its count. With upper counts Cl 2, S 1 and minima
// 1, 0, the output is Cl1, Cl2, S1Cl1, S1Cl2.
void getCompositions(AtomComposition_t composition, AtomComposition_t additional, std::vector<std::int32_t> lowerCounts,
                     std::vector<AtomComposition_t>& out) {
  if (additional.empty()) {
    out.push_back(std::move(composition));
    return;
  }
  auto const element = additional.back();
  std::int32_t const most = roundedCount(element);
  std::int32_t const least = lowerCounts.empty() ? 0 : lowerCounts.back();
  additional.pop_back();
  if (!lowerCounts.empty()) lowerCounts.pop_back();
  // A count of zero leaves the element out instead of adding an entry with zero atoms.
  if (least == 0) getCompositions(composition, additional, lowerCounts, out);
  // The counter has 64 bits because the upper count may be the largest 32-bit value, where
  // incrementing a 32-bit counter would overflow.
  for (std::int64_t count = std::max(least, 1); count <= most; ++count) {
    AtomComposition_t extended = composition;
    extended.emplace_back(element.first, static_cast<double>(count));
    getCompositions(std::move(extended), additional, lowerCounts, out);
  }
}

std::vector<float> normedVector(std::vector<float> const& x) {
  double sumOfSquares = 0.0;
  for (float v : x) sumOfSquares += static_cast<double>(v) * static_cast<double>(v);
  double const norm = std::sqrt(sumOfSquares);
  // A nearly zero vector keeps its values, which avoids dividing by zero; {3, 4} has norm 5 and
  // becomes {0.6, 0.8}.
  float const scale = norm < 1e-9 ? 1.0f : static_cast<float>(1.0 / norm);
  std::vector<float> result;
  result.reserve(x.size());
  for (float v : x) result.push_back(v * scale);
  return result;
}

}  // namespace qarn::algorithm::cluster_deisotoping
