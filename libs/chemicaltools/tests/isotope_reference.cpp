/*
 * Builds expected isotope patterns by brute force and compares calculated ones with them. Per
 * element, a recursion lists every split of the atoms over the isotopes; a second recursion
 * crosses the elements, multiplying probabilities and adding masses. enumerateIsotopeCombinations
 * sums the results by isotope position, and expectedPattern scales, filters and charges those
 * groups for samePattern, whereas enumerateIsotopologues keeps each combination apart with its
 * formula text. The number of combinations grows quickly with atoms and isotopes, which suits
 * small formulas.
 */
#include "isotope_reference.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>

namespace qarn::algorithm::test {

namespace {

struct Combination {
  std::size_t position;
  long double probability;
  long double mass;
};

// Every isotope-count vector of n atoms of one element, with its multinomial probability.
std::vector<Combination> combinationsOfElement(Element const& element, unsigned n) {
  // Chlorine, abundant only at indexes 0 and 2 of its three, gives lo 0, hi 2 and k 3, so the gap
  // keeps its place. With isotopes of abundance 0 only, lo stays at the table size, above hi, and
  // the element yields no combinations.
  std::size_t lo = element.abundances.size();
  std::size_t hi = 0;
  for (std::size_t i = 0; i < element.abundances.size(); ++i) {
    if (element.abundances[i] > 0.0) {
      lo = std::min(lo, i);
      hi = i;
    }
  }
  std::vector<Combination> out;
  if (lo > hi) return out;
  std::size_t const k = hi - lo + 1;
  std::vector<unsigned> counts(k, 0);
  // n! / prod(c_i!) as a product of binomials; the counts in these tests keep it exact enough.
  auto binomial = [](unsigned total, unsigned chosen) {
    long double b = 1.0L;
    // Needs chosen <= total, as the subtraction is unsigned. For 5 over 2 the steps are 1 x 4 / 1
    // = 4 and 4 x 5 / 2 = 10.
    for (unsigned j = 1; j <= chosen; ++j) b = b * static_cast<long double>(total - chosen + j) / j;
    return b;
  };
  // Chooses a count for each isotope in turn and gives the last one whatever is left, so each
  // vector adds up to n and appears once: 2 atoms over 3 isotopes give 6 vectors.
  std::function<void(std::size_t, unsigned)> fill = [&](std::size_t isotope, unsigned left) {
    if (isotope + 1 == k) {
      counts[isotope] = left;
      long double probability = 1.0L;
      long double mass = 0.0L;
      std::size_t position = 0;
      unsigned remaining = n;
      for (std::size_t i = 0; i < k; ++i) {
        // A zero abundance with count 0 contributes the factor 1, since pow(0, 0) is 1. With a
        // higher count the product becomes 0, and the combination still marks its position.
        probability *= binomial(remaining, counts[i]) *
                       std::pow(static_cast<long double>(element.abundances[lo + i]), static_cast<long double>(counts[i]));
        remaining -= counts[i];
        mass += counts[i] * static_cast<long double>(element.isoMasses[lo + i]);
        position += counts[i] * i;
      }
      out.push_back({position, probability, mass});
      return;
    }
    for (unsigned c = 0; c <= left; ++c) {
      counts[isotope] = c;
      fill(isotope + 1, left - c);
    }
  };
  fill(0, n);
  return out;
}

}  // namespace

std::vector<ReferencePeak> enumerateIsotopeCombinations(ReferenceFormula const& formula) {
  std::vector<std::vector<Combination>> perElement;
  for (auto const& [element, n] : formula) perElement.push_back(combinationsOfElement(*element, n));

  std::vector<long double> probability;
  std::vector<long double> weightedMass;
  std::function<void(std::size_t, std::size_t, long double, long double)> combine =
      [&](std::size_t e, std::size_t position, long double p, long double m) {
        if (e == perElement.size()) {
          // Positions need not arrive in ascending order, so the arrays grow on demand and new
          // slots start at 0.
          if (probability.size() <= position) {
            probability.resize(position + 1, 0.0L);
            weightedMass.resize(position + 1, 0.0L);
          }
          probability[position] += p;
          weightedMass[position] += p * m;
          return;
        }
        for (Combination const& c : perElement[e]) combine(e + 1, position + c.position, p * c.probability, m + c.mass);
      };
  // Starts from probability 1 and mass 0, so a formula without atoms lands directly in group 0 as
  // (1, 0).
  combine(0, 0, 1.0L, 0.0L);

  std::vector<ReferencePeak> peaks(probability.size());
  for (std::size_t i = 0; i < peaks.size(); ++i) {
    peaks[i].probability = probability[i];
    // Turns the sum of p x mass into a mean; a group of probability 0 would divide by 0.
    peaks[i].mass = probability[i] > 0.0L ? weightedMass[i] / probability[i] : 0.0L;
  }
  return peaks;
}

std::vector<ReferenceIsotopologue> enumerateIsotopologues(ReferenceFormula const& formula) {
  // Per element: every count vector over its abundant isotopes, with probability, mass and text.
  struct Variant {
    long double probability;
    long double mass;
    std::string text;
  };
  std::vector<std::vector<Variant>> perElement;
  for (auto const& entry : formula) {
    Element const* const element = entry.first;
    unsigned const n = entry.second;
    // Holds the indexes of abundant isotopes only, unlike combinationsOfElement, which keeps the
    // gaps because it counts positions.
    std::vector<std::size_t> isotopes;
    for (std::size_t i = 0; i < element->abundances.size(); ++i) {
      if (element->abundances[i] > 0.0) isotopes.push_back(i);
    }
    std::vector<Variant> variants;
    std::vector<unsigned> counts(isotopes.size(), 0);
    std::function<void(std::size_t, unsigned)> fill = [&](std::size_t slot, unsigned left) {
      if (slot + 1 == isotopes.size()) {
        counts[slot] = left;
        long double probability = 1.0L;
        long double mass = 0.0L;
        std::string text;
        unsigned remaining = n;
        for (std::size_t s = 0; s < isotopes.size(); ++s) {
          long double binomial = 1.0L;
          for (unsigned j = 1; j <= counts[s]; ++j) binomial = binomial * (remaining - counts[s] + j) / j;
          remaining -= counts[s];
          double const abundance = element->abundances[isotopes[s]];
          double const isotopeMass = element->isoMasses[isotopes[s]];
          probability *= binomial * std::pow(static_cast<long double>(abundance), static_cast<long double>(counts[s]));
          mass += counts[s] * static_cast<long double>(isotopeMass);
          // Count 0 leaves probability and mass as they are, with factor 1 and summand 0; only the
          // text has to skip the isotope.
          if (counts[s] == 0) continue;
          text += "^" + std::to_string(std::lround(isotopeMass)) + element->symbol;
          if (counts[s] > 1) text += std::to_string(counts[s]);
        }
        variants.push_back({probability, mass, text});
        return;
      }
      for (unsigned c = 0; c <= left; ++c) {
        counts[slot] = c;
        fill(slot + 1, left - c);
      }
    };
    // With no slots, fill would never meet its end condition. The empty list is still stored, and
    // combine then yields no isotopologue for the whole formula.
    if (!isotopes.empty()) fill(0, n);
    perElement.push_back(std::move(variants));
  }

  std::vector<ReferenceIsotopologue> out;
  std::vector<long double> parts;
  std::function<void(std::size_t, long double, long double, std::string const&)> combine =
      [&](std::size_t e, long double p, long double m, std::string const& text) {
        if (e == perElement.size()) {
          out.push_back({p, m, text, parts});
          return;
        }
        for (Variant const& v : perElement[e]) {
          // parts mirrors the path of the recursion: the leaf copies it, and the pop restores it
          // for the next variant.
          parts.push_back(v.probability);
          combine(e + 1, p * v.probability, m + v.mass, text + v.text);
          parts.pop_back();
        }
      };
  combine(0, 1.0L, 0.0L, std::string());
  return out;
}

// A list that is not empty needs at least one probability above 0, or the division has no meaning.
std::vector<double> relativeProbabilities(std::vector<ReferencePeak> const& peaks) {
  long double largest = 0.0L;
  for (auto const& p : peaks) largest = std::max(largest, p.probability);
  std::vector<double> out;
  for (auto const& p : peaks) out.push_back(static_cast<double>(p.probability / largest));
  return out;
}


AtomComposition_t compositionOf(std::initializer_list<std::pair<char const*, double>> entries, PerioTab const& table) {
  AtomComposition_t composition;
  for (auto const& [symbol, count] : entries) {
    auto element = table.GetConstElement(symbol);
    if (!element) throw std::invalid_argument(std::string("test table lacks ") + symbol);
    composition.emplace_back(element, count);
  }
  return composition;
}

// Stores bare pointers that own nothing, so the elements must outlive the formula.
ReferenceFormula referenceFormulaOf(std::initializer_list<std::pair<char const*, unsigned>> entries,
                                    PerioTab const& table) {
  ReferenceFormula formula;
  for (auto const& [symbol, count] : entries) {
    auto element = table.GetConstElement(symbol);
    if (!element) throw std::invalid_argument(std::string("test table lacks ") + symbol);
    formula.emplace_back(element.get(), count);
  }
  return formula;
}

std::vector<ExpectedPeak> expectedPattern(std::vector<ReferencePeak> const& peaks, int charge, double threshold) {
  constexpr double electron = 0.00054857990946;
  std::vector<double> const relative = relativeProbabilities(peaks);
  std::vector<ExpectedPeak> out;
  for (std::size_t i = 0; i < peaks.size(); ++i) {
    // Strict, so a peak equal to the threshold is dropped. At threshold 0 this also removes empty
    // groups, whose mass 0 is no real position.
    if (!(relative[i] > threshold)) continue;
    double const mass = static_cast<double>(peaks[i].mass);
    // The sign of the charge acts in the numerator only: mass 180.0634 gives 90.03115 at 2 and
    // 90.03225 at -2.
    double const mz = charge == 0 ? mass : (mass - charge * electron) / std::abs(charge);
    out.push_back({mz, relative[i]});
  }
  return out;
}

::testing::AssertionResult samePattern(std::vector<double> const& mz, std::vector<double> const& intensities,
                                       std::vector<ExpectedPeak> const& expected, double mzTolerance,
                                       double intensityTolerance) {
  // Comes first because the loop indexes all three vectors up to the expected count.
  if (mz.size() != expected.size() || intensities.size() != expected.size()) {
    return ::testing::AssertionFailure() << "peak counts: " << mz.size() << " m/z, " << intensities.size()
                                         << " intensities, " << expected.size() << " expected";
  }
  std::ostringstream report;
  report.precision(17);
  bool ok = true;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Written as a negated <= so that NaN counts as a mismatch. The loop goes on after a
    // difference, so the report lists every differing peak.
    if (!(std::abs(mz[i] - expected[i].mz) <= mzTolerance) ||
        !(std::abs(intensities[i] - expected[i].intensity) <= intensityTolerance)) {
      ok = false;
      report << "\npeak " << i << ": (" << mz[i] << ", " << intensities[i] << ") expected (" << expected[i].mz << ", "
             << expected[i].intensity << ")";
    }
  }
  if (ok) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << report.str();
}

}  // namespace qarn::algorithm::test
