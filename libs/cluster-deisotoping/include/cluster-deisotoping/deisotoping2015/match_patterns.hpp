#pragma once

#include <cluster-deisotoping/deisotoping2015/component_data.hpp>
#include <cluster-deisotoping/deisotoping2015/match.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
class IsotpPattern;
class PatternSource;
struct DeisotopingParameters;
}  // namespace qarn::algorithm::cluster_deisotoping

namespace qarn::algorithm::cluster_deisotoping::deisotoping2015 {

/// The components chosen for the positions of one pattern placement, one entry per pattern peak.
using ComponentSelection = std::vector<std::optional<ComponentData>>;

/// Places the expected patterns of charge `z` on a seed's grid at every start from the grid's
/// first position up to the seed, selects the fitting components of each placement and returns
/// the best acceptable match (`enforcedGood` for an `enforced` seed, else `good`), or none.
///
/// Placements are tried without additional elements first; the variant with additional elements
/// (when the source has it) only when that gave no match that passes `good`. Among equally good
/// matches the first one tried (the lowest start) stays. Each placement's pattern is asked at the
/// monoisotopic m/z estimated for its start: the seed m/z lowered by one isotope spacing
/// (1.0025 / |z|) per position between the start and the seed. A placement with fewer than
/// `required` selected components is skipped. With `trace`, every placement and its verdict are
/// written there.
std::optional<Match> matchPatterns(PatternSource& source, ComponentGrid const& grid,
                                   std::shared_ptr<DeisotopingParameters const> const& parameters,
                                   float referenceIntensity, double seedMz, std::int32_t z, std::int32_t required,
                                   bool enforced, std::ostream* trace);

/// Clears `selection` and fills it with exactly `end - start` entries, for the grid positions
/// `start` to `end - 1`: positions beyond the grid, and every position when the pattern selects
/// nothing (its most intense peak falls on an empty position or beyond the grid), get empty
/// entries. Positions are chosen by `selectComponentsOnAllPositions` for patterns without m/z
/// windows, else by `selectComponentsInMzIntervals`. Returns the number of components selected.
std::int32_t selectComponents(ComponentSelection& selection, ComponentGrid const& grid, std::int32_t start,
                              std::int32_t end, IsotpPattern const& pattern, double tolerance);

/// Appends the most intense component of each position `start` to `end - 1` (an empty entry for
/// an empty position); returns the number of components appended.
std::int32_t selectComponentsOnAllPositions(ComponentSelection& selection, ComponentGrid const& grid,
                                            std::int32_t start, std::int32_t end);

/// Appends, for each position `start + j` below `end`, its most intense component whose m/z lies
/// within the pattern's window j measured from the m/z of the most intense component at the
/// pattern's most intense peak, widened by `tolerance` (an empty entry when none does). Appends
/// nothing and returns 0 when that reference position is empty or lies beyond the grid, or when
/// `start >= end`. A logic error "in selectComponentsInMassIntervals: intervals vector too small"
/// when the pattern has fewer windows than positions.
std::int32_t selectComponentsInMzIntervals(ComponentSelection& selection, ComponentGrid const& grid,
                                           std::int32_t start, std::int32_t end, IsotpPattern const& pattern,
                                           double tolerance);

/// Appends the intensity of the most intense component of each position `start` to `end - 1`
/// (0 for an empty position); returns the number of non-empty positions.
std::int32_t getGridIntensities(std::vector<float>& out, ComponentGrid const& grid, std::int32_t start,
                                std::int32_t end);

/// 1 + the index of the last position that holds a component; 0 when none does.
std::int32_t findNonZeroEnd(ComponentGrid const& grid);

/// The monoisotopic m/z estimated for a placement `steps` positions below the seed at charge z:
/// the seed m/z lowered by steps x 1.0025 / |z| (unchanged for z = 0).
double estimatedMonoisotopicMz(double seedMz, std::int32_t steps, std::int32_t z);

}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2015
