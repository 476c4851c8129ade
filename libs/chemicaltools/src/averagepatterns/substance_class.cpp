/*
 * Maps substance classes to words and back by position in one table.
 */
#include <chemicaltools/averagepatterns/substance_class.hpp>

#include <qarn/diag/throw.hpp>

#include <array>
#include <stdexcept>
#include <string_view>

namespace qarn::algorithm {
namespace {

// The position is the enumerator's numeric value, so an entry must not be moved or inserted
// without changing the enumeration alike.
constexpr std::array<std::string_view, 4> words{"peptides", "glycans", "small molecules", "oligonucleotides"};

}  // namespace

SubstanceClass::name SubstanceClass::fromString(std::string const& word) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (word == words[i]) return static_cast<name>(i);
  }
  // The message has no closing quote after the word.
  QARN_THROW(std::invalid_argument("There is no SubstanceClass named '" + word));
}

// A value outside the table gives an empty string, whereas an unknown word in `fromString` throws.
std::string SubstanceClass::toString(name value) {
  auto const index = static_cast<std::int32_t>(value);
  if (index < 0 || index >= static_cast<std::int32_t>(words.size())) return std::string();
  return std::string(words[static_cast<std::size_t>(index)]);
}

}  // namespace qarn::algorithm
