#pragma once

#include <cstddef>
#include <span>

namespace qarn::algorithm::builtin_elements {

/// One listed isotope: exact mass in u and abundance as stored (not normalised).
struct IsotopeRow {
  double mass;
  double abundance;
};

/// One built-in entry; its isotopes and valences are slices of the shared arrays.
struct ElementRow {
  char const* symbol;
  std::size_t atomicNumber;
  std::size_t firstIsotope;
  std::size_t isotopeCount;
  std::size_t firstValence;
  std::size_t valenceCount;
};

/// The entries in insertion order: atomic numbers 1 to 118, then "D" and "T".
std::span<const ElementRow> elements();
std::span<const IsotopeRow> isotopes();
std::span<const int> valences();

}  // namespace qarn::algorithm::builtin_elements
