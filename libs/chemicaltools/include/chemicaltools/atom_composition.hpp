#pragma once

#include <chemicaltools/element.hpp>

#include <sumformulaparser/sum_formula_types.hpp>

#include <boost/shared_ptr.hpp>

#include <string>
#include <utility>
#include <vector>

namespace qarn::algorithm {

/// Atoms of a molecule: (element, count) entries in the order the building operation appended
/// them. Two entries name the same element when they hold the same element object (the symbol is
/// not compared), and one element may stand in several entries. Counts may be fractional, zero or
/// negative; nothing removes an entry because of its count.
using AtomComposition_t = std::vector<std::pair<boost::shared_ptr<const Element>, double>>;

/// A formula as (symbol, count) pairs, the form the formula parser and `CSumFormula` deliver. A
/// symbol is a table symbol, a user element definition, or a bracketed sub-formula beginning "[".
using ElementComposition_t = sumformula::SymbolCountList;

/// Building blocks held by value: (composition of one unit, multiplicity).
using BuildingBlocksList_t = std::vector<std::pair<AtomComposition_t, double>>;

/// Building blocks held through shared pointers: (composition of one unit, multiplicity).
using BuildingBlocksComposition_t = std::vector<std::pair<boost::shared_ptr<AtomComposition_t>, double>>;

/// One building block: the name its text form writes in parentheses and the atoms of one unit.
struct BuildingBlocksData {
  std::string name;
  AtomComposition_t composition;
};

}  // namespace qarn::algorithm
