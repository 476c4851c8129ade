#pragma once

#include <chemicaltools/i_chemical_calculator.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace qarn::algorithm {

/// The chemistry library's calculator over formula texts. Every question is a static function;
/// an object implements `IChemicalCalculator` by forwarding to them. No state: calls from several
/// threads need no locking here.
///
/// A formula function parses its text anew on every call, as a chemical formula (MIXEDMODE),
/// against the process-wide element table; a symbol the table lacks is taken for a user element
/// definition and entered in the table, a plain unknown symbol throws `NoSuchAtomException`.
/// Errors of the parser and of the table reach the caller unchanged (only `validFormulaStatic`
/// turns `NoSuchAtomException` into false). A charge written in the text is not used; the charge
/// argument is.
class ChemicalCalculator : public IChemicalCalculator {
public:
  /// The electron mass in unified atomic mass units.
  static constexpr double electronMass = 0.00054857990946;

  /// (mass - charge x electron mass) / |charge|; charge 0 returns the mass unchanged.
  static double calculateChargedMZ(double mass, std::int32_t charge);

  /// A carbon count estimated from the first two isotope intensities a and b of an ion of m/z h at
  /// charge z: 0 when a or b is 0 or h is not above 11; with f = b / a x 92.42144, 0 when
  /// 12 f - 1.5 is not above h |z|; otherwise r = f - 0.1 f truncated, r when r <= 0, else
  /// max(r - 4, 1).
  static std::int32_t estimatedCarbonCountStatic(double first, double second, std::int32_t charge, double mz);

  /// Average / IUPAC monoisotopic / lowest mass of the formula; as m/z when the charge is not 0.
  static double averageMassStatic(std::string const& formula, std::int32_t charge);
  static double monoisotopicMassIUPACStatic(std::string const& formula, std::int32_t charge);
  static double lowestMassStatic(std::string const& formula, std::int32_t charge);
  /// The integer average mass truncated toward zero (clamped to the 32-bit range).
  static std::int32_t integerAverageMassStatic(std::string const& formula);
  /// The same value as `integerAverageMassStatic`.
  static std::int32_t nominalMassStatic(std::string const& formula);
  /// `SumFormulaProperties::getRatio` / `getAtomCount` with the symbols.
  static float ratioStatic(std::string const& formula, std::string const& first, std::string const& second);
  static float atomCountStatic(std::string const& formula, std::string const& symbol);
  /// The isotope pattern by the polynomial isotope-cluster tree (algorithm 4), with the formula of
  /// the most intense isotopologue of every peak.
  static void isotopePatternStatic(std::string const& formula, std::vector<double>& masses,
                                   std::vector<double>& intensities, std::vector<std::string>& formulas,
                                   std::int32_t charge, double threshold, double resolution);
  static void isotopePatternStatic(std::string const& formula, std::vector<double>& masses,
                                   std::vector<double>& intensities, std::int32_t charge, double threshold,
                                   double resolution);
  /// `analysis` replaced by (symbol, mass percent) per composition entry.
  static void elementalAnalysisStatic(std::string const& formula, ElementalAnalysis& analysis);

  /// Whether the text is a well-formed formula of known elements. Not valid: an empty text or one
  /// of white space only, unbalanced parentheses, a parenthesised group or the text after the
  /// groups that does not have the form of a formula (optional "[", units, optional "]", optional
  /// digits; a unit is an element, optionally "^" with up to three digits before it and digits
  /// after it, or a mixture such as "X<0.3C+0.7N{14,1|15,1}>", each optionally charged "^2+"), and
  /// a symbol that names no element. White space is ignored. The check takes time linear in the
  /// text's length.
  static bool validFormulaStatic(std::string const& formula);

  double calculateMZ(double mass, std::int32_t charge) const override;
  bool validFormula(std::string const& formula) const override;
  double averageMass(std::string const& formula, std::int32_t charge) const override;
  double monoisotopicMass(std::string const& formula, std::int32_t charge) const override;
  double lowestMass(std::string const& formula, std::int32_t charge) const override;
  std::int32_t integerAverageMass(std::string const& formula) const override;
  std::int32_t nominalMass(std::string const& formula) const override;
  float ratio(std::string const& formula, std::string const& first, std::string const& second) const override;
  float atomCount(std::string const& formula, std::string const& symbol) const override;
  void isotopePattern(std::string const& formula, std::vector<double>& masses, std::vector<double>& intensities,
                      std::vector<std::string>& formulas, std::int32_t charge, double threshold,
                      double resolution) const override;
  void isotopePattern(std::string const& formula, std::vector<double>& masses, std::vector<double>& intensities,
                      std::int32_t charge, double threshold, double resolution) const override;
  void elementalAnalysis(std::string const& formula, ElementalAnalysis& analysis) const override;
};

}  // namespace qarn::algorithm
