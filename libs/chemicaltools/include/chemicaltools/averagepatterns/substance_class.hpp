#pragma once

#include <cstdint>
#include <string>

namespace qarn::algorithm {

/// The substance classes whose averagine models the isotope patterns of a compound of unknown
/// formula, and the words by which the deisotoping settings name them.
struct SubstanceClass {
  enum name : std::int32_t { Peptides = 0, Glycans = 1, SmallMolecules = 2, Oligonucleotides = 3 };

  /// "peptides", "glycans", "small molecules" or "oligonucleotides" (exact, case-sensitive).
  /// Any other word throws std::invalid_argument "There is no SubstanceClass named '" followed
  /// directly by the word.
  static name fromString(std::string const& word);

  /// The settings word of a class; the empty text for a value outside the enumeration.
  static std::string toString(name value);
};

}  // namespace qarn::algorithm
