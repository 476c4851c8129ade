#pragma once

#include <chemicaltools/averagepatterns/substance_class.hpp>

#include <boost/icl/discrete_interval.hpp>

#include <cstdint>
#include <string>

namespace qarn::algorithm::cluster_deisotoping {

/// The settings that fix a pattern source: which patterns exist, for which charges and m/z
/// ranges, and how they are grouped. Two records with equal fields describe the same source.
struct PatternParameters {
  /// Averagine class; SmallMolecules selects the patterns of the isotope-pattern file.
  SubstanceClass::name substanceClass = SubstanceClass::Peptides;
  /// Charges searched: lower() and upper() are both taken as included, although the interval is
  /// built with the library's default right-open bounds.
  boost::icl::discrete_interval<int> chargeRange{1, 5};
  /// +1 positive, -1 negative.
  std::int32_t polarity = 1;
  /// Largest angle (radians) between two unit-norm intensity profiles that still counts as similar.
  double maxIsotopePatternError = 0.2;
  /// Isotope-pattern file of the small-molecule source.
  std::string isotopePatternsFile = "isotopePatterns3.txt";
  /// First m/z window centre of the small-molecule source.
  float mzRangesStart = 50.0f;
  /// Upper m/z end of the averagine source's prebuilt range.
  float mzRangesEnd = 2000.0f;
  /// Width of the m/z windows; also the neighbourhood of similar patterns.
  float mzRangesWindowSize = 50.0f;
  /// Step between pattern-tree windows (small molecules).
  float mzRangesTreeStep = 20.0f;
  /// Step between search-interval windows (small molecules).
  float mzRangesIntervalsStep = 10.0f;
  /// Width of the averagine source's mass buckets.
  float patternMzStep = 50.0f;
  /// Halogen-likeness threshold, a fraction of the largest intensity.
  float halogenDelta = 0.05f;
  /// Sum formula of the least counts of additional elements (averagine source).
  std::string elementsLower;
  /// Sum formula of the largest counts of additional elements; empty means none.
  std::string elementsUpper;

  bool operator==(PatternParameters const&) const = default;
};

}  // namespace qarn::algorithm::cluster_deisotoping
