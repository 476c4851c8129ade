/*
 * Tests whether a series of isotope peaks read at one charge is only a part of a denser series
 * read at a multiple of that charge. One test works on grid positions: it takes neighbouring
 * correlating members of the sparser reading and looks in the finer grid for correlating
 * components between them. The other compares two finished readings by cluster ids, m/z and error.
 * Both only read their arguments and keep no state.
 */
#include <cluster-deisotoping/deisotoping2015/divided_charge_reading.hpp>

#include <algorithm>

namespace qarn::algorithm::cluster_deisotoping::deisotoping2015 {
namespace {

/// Whether the grid position of isotope position `pos` holds a component that correlates with the
/// seed (its correlation mark set and true).
bool correlatingAt(ComponentGrid const& grid, std::int64_t pos) {
  // Position 0 is the seed, stored at the middle index. With 7 positions, pos -3 maps to index 0
  // and pos 4 to index 7, which is outside and counts as not correlating.
  std::int64_t const middle = static_cast<std::int64_t>(grid.size() / 2);
  std::int64_t const index = pos + middle;
  if (index < 0 || index >= static_cast<std::int64_t>(grid.size())) return false;
  return std::any_of(grid[static_cast<std::size_t>(index)].begin(), grid[static_cast<std::size_t>(index)].end(),
                     [](ComponentData const& c) { return c.correlatesFlag.value_or(false); });
}

/// Whether `components` holds cluster `id`.
bool holds(std::vector<ComponentData> const& components, std::uint64_t id) {
  return std::any_of(components.begin(), components.end(), [id](ComponentData const& c) { return c.id == id; });
}

}  // namespace

bool readsEveryKthIsotope(std::vector<ComponentData> const& members, ComponentGrid const& multipleGrid,
                          std::int32_t k) {
  // A k below 2 leaves no positions between two neighbours to check.
  if (k < 2 || multipleGrid.empty()) return false;
  bool anyPair = false;
  auto const correlates = [](ComponentData const& c) { return c.correlatesFlag.value_or(false); };
  for (ComponentData const& low : members) {
    if (!correlates(low)) continue;
    bool const neighbour = std::any_of(members.begin(), members.end(),
                                       [&](ComponentData const& c) { return c.pos == low.pos + 1 && correlates(c); });
    if (!neighbour) continue;
    anyPair = true;
    // One step of the members spans k steps of the finer grid. For k = 3 and low.pos = -1, the
    // pair sits at -3 and 0, so -2 and -1 must both correlate; a single gap rejects the whole
    // reading.
    for (std::int32_t j = 1; j < k; ++j) {
      if (!correlatingAt(multipleGrid, static_cast<std::int64_t>(k) * low.pos + j)) return false;
    }
  }
  // Without a correlating neighbour pair nothing was tested, so the answer is false rather than
  // vacuously true.
  return anyPair;
}

bool explainsFractionalReading(std::vector<ComponentData> const& lowerMembers, double lowerError,
                               std::vector<ComponentData> const& multipleMembers, double multipleError) {
  // The error must be strictly smaller; equal errors, or a NaN on either side, give false.
  if (lowerMembers.empty() || !(multipleError < lowerError)) return false;
  if (!std::all_of(lowerMembers.begin(), lowerMembers.end(),
                   [&](ComponentData const& c) { return holds(multipleMembers, c.id); })) {
    return false;
  }
  auto const range = std::minmax_element(lowerMembers.begin(), lowerMembers.end(),
                                         [](ComponentData const& a, ComponentData const& b) { return a.mz < b.mz; });
  double const lightest = range.first->mz;
  double const heaviest = range.second->mz;
  // Strict bounds matter: an extra member that merely extends the series at either end does not
  // show that the lower reading skips peaks.
  return std::any_of(multipleMembers.begin(), multipleMembers.end(), [&](ComponentData const& m) {
    return !holds(lowerMembers, m.id) && m.mz > lightest && m.mz < heaviest;
  });
}

}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2015
