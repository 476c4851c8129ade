#include <cluster-deisotoping/deisotoping2015/match_patterns.hpp>

#include <cluster-deisotoping/isotp_pattern.hpp>
#include <cluster-deisotoping/misc/helper.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>
#include <cluster-deisotoping/pattern_source.hpp>

#include <algorithm>
#include <cstdlib>

namespace qarn::algorithm::cluster_deisotoping::deisotoping2015 {
namespace {

/// The distance of neighbouring isotopes assumed for the monoisotopic estimate.
constexpr double kIsotopeSpacing = 1.0025;

std::int32_t gridSize(ComponentGrid const& grid) { return static_cast<std::int32_t>(grid.size()); }

}  // namespace

double estimatedMonoisotopicMz(double seedMz, std::int32_t steps, std::int32_t z) {
  if (z == 0) return seedMz;
  return seedMz - static_cast<double>(steps) * kIsotopeSpacing / static_cast<double>(std::abs(z));
}

std::int32_t getGridIntensities(std::vector<float>& out, ComponentGrid const& grid, std::int32_t start,
                                std::int32_t end) {
  std::int32_t count = 0;
  for (std::int32_t i = std::max(start, 0); i < std::min(end, gridSize(grid)); ++i) {
    auto const& position = grid[static_cast<std::size_t>(i)];
    if (position.empty()) {
      out.push_back(0.0f);
    } else {
      out.push_back(position.front().intensity);
      ++count;
    }
  }
  return count;
}

std::int32_t findNonZeroEnd(ComponentGrid const& grid) {
  for (std::int32_t i = gridSize(grid) - 1; i >= 0; --i) {
    if (!grid[static_cast<std::size_t>(i)].empty()) return i + 1;
  }
  return 0;
}

std::int32_t selectComponentsOnAllPositions(ComponentSelection& selection, ComponentGrid const& grid,
                                            std::int32_t start, std::int32_t end) {
  std::int32_t count = 0;
  for (std::int32_t i = start; i < end; ++i) {
    bool const inside = i >= 0 && i < gridSize(grid);
    if (inside && !grid[static_cast<std::size_t>(i)].empty()) {
      selection.emplace_back(grid[static_cast<std::size_t>(i)].front());
      ++count;
    } else {
      selection.emplace_back();
    }
  }
  return count;
}

std::int32_t selectComponentsInMzIntervals(ComponentSelection& selection, ComponentGrid const& grid,
                                           std::int32_t start, std::int32_t end, IsotpPattern const& pattern,
                                           double tolerance) {
  std::int32_t const n = end - start;
  if (n > 0 && pattern.intervals.size() < static_cast<std::size_t>(n)) {
    throwLogic("in selectComponentsInMassIntervals: intervals vector too small");
  }
  if (start >= end || start < 0) return 0;
  std::int32_t const reference = start + pattern.maxPeakIndex;
  // A most intense peak beyond the grid (or outside the pattern) selects nothing.
  if (pattern.maxPeakIndex < 0 || reference >= gridSize(grid)) return 0;
  auto const& referencePosition = grid[static_cast<std::size_t>(reference)];
  if (referencePosition.empty()) return 0;
  double const r = referencePosition.front().mz;
  std::int32_t count = 0;
  for (std::int32_t j = 0; j < n; ++j) {
    std::int32_t const i = start + j;
    ClosedInterval<float> const& window = pattern.intervals[static_cast<std::size_t>(j)];
    std::optional<ComponentData> chosen;
    if (i < gridSize(grid)) {
      for (ComponentData const& c : grid[static_cast<std::size_t>(i)]) {
        if (static_cast<double>(window.lower) + (r - tolerance) <= c.mz &&
            c.mz <= static_cast<double>(window.upper) + (r + tolerance)) {
          chosen = c;
          break;
        }
      }
    }
    if (chosen) ++count;
    selection.push_back(chosen);
  }
  return count;
}

std::int32_t selectComponents(ComponentSelection& selection, ComponentGrid const& grid, std::int32_t start,
                              std::int32_t end, IsotpPattern const& pattern, double tolerance) {
  selection.clear();
  std::int32_t const last = std::min(end, gridSize(grid));
  std::int32_t const count =
      pattern.intervals.empty() ? selectComponentsOnAllPositions(selection, grid, start, last)
                                : selectComponentsInMzIntervals(selection, grid, start, last, pattern, tolerance);
  // Always one entry per position: a pattern that selected nothing gets empty entries, so that
  // the selection never falls short of the pattern it is judged against.
  std::size_t const wanted = static_cast<std::size_t>(std::max(end - start, 0));
  while (selection.size() < wanted) selection.emplace_back();
  return count;
}

std::optional<Match> matchPatterns(PatternSource& source, ComponentGrid const& grid,
                                   std::shared_ptr<DeisotopingParameters const> const& parameters,
                                   float referenceIntensity, double seedMz, std::int32_t z, std::int32_t required,
                                   bool enforced, std::ostream* trace) {
  DeisotopingParameters const& params = *parameters;
  std::int32_t const g = gridSize(grid);
  std::int32_t const eMax = findNonZeroEnd(grid);
  std::int32_t const half = (g + 1) / 2;
  std::int32_t const s = half - 1;
  if (trace) *trace << ">>>>>>>>> potential matches ...\n";

  std::vector<bool> variants{false};
  if (source.additionalElementsAvailable()) variants.push_back(true);

  std::optional<Match> best;
  std::vector<IsotpPattern> candidates;
  ComponentSelection selection;
  std::vector<float> intensities;
  for (bool const a : variants) {
    for (std::int32_t f = 0; f <= s; ++f) {
      double const m0 = estimatedMonoisotopicMz(seedMz, s - f, z);
      double const tolerance = params.massToleranceAt(m0);
      candidates.clear();
      if (source.multiplePatterns(a)) {
        for (std::int32_t e = std::max(f + required, half); e <= std::min(f + half, eMax); ++e) {
          intensities.clear();
          if (getGridIntensities(intensities, grid, f, e) < required) continue;
          candidates.push_back(source.getPattern(m0, z, &intensities, a));
        }
      } else {
        candidates.push_back(source.getPattern(m0, z, nullptr, a));
      }
      for (IsotpPattern const& p : candidates) {
        auto const length = static_cast<std::int32_t>(p.masses.size());
        if (!(s < f + length)) continue;
        std::int32_t const end = f + length;
        std::int32_t const count = selectComponents(selection, grid, f, end, p, tolerance);
        if (count < required) {
          if (trace) *trace << "   " << f << " to " << end << ": not enough isotopes: " << count << '\n';
          continue;
        }
        Match m(f, s, p.intensities, p.masses, selection, referenceIntensity, a, parameters);
        if (trace) m.print(*trace);
        if (!m.isSeedEssential()) {
          if (trace) *trace << "   => NOT ACCEPTED (SEED NOT ESSENTIAL)\n";
          continue;
        }
        bool const ok = enforced ? m.enforcedGood() : m.good();
        if (!ok) {
          if (trace) *trace << "   => NOT ACCEPTED: " << m.notAcceptedReason(enforced) << '\n';
          continue;
        }
        if (!best) {
          best = std::move(m);
          if (trace) *trace << "   ===> ACCEPT (BEST SO FAR)!\n";
          continue;
        }
        if (!m.quality) m.calcQuality();
        if (!best->quality) best->calcQuality();
        bool const better = trace ? m.quality->traceBetterThan(*best->quality, params, *trace, 9)
                                  : m.quality->betterThan(*best->quality, params);
        if (better) {
          best = std::move(m);
          if (trace) *trace << "   ===> ACCEPT (BEST SO FAR)!\n";
        } else if (trace) {
          *trace << "   => ACCEPT\n";
        }
      }
    }
    if (best && best->good()) return best;
  }
  return best;
}

}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2015
