#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace qarn::algorithm {

/// One isotope of one element as the isotope-cluster tree uses it. (The isotope record of user
/// element definitions is `qarn::sumformula::Isotope`, another type.)
class Isotope {
public:
  Isotope() = default;
  Isotope(double mass_, double abundance_, std::uint64_t index_, std::uint64_t nominalMass_, std::string symbol_)
      : mass(mass_), abundance(abundance_), index(index_), nominalMass(nominalMass_), symbol(std::move(symbol_)) {}

  /// "^" + nominal mass + symbol: ^13C for carbon-13.
  std::string getFormula() const { return "^" + std::to_string(nominalMass) + symbol; }

  double mass = 0.0;             ///< exact mass (u)
  double abundance = 0.0;        ///< natural abundance as a fraction
  std::uint64_t index = 0;       ///< position in its element's isotope list; column of the power table
  std::uint64_t nominalMass = 0;  ///< nominal (integer) mass
  std::string symbol;            ///< element symbol
};

}  // namespace qarn::algorithm
