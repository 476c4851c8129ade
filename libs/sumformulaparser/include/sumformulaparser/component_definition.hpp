#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qarn::sumformula {

/// One isotope of an isotope composition.
struct Isotope {
  /// Nominal (integer) mass of the isotope.
  std::uint32_t nominalMass = 0;
  /// Relative abundance; after parsing, the abundances of one composition add up to 1.
  double abundance = 0.0;
};

/// One component of a user element definition, as the definition parsers deliver it.
struct ComponentDefinition {
  /// Nothing was parsed.
  static constexpr std::int32_t kindNone = 0;
  /// An element named by its symbol (a mixture component).
  static constexpr std::int32_t kindElement = 1;
  /// An isotope composition "name{A,x;A,x;...}".
  static constexpr std::int32_t kindIsotopeComposition = 2;

  /// Element symbol of a mixture component, or the name written before the "{" of an isotope
  /// composition.
  std::string symbol;
  /// Share of the component in a mixture; 1.0 unless a number was read. Not validated.
  double fraction = 1.0;
  /// One of the kind constants above.
  std::int32_t kind = kindNone;
  /// The isotopes of an isotope composition, empty otherwise.
  std::vector<Isotope> isotopes;
};

}  // namespace qarn::sumformula
