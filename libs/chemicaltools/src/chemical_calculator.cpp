/*
 * Answers questions about a formula given as text: masses, ratios, counts, elemental analysis,
 * isotope patterns and validity. The static methods parse the text against the process-wide
 * periodic table, pass the composition to the property or simulation code and, for the real-valued
 * masses, convert the result to m/z. Nothing is cached, so repeated questions about one formula
 * repeat the parsing. The non-static methods forward to the static ones.
 */
#include <chemicaltools/chemical_calculator.hpp>

#include <chemicaltools/chem_tools_exceptions.hpp>
#include <chemicaltools/isotopepatterns/simulate_isotope_pattern_peaks.hpp>
#include <chemicaltools/singleton_periodic_table.hpp>
#include <chemicaltools/sum_formula_conversion.hpp>
#include <chemicaltools/sum_formula_properties.hpp>

#include "formula_text_pattern.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace qarn::algorithm {

namespace {

// Exceptions from the parser, such as the one for an unknown element, pass through to the caller.
AtomComposition_t compositionOf(std::string const& formula) {
  AtomComposition_t composition;
  SumFormulaConversion::ParseFormula(composition, SingletonPeriodicTable::GetPerioTabPtr(), formula,
                                     sumformula::MIXEDMODE);
  return composition;
}

double charged(double mass, std::int32_t charge) {
  return charge == 0 ? mass : ChemicalCalculator::calculateChargedMZ(mass, charge);
}

/// Truncated toward zero into the 32-bit range (NaN gives 0).
std::int32_t truncatedInt32(double value) {
  // Tested first because clamp lets NaN through and converting NaN to an integer is undefined.
  if (std::isnan(value)) return 0;
  return static_cast<std::int32_t>(std::clamp(value, -2147483648.0, 2147483647.0));
}

}  // namespace

// A positive charge means electrons removed, a negative one electrons added; no proton mass
// enters. Mass 1000 at charge 2 gives 500 minus one electron mass, at charge -2 it gives 500 plus
// one.
double ChemicalCalculator::calculateChargedMZ(double mass, std::int32_t charge) {
  if (charge == 0) return mass;
  return (mass - static_cast<double>(charge) * electronMass) / std::abs(static_cast<double>(charge));
}

std::int32_t ChemicalCalculator::estimatedCarbonCountStatic(double first, double second, std::int32_t charge,
                                                             double mz) {
  // The m/z test is a negated comparison so that NaN is refused too; a zero first intensity would
  // otherwise be a divisor below.
  if (first == 0.0 || second == 0.0 || !(mz > 11.0)) return 0;
  double const f = second / first * 92.42144;
  if (!(12.0 * f - 1.5 > mz * std::abs(static_cast<double>(charge)))) return 0;
  // An f of 50.83 becomes 45.75, truncated to 45, and 41 is returned; an r of 1 to 5 ends at 1
  // through the lower limit.
  std::int32_t const r = truncatedInt32(f - 0.1 * f);
  if (r <= 0) return r;
  return std::max(r - 4, 1);
}

double ChemicalCalculator::averageMassStatic(std::string const& formula, std::int32_t charge) {
  return charged(SumFormulaProperties::averageMass(compositionOf(formula)), charge);
}

double ChemicalCalculator::monoisotopicMassIUPACStatic(std::string const& formula, std::int32_t charge) {
  return charged(SumFormulaProperties::monoisotopicMassIUPAC(compositionOf(formula)), charge);
}

double ChemicalCalculator::lowestMassStatic(std::string const& formula, std::int32_t charge) {
  return charged(SumFormulaProperties::lowestMass(compositionOf(formula)), charge);
}

// The fraction is cut off, not rounded: a sum of 70.97 gives 70.
std::int32_t ChemicalCalculator::integerAverageMassStatic(std::string const& formula) {
  return truncatedInt32(SumFormulaProperties::integerAverageMass(compositionOf(formula)));
}

// Gives the abundance-weighted integer mass; `SumFormulaProperties::nominalMass`, which counts
// only the most abundant isotope of an element, is not used here.
std::int32_t ChemicalCalculator::nominalMassStatic(std::string const& formula) {
  return integerAverageMassStatic(formula);
}

// The symbols are matched by hash, so "H" leaves out "^2H"; a zero second count gives infinity, or
// NaN when the first is zero as well.
float ChemicalCalculator::ratioStatic(std::string const& formula, std::string const& first,
                                      std::string const& second) {
  return SumFormulaProperties::getRatio(compositionOf(formula), first, second);
}

float ChemicalCalculator::atomCountStatic(std::string const& formula, std::string const& symbol) {
  return SumFormulaProperties::getAtomCount(compositionOf(formula), symbol);
}

void ChemicalCalculator::isotopePatternStatic(std::string const& formula, std::vector<double>& masses,
                                              std::vector<double>& intensities, std::vector<std::string>& formulas,
                                              std::int32_t charge, double threshold, double resolution) {
  SimulateIsotopePatternPeaks const simulator(compositionOf(formula));
  simulator(masses, intensities, formulas, charge, threshold, resolution, PatternCalculation::POLYNOMIAL_TREE);
}

void ChemicalCalculator::isotopePatternStatic(std::string const& formula, std::vector<double>& masses,
                                              std::vector<double>& intensities, std::int32_t charge, double threshold,
                                              double resolution) {
  SimulateIsotopePatternPeaks const simulator(compositionOf(formula));
  simulator(masses, intensities, charge, threshold, resolution, PatternCalculation::POLYNOMIAL_TREE);
}

void ChemicalCalculator::elementalAnalysisStatic(std::string const& formula, ElementalAnalysis& analysis) {
  analysis = *SumFormulaProperties::getElementalAnalysis(compositionOf(formula));
}

// Checks in two stages: first the bracket structure and the form of the pieces, on a copy without
// white space, then the element symbols, by parsing the original text.
bool ChemicalCalculator::validFormulaStatic(std::string const& formula) {
  if (formula.empty()) return false;
  std::string text;
  text.reserve(formula.size());
  for (char c : formula) {
    // isspace is undefined for negative char values other than EOF, hence the cast.
    if (!std::isspace(static_cast<unsigned char>(c))) text.push_back(c);
  }
  if (text.empty()) return false;  // white space names nothing

  // Each open group collects the characters written directly inside it; a closed group's text
  // and the text after the last group must each have the form of a formula.
  std::vector<std::string> groups;
  // In "(CH2(OH)3)" the inner group is tested as "OH", the 3 is skipped, and the outer group is
  // then tested as "CH2".
  for (std::size_t i = 0; i < text.size(); ++i) {
    char const c = text[i];
    if (c == '(') {
      groups.emplace_back();
    } else if (c == ')') {
      if (groups.empty()) return false;
      // An empty group such as "()" is not refused here.
      if (!groups.back().empty() && !chemicaltools_detail::matchesFormulaPattern(groups.back())) return false;
      groups.pop_back();
      while (i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9') ++i;  // the group's multiplier
    } else if (!groups.empty()) {
      groups.back().push_back(c);
    } else {
      // The first character outside all groups hands over the whole rest, later brackets included,
      // so the loop has nothing left to do. For "(CH2)3OH" the rest is "OH".
      if (!chemicaltools_detail::matchesFormulaPattern(std::string_view(text).substr(i))) return false;
      break;
    }
  }
  if (!groups.empty()) return false;
  // Parsing runs only to find symbols the table lacks; the composition is dropped. Other exception
  // types leave the function instead of giving false.
  try {
    compositionOf(formula);
  } catch (NoSuchAtomException const&) {
    return false;
  }
  return true;
}

// This and the following members hold no logic of their own, so behaviour is changed in the static
// counterparts.
double ChemicalCalculator::calculateMZ(double mass, std::int32_t charge) const { return calculateChargedMZ(mass, charge); }

bool ChemicalCalculator::validFormula(std::string const& formula) const { return validFormulaStatic(formula); }

double ChemicalCalculator::averageMass(std::string const& formula, std::int32_t charge) const {
  return averageMassStatic(formula, charge);
}

double ChemicalCalculator::monoisotopicMass(std::string const& formula, std::int32_t charge) const {
  return monoisotopicMassIUPACStatic(formula, charge);
}

double ChemicalCalculator::lowestMass(std::string const& formula, std::int32_t charge) const {
  return lowestMassStatic(formula, charge);
}

std::int32_t ChemicalCalculator::integerAverageMass(std::string const& formula) const {
  return integerAverageMassStatic(formula);
}

std::int32_t ChemicalCalculator::nominalMass(std::string const& formula) const { return nominalMassStatic(formula); }

float ChemicalCalculator::ratio(std::string const& formula, std::string const& first, std::string const& second) const {
  return ratioStatic(formula, first, second);
}

float ChemicalCalculator::atomCount(std::string const& formula, std::string const& symbol) const {
  return atomCountStatic(formula, symbol);
}

void ChemicalCalculator::isotopePattern(std::string const& formula, std::vector<double>& masses,
                                        std::vector<double>& intensities, std::vector<std::string>& formulas,
                                        std::int32_t charge, double threshold, double resolution) const {
  isotopePatternStatic(formula, masses, intensities, formulas, charge, threshold, resolution);
}

void ChemicalCalculator::isotopePattern(std::string const& formula, std::vector<double>& masses,
                                        std::vector<double>& intensities, std::int32_t charge, double threshold,
                                        double resolution) const {
  isotopePatternStatic(formula, masses, intensities, charge, threshold, resolution);
}

void ChemicalCalculator::elementalAnalysis(std::string const& formula, ElementalAnalysis& analysis) const {
  elementalAnalysisStatic(formula, analysis);
}

}  // namespace qarn::algorithm
