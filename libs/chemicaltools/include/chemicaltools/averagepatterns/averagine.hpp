#pragma once

#include <chemicaltools/atom_composition.hpp>
#include <chemicaltools/averagepatterns/average_isotope_pattern.hpp>
#include <chemicaltools/averagepatterns/isotope_pattern_table.hpp>
#include <chemicaltools/averagepatterns/substance_class.hpp>
#include <chemicaltools/perio_tab.hpp>

namespace qarn::algorithm {

/// The averagine composition of a neutral mass: the class's element counts per averagine unit
/// times mass / unit mass, fractional and not rounded, in the class's element order:
///
///   Peptides          unit 111.125    C 4.9384, H 7.7583, N 1.3577, O 1.4773, S 0.0417
///   Glycans           unit 162.0523   C 6, H 10, N 0.3, O 5
///   Oligonucleotides  unit 308.759    C 9.81, H 12.313, N 3.69, O 6, P 1
///
/// `SmallMolecules` and any other value have no averagine: the composition is empty. The elements
/// are looked up in `table` (only read); a table that lacks one throws `std::invalid_argument`
/// naming the symbol.
AtomComposition_t exactAveragine(double mass, SubstanceClass::name substanceClass, PerioTab const& table);

/// The averagine pattern of an m/z at a charge: the mass m/z x |charge| (the m/z itself for charge
/// 0) is modelled with `exactAveragine` and its emass peaks are computed at `charge` (resolution
/// 15000). Every peak up to and including the first most intense one is kept; after it only the
/// peaks whose relative intensity lies strictly above `threshold` remain. m/z ascending,
/// intensities relative to the strongest peak (1.0). Without peaks (a class without averagine) the
/// empty pattern.
AverageIsotopePattern averageIsotopePatternWithThreshold(double mz, int charge, double threshold,
                                                         SubstanceClass::name substanceClass, PerioTab const& table);

/// The averagine pattern of an m/z at a charge as a table: the peaks above 1e-5 of the strongest,
/// m/z ascending, each row with an empty merged-peaks table. Empty for a class without averagine.
IsotopePattern::Table averagineIsotopePattern(double mz, int charge, SubstanceClass::name substanceClass,
                                              PerioTab const& table);

}  // namespace qarn::algorithm
