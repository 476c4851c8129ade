#pragma once

#include <chemicaltools/element_core.hpp>
#include <chemicaltools/isotope_base.hpp>

#include <sumformulaparser/component_definition.hpp>

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace qarn::algorithm {

class PerioTab;

/// A chemical element (or pure isotope, user-defined mixture, pseudo atom) with its isotopes,
/// valences and the masses derived from them.
///
/// The three isotope sequences are parallel: entry i of `isoMasses`, `abundances` and `intMasses`
/// describes isotope i in the order given. Derived values (nominal masses, derived masses, indices,
/// variances) are valid after `recalc`; `addIsotope`, `resizeArrays` and `Clear` leave them stale.
///
/// Fields are public: the element table, atom compositions and the formula-property code read
/// them directly. Copying copies every field.
class Element : public ElementCore {
public:
  /// Empty symbol, atomic number 0, no isotopes, no flags.
  Element() = default;
  /// No isotopes or valences; the special-symbol flags are evaluated from the symbol.
  explicit Element(std::string const& symbol);
  Element(std::string const& symbol, std::size_t atomicNumber);
  /// Copies the three sequences and runs `recalc`; the special-symbol flags are not evaluated.
  /// An abundance sequence shorter than the masses is padded with 0.
  Element(std::string const& symbol, std::size_t atomicNumber, std::vector<double> const& masses,
          std::vector<double> const& abundances, std::vector<int> const& valences);
  /// Appends every isotope in order and runs `recalc`; the form the built-in table, the extension
  /// file and the table's redefinition use. The special-symbol flags are not evaluated.
  Element(std::string const& symbol, std::size_t atomicNumber, std::vector<IsotopeBase> const& isotopes,
          std::vector<int> const& valences);
  Element(Element const&) = default;
  Element& operator=(Element const&) = default;
  ~Element() override = default;

  /// Nominal mass of an exact mass: mass + 0.5 truncated towards zero, as a signed 32-bit value
  /// (NaN gives 0; values outside the 32-bit range are clamped).
  static std::int32_t nominalMass(double mass);

  // --- isotope data ----------------------------------------------------------------------------
  /// Appends the nominal mass, the abundance and the mass; no recalc.
  void addIsotope(double mass, double abundance);
  /// `addIsotope`, then `recalc`.
  void InsertMass(double mass, double abundance);
  /// `addIsotope`, appends the valence, then `recalc`; `valency` is not recomputed.
  void InsertMass(double mass, double abundance, int valence);
  /// Resizes the three isotope sequences (new entries 0); no recalc.
  void resizeArrays(std::size_t n);
  /// Empties the three isotope sequences; valences, flags and derived values stay.
  void Clear();
  /// Normalises the abundances to a sum of 1 (uniform when the sum is not above 0; untouched,
  /// without recalc, when the sum is exactly 1).
  void CheckAbundances();
  /// Rebuilds the nominal masses and every derived value.
  void recalc();

  // --- lookups ---------------------------------------------------------------------------------
  std::size_t isotopeCount() const { return isoMasses.size(); }
  /// Entry i, or 0 past the end.
  double IsoMasses(std::size_t i) const;
  double Abundances(std::size_t i) const;
  int IntMasses(std::size_t i) const;
  /// Index of the first isotope with that nominal mass, -1 when there is none.
  std::int32_t getIsotopeIndexForNominalMass(std::int32_t nominal) const;
  /// Exact mass / abundance of the first isotope with that nominal mass; 0.0 when there is none.
  double GetIsotopeMass(std::int32_t nominal) const;
  double GetIsotopeAbundance(std::int32_t nominal) const;

  /// The largest absolute valence (0 without valences).
  int Valency() const { return valency; }
  std::vector<int> const& getValences() const { return valences; }

  double GetMonoMass() const { return monoMass; }
  double GetAveMass() const { return aveMass; }
  double GetIntMass() const { return intMass; }
  double GetMostProbMass() const { return mostProbMass; }
  /// Meant for pseudo atoms, whose recalc keeps mono and most probable mass.
  void SetMonoMass(double value) { monoMass = value; }
  void SetMostProbMass(double value) { mostProbMass = value; }
  void SetIsPseudoAtom(bool flag) { isPseudoAtom = flag; }
  bool GetHasModifierSymbol() const { return hasModifierSymbol; }

  /// Mass of the heaviest minus the lightest abundant isotope; 0.0 when both indices are 0.
  double GetAbundantIsotopeMassRange() const;

  /// Places the isotopes on a mass-defect scale: entry i = mass_i / z - aveMass / z, plus `period`
  /// when that is negative (z = 1 for charge 0). One isotope yields a single 0.0.
  void WrapMasses(int charge, int period, std::vector<double>& out) const;

  /// The element has no comment of its own: the symbol text serves as one.
  std::string const& GetComment() const { return symbol; }
  /// Replaces the symbol text; `hash` and the special-symbol flags are not recomputed.
  void SetComment(std::string const& text) { symbol = text; }

  static bool isWellFormedSymbol(std::string const& symbol);
  bool GetIsWellFormedSymbol() const;
  /// Sets `hasIsotopeSpecifier` and `hasModifierSymbol` from the symbol's first character.
  void checkForSpecialSymbols();

  /// Writes the element record: a header line and one TAB-separated line per isotope (each ending
  /// in a TAB), in the stream's current number format; each line is flushed.
  void PrintOut(std::ostream& os) const;

  // --- pure isotopes ---------------------------------------------------------------------------
  /// Reduces the element to isotope `index` (taken as a signed 32-bit value; out of range: no
  /// change) with abundance 1, renamed "^" + nominal mass + symbol, with a new hash.
  void RemoveAllButOneIsotope(std::size_t index);
  /// A copy of `element` reduced with `RemoveAllButOneIsotope`; `element` is not changed.
  static boost::shared_ptr<Element> CreatePureIsotopeElement(std::size_t index, Element const& element);

  // --- user-defined elements ------------------------------------------------------------------
  /// A new element made from a definition text: an isotope composition such as
  /// "C{12,0.9;13,0.1}" or a mixture such as "Xm<0.3C+0.7N>" whose components are table elements
  /// or isotope compositions. The symbol is the definition text, the hash that of atomic number 0;
  /// atomic number, valences and valency come from the first component that has valences. The
  /// table is only read; the element is not entered.
  ///
  /// Mixture weighting: with component fractions f1, f2, ... (1.0 when none is written) every
  /// isotope abundance is the fraction-weighted mean sum(fi * ai) / sum(fi) of the components'
  /// abundances, isotopes of equal nominal mass are merged into one (its exact mass the
  /// abundance-weighted mean of theirs), so the abundances add up to 1 and the average mass is the
  /// fraction-weighted mean of the components' average masses. A single component enters
  /// unchanged, whatever its fraction.
  ///
  /// Every failure is logged at ERROR on "qarn.algorithm.chemicaltools.Element.CreateUserDefinedElement"
  /// before it is thrown: `NoSuchAtomException` for a text without components (a plain symbol) and
  /// for a component symbol the table does not hold (an empty one included);
  /// `InvalidUserDefinitionException` for composition abundances that are all zero, not numbers or
  /// negative, for a nominal mass the base element lacks, and for mixture fractions that are
  /// negative or do not add up to a positive number.
  static boost::shared_ptr<Element> CreateUserDefinedElement(std::string const& definition, PerioTab const& table);

  /// The element of one isotope-composition component: a copy of the table element named by the
  /// component's symbol, renamed "Mix", whose abundances are those of the composition (isotopes the
  /// composition does not name get 0; a nominal mass named twice gets the sum). `holder` receives
  /// the element and is returned. Failures are logged on `channel` and thrown as described for
  /// `CreateUserDefinedElement`.
  static boost::shared_ptr<Element> parseUserDefinition(std::vector<sumformula::ComponentDefinition>& definitions,
                                                        PerioTab const& table, std::string channel,
                                                        std::string const& definition,
                                                        boost::shared_ptr<Element> holder,
                                                        sumformula::ComponentDefinition const& component);

  /// Merges the isotopes of `component` into `element` with the mixture weighting described at
  /// `CreateUserDefinedElement`: `mergedFractions` is the sum w of the fractions merged before,
  /// f the component's fraction; the abundances held so far are scaled by w / (w + f), the
  /// component's by f / (w + f) (both by 1 when w + f is 0: the first component enters unchanged).
  /// No recalc.
  static void addFraction(boost::shared_ptr<Element> const& element, boost::shared_ptr<Element> const& component,
                          double mergedFractions, sumformula::ComponentDefinition const& definition);

  // --- fields ----------------------------------------------------------------------------------
  std::vector<int> valences;
  int valency = 0;
  std::vector<double> abundances;
  std::vector<double> isoMasses;
  std::vector<int> intMasses;
  bool isUserDefined = false;
  bool isPseudoAtom = false;
  bool hasIsotopeSpecifier = false;
  bool hasModifierSymbol = false;
  double monoMass = 0.0;
  double aveMass = 0.0;
  double intMass = 0.0;
  double mostProbMass = 0.0;
  std::size_t lightestAbundantIndex = 0;
  std::size_t heaviestAbundantIndex = 0;
  double varianceAve = 0.0;
  double varianceInt = 0.0;

private:
  void setValencyFromValences();
};

}  // namespace qarn::algorithm
