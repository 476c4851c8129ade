#pragma once

#include <cluster-deisotoping/pattern_source.hpp>
#include <cluster-deisotoping/pattern_trees.hpp>

#include <cstdint>
#include <memory>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {

struct PatternParameters;

/// The pattern source of small molecules: measured (or precomputed) patterns of the
/// isotope-pattern file instead of an averagine model. The patterns are grouped into overlapping
/// m/z windows; a request takes the window nearest to its mass and, in it, the pattern whose
/// unit-norm intensity profile is nearest to the measured intensities.
///
/// Halogen-like patterns (alternating profiles) and the search intervals of all patterns serve
/// charges 1 and 2 of either sign; the non-halogen-like patterns and their intervals alone serve
/// every other charge. Immutable after construction; a clone is an independent deep copy.
class SmallMoleculesPatternSource final : public PatternSource {
public:
  /// Reads the file (`readPatterns`) and builds the tree and search-interval lists of all and of
  /// the non-halogen-like patterns. The file's events pass through; window settings that are not
  /// positive finite numbers fail with a logic error naming the field.
  explicit SmallMoleculesPatternSource(PatternParameters const& parameters);

  /// The nearest pattern of the window nearest to the mass of `mz` at `charge`, converted to
  /// `charge`. Fails with "noPatternTrees" when no window serves the charge, "emptyPatternTree"
  /// when the window has no pattern, and a logic error without `intensities`. The flag is not
  /// used.
  IsotpPattern getPattern(double mz, std::int32_t charge, std::vector<float> const* intensities,
                          bool additionalElements) override;
  /// A `SmallMoleculesMzPredictor` for the seed m/z and the search intervals of the window
  /// nearest to its mass; a logic error when no window serves the charge.
  std::shared_ptr<MzPredictor> getPredictor(double mz, std::int32_t charge, double tolerance) override;
  /// Always true: the pattern depends on the measured intensities.
  bool multiplePatterns(bool additionalElements) const override;
  /// Always false.
  bool additionalElementsAvailable() const override;
  std::shared_ptr<PatternSource> clone() const override;

  PatternTreeList const& allTrees() const { return m_allTrees; }
  PatternTreeList const& nonHalogenTrees() const { return m_nonHalogenTrees; }
  SearchIntervalList const& allSearchIntervals() const { return m_allSearchIntervals; }
  SearchIntervalList const& nonHalogenSearchIntervals() const { return m_nonHalogenSearchIntervals; }

private:
  SmallMoleculesPatternSource(SmallMoleculesPatternSource const&) = default;

  PatternTreeList m_allTrees;
  PatternTreeList m_nonHalogenTrees;
  SearchIntervalList m_allSearchIntervals;
  SearchIntervalList m_nonHalogenSearchIntervals;
};

}  // namespace qarn::algorithm::cluster_deisotoping
