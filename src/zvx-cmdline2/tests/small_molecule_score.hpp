#pragma once

#include <deisotoping-testdata/planted_features.hpp>
#include <synthcommon/truth.hpp>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace zvx_test {

/// The written features of a small-molecule run against its planted compounds.
struct SmallMoleculeScore {
  /// Features written.
  std::size_t written = 0;
  /// Features at a compound's charge and monoisotopic m/z whose retention-time range holds its apex.
  std::size_t correct = 0;
  /// Features that are not correct but lie on a compound (its retention-time range holds the
  /// compound's apex and its m/z is within the compound's envelope, one isotope spacing below
  /// the monoisotopic peak included): another isotope taken as monoisotopic, or the wrong charge.
  std::size_t misread = 0;
  /// Features beyond the first that lie on the same compound (correct or misread).
  std::size_t duplicates = 0;
  /// Features on no planted compound.
  std::size_t unrelated = 0;
  /// Compounds with a correct feature, of all planted and of those with three or more isotopes.
  std::size_t found = 0;
  std::size_t planted = 0;
  std::size_t foundThreeOrMore = 0;
  std::size_t plantedThreeOrMore = 0;
  /// One line per misread or duplicate feature (the compound, its pattern and the reading).
  std::vector<std::string> details;

  double precision() const;
  double recallThreeOrMore() const;
  SmallMoleculeScore& operator+=(SmallMoleculeScore const& other);
};

std::ostream& operator<<(std::ostream& out, SmallMoleculeScore const& s);

/// Scores the features file of a run on the compounds `compounds` (their formulas and envelopes,
/// as planted) with the generator's truth. A feature is correct when its m/z is within 0.01 or
/// 10 ppm (the larger) of the compound's monoisotopic m/z.
SmallMoleculeScore scoreSmallMolecules(std::string const& featuresFile, synthcommon::Truth const& truth,
                                       std::vector<qarn::testdata::PlantedFeature> const& compounds);

}  // namespace zvx_test
