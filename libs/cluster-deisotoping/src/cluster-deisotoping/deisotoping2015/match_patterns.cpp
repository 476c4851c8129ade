#include <cluster-deisotoping/deisotoping2015/match_patterns.hpp>

#include <cluster-deisotoping/isotope_steps.hpp>
#include <cluster-deisotoping/isotp_pattern.hpp>
#include <cluster-deisotoping/misc/helper.hpp>
#include <cluster-deisotoping/misc/scratch_lease.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>
#include <cluster-deisotoping/pattern_source.hpp>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace qarn::algorithm::cluster_deisotoping::deisotoping2015 {
namespace {

/// The distance of neighbouring isotopes assumed for the monoisotopic estimate.
constexpr double kIsotopeSpacing = 1.0025;

std::int32_t gridSize(ComponentGrid const& grid) { return static_cast<std::int32_t>(grid.size()); }

/// A small molecule's match whose first position holds a member of at least this share of the
/// seed's intensity is evidence of the monoisotopic peak there: well above the noise, as the
/// weakest first peak of a common envelope (four bromine atoms: a sixth of the largest) is.
constexpr float kFirstMemberShare = 0.1f;

/// Small molecules: whether `full` starts two or more positions below `upper` with a first member
/// well above the noise, so that `upper` leaves out the first members of the envelope that `full`
/// reads (the strong M+2 peak of a chlorine or bromine compound taken for monoisotopic).
bool leavesOutFirstMembers(Match& upper, Match& full, float seedIntensity) {
  if (full.patternStart + 2 > upper.patternStart) return false;
  if (!full.monoisotopicExists() || !full.components.front()) return false;
  return full.components.front()->intensity >= kFirstMemberShare * seedIntensity;
}

/// Small molecules: the intensities of positions `start` to `end` taking at each position the
/// most intense candidate whose distance from the seed (grid index `s`) is a whole number of
/// isotope steps of a small molecule; a position without one counts 0. Whether any position's
/// intensity differs from that of its most intense candidate (another ion's peak a few tens of
/// ppm beside the isotope: the pattern looked up on those intensities is another's).
bool getStepIntensities(std::vector<float>& out, ComponentGrid const& grid, std::int32_t start, std::int32_t end,
                        std::int32_t s, double seedMz, std::int32_t z, double tolerance) {
  bool differs = false;
  double const charge = static_cast<double>(std::abs(z));
  for (std::int32_t i = std::max(start, 0); i < std::min(end, gridSize(grid)); ++i) {
    auto const& position = grid[static_cast<std::size_t>(i)];
    float value = 0.0f;
    if (i == s) {
      value = position.empty() ? 0.0f : position.front().intensity;
    } else {
      for (ComponentData const& c : position) {
        if (atIsotopeSteps(std::abs(c.mz - seedMz) * charge, std::abs(i - s), tolerance * charge)) {
          value = c.intensity;
          break;
        }
      }
    }
    if (value != (position.empty() ? 0.0f : position.front().intensity)) differs = true;
    out.push_back(value);
  }
  return differs;
}

/// What the pattern matching of one thread keeps from one call to the next, so that judging a
/// placement allocates nothing once the buffers have grown: the candidate patterns of a placement
/// (the first few current), the selection and intensities of the grid, and two matches, the one
/// being judged and the best so far, which trade places when the judged one wins.
struct MatchScratch {
  std::vector<IsotpPattern> patterns;
  ComponentSelection selection;
  std::vector<float> intensities;
  std::vector<float> stepIntensities;
  std::optional<Match> judged;
  std::optional<Match> best;
};

/// The next of the candidate patterns of a placement, `used` of them taken before.
IsotpPattern& nextPattern(std::vector<IsotpPattern>& patterns, std::size_t& used) {
  if (used == patterns.size()) patterns.emplace_back();
  return patterns[used++];
}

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

  // Without, then with additional elements where the source has them.
  constexpr std::array<bool, 2> kVariants{false, true};
  std::size_t const variants = source.additionalElementsAvailable() ? 2 : 1;

  ScratchLease<MatchScratch> lease;
  MatchScratch& scratch = lease.get();
  bool found = false;
  // The best match so far moves out to the caller.
  auto const result = [&]() -> std::optional<Match> {
    if (!found) return std::nullopt;
    return std::move(scratch.best);
  };
  for (std::size_t v = 0; v < variants; ++v) {
    bool const a = kVariants[v];
    for (std::int32_t f = 0; f <= s; ++f) {
      double const m0 = estimatedMonoisotopicMz(seedMz, s - f, z);
      double const tolerance = params.massToleranceAt(m0);
      std::size_t used = 0;
      if (source.multiplePatterns(a)) {
        for (std::int32_t e = std::max(f + required, half); e <= std::min(f + half, eMax); ++e) {
          scratch.intensities.clear();
          if (getGridIntensities(scratch.intensities, grid, f, e) < required) continue;
          source.fillPattern(nextPattern(scratch.patterns, used), m0, z, &scratch.intensities, a);
          // Small molecules: the pattern of the peaks at isotope steps from the seed too, where
          // another ion's peak beside an isotope is the most intense candidate there.
          if (params.substanceClass != SubstanceClass::SmallMolecules) continue;
          scratch.stepIntensities.clear();
          if (getStepIntensities(scratch.stepIntensities, grid, f, e, s, seedMz, z, tolerance)) {
            source.fillPattern(nextPattern(scratch.patterns, used), m0, z, &scratch.stepIntensities, a);
          }
        }
      } else {
        source.fillPattern(nextPattern(scratch.patterns, used), m0, z, nullptr, a);
      }
      for (std::size_t k = 0; k < used; ++k) {
        IsotpPattern const& p = scratch.patterns[k];
        auto const length = static_cast<std::int32_t>(p.masses.size());
        if (!(s < f + length)) continue;
        std::int32_t const end = f + length;
        std::int32_t const count = selectComponents(scratch.selection, grid, f, end, p, tolerance);
        if (count < required) {
          if (trace) *trace << "   " << f << " to " << end << ": not enough isotopes: " << count << '\n';
          continue;
        }
        // Untraced, a placement whose seed is not essential is rejected before the rest of its
        // markers are made.
        if (scratch.judged && trace) {
          scratch.judged->assign(f, s, p.intensities, p.masses, scratch.selection, referenceIntensity, a, parameters);
        } else if (scratch.judged) {
          scratch.judged->assignIfSeedEssential(f, s, p.intensities, p.masses, scratch.selection, referenceIntensity, a,
                                                parameters);
        } else {
          scratch.judged.emplace(f, s, p.intensities, p.masses, scratch.selection, referenceIntensity, a, parameters);
        }
        Match& m = *scratch.judged;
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
        if (!found) {
          scratch.judged.swap(scratch.best);
          found = true;
          if (trace) *trace << "   ===> ACCEPT (BEST SO FAR)!\n";
          continue;
        }
        Match& best = *scratch.best;
        if (params.substanceClass == SubstanceClass::SmallMolecules && !grid[static_cast<std::size_t>(s)].empty()) {
          float const seedIntensity = grid[static_cast<std::size_t>(s)].front().intensity;
          if (leavesOutFirstMembers(m, best, seedIntensity)) {
            if (trace) *trace << "   => NOT ACCEPTED: leaves out the first members of the best so far\n";
            continue;
          }
          if (leavesOutFirstMembers(best, m, seedIntensity)) {
            scratch.judged.swap(scratch.best);
            if (trace) *trace << "   ===> ACCEPT (BEST SO FAR, THE BEST LEAVES OUT ITS FIRST MEMBERS)!\n";
            continue;
          }
        }
        if (!m.quality) m.calcQuality();
        if (!best.quality) best.calcQuality();
        bool const better = trace ? m.quality->traceBetterThan(*best.quality, params, *trace, 9)
                                  : m.quality->betterThan(*best.quality, params);
        if (better) {
          scratch.judged.swap(scratch.best);
          if (trace) *trace << "   ===> ACCEPT (BEST SO FAR)!\n";
        } else if (trace) {
          *trace << "   => ACCEPT\n";
        }
      }
    }
    if (found && scratch.best->good()) return result();
  }
  return result();
}

}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2015
