#pragma once

#include <chemicaltools/perio_tab.hpp>

#include <boost/shared_ptr.hpp>

namespace qarn::algorithm::test {

/// A table built like the process table (built-in data, normalised, pure-isotope atoms), without
/// the singleton; built once and only read.
PerioTab const& builtinTable();

/// A new table sharing the built-in table's elements, for tests that enter elements.
boost::shared_ptr<PerioTab> builtinCopy();

/// A small normalised table with carbon (isotopes 12 and 13 only), nitrogen, oxygen, hydrogen,
/// deuterium "D" and "Xa", an element of atomic number 0 with isotopes 13.1 and 14.2 (0.5 each)
/// whose exact masses differ from those of carbon-13 and nitrogen-14.
boost::shared_ptr<PerioTab> smallTable();

}  // namespace qarn::algorithm::test
