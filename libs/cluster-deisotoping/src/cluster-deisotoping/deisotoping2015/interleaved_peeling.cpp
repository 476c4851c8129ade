/*
 * Splits the intensity of overlapping isotope patterns between two ions and judges the readings
 * that result. Grids hold the candidate components per isotope position with the seed at index
 * size / 2, and the functions that build one return a new grid or nullopt, leaving the input grid
 * as it was. Intensity is divided either by subtracting one match's scaled pattern or by fitting
 * both patterns together; other functions re-centre or thin a grid so that it can be read from
 * another seed. The remaining predicates compare matches by the cluster ids of their members.
 * Matches are taken by non-const reference because membership, and in one case the error and
 * scale, is filled in on demand.
 */
#include <cluster-deisotoping/deisotoping2015/interleaved_peeling.hpp>

#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping::deisotoping2015 {
namespace {

// Must run before memberPosition or holds is used on a match, since those index members for each
// pattern position without checking that it was filled.
void ensureMembership(Match& match) {
  if (match.members.empty()) match.calcMembership();
}

/// The member position of `match` that holds input cluster `id`; none when no member does.
std::optional<std::size_t> memberPosition(Match const& match, std::uint64_t id) {
  for (std::size_t i = 0; i < match.pattern.size(); ++i) {
    if (match.members[i] && match.components[i] && match.components[i]->id == id) return i;
  }
  return std::nullopt;
}

/// Drops the components of a grid position that nothing is left of and orders the rest by
/// descending intensity; false when the seed's position (`seed`) is left empty.
bool settle(std::vector<ComponentData>& position, bool seed) {
  // The negated comparison also drops a NaN intensity, which would break the ordering the sort
  // relies on.
  std::erase_if(position, [](ComponentData const& c) { return !(c.intensity > 0.0f); });
  if (seed && position.empty()) return false;
  std::stable_sort(position.begin(), position.end(),
                   [](ComponentData const& a, ComponentData const& b) { return a.intensity > b.intensity; });
  return true;
}

bool holds(Match const& match, std::uint64_t id) { return memberPosition(match, id).has_value(); }

}  // namespace

// Takes the smallest intensity-to-pattern ratio over the essential members, so that the scaled
// pattern exceeds none of them. Intensities 100 and 60 on patterns 1.0 and 0.5 give ratios 100 and
// 120, hence a scale of 100. Returns nullopt when no essential member has both values positive.
std::optional<double> explainedScale(Match& match) {
  ensureMembership(match);
  std::optional<double> scale;
  for (std::size_t i = 0; i < match.pattern.size(); ++i) {
    if (!match.members[i] || !match.essential[i] || !match.components[i]) continue;
    double const p = static_cast<double>(match.pattern[i]);
    double const d = static_cast<double>(match.components[i]->intensity);
    if (!(p > 0.0) || !(d > 0.0)) continue;
    double const ratio = d / p;
    if (!scale || ratio < *scale) scale = ratio;
  }
  if (scale && !std::isfinite(*scale)) return std::nullopt;
  return scale;
}

// Subtracts the scaled pattern of `match` from the clusters it shares with the grid, matched by id
// and not by position. With scale 100, a cluster of 60 under pattern 0.5 keeps 10, while one of
// 100 under pattern 1.0 is used up and dropped. Fails when that empties the seed position, as
// there is then nothing left to read from.
std::optional<ComponentGrid> withoutExplained(ComponentGrid const& grid, Match& match) {
  std::optional<double> const scale = explainedScale(match);
  if (!scale || grid.empty()) return std::nullopt;
  ComponentGrid out = grid;
  std::size_t const seedIndex = out.size() / 2;
  for (std::size_t g = 0; g < out.size(); ++g) {
    std::vector<ComponentData>& position = out[g];
    for (ComponentData& c : position) {
      std::optional<std::size_t> const at = memberPosition(match, c.id);
      if (!at) continue;
      double const explained = *scale * static_cast<double>(match.pattern[*at]);
      if (!(explained > 0.0)) continue;
      c.intensity = static_cast<float>(static_cast<double>(c.intensity) - explained);
      // The cluster's elution is mostly that of the ion `match` explains: where it correlates
      // with that ion, what is left of it is not judged against the grid's seed by it.
      std::optional<bool> const explainedCorrelates = match.components[*at]->correlatesFlag;
      // The mark is only ever raised here; a component that `match` does not mark as correlating
      // keeps the value it had.
      if (explainedCorrelates && *explainedCorrelates) c.correlatesFlag = true;
    }
    if (!settle(position, g == seedIndex)) return std::nullopt;
  }
  return out;
}

namespace {

/// The pattern intensity that `match` puts on input cluster `id` (0 when no member holds it).
double patternOn(Match const& match, std::uint64_t id) {
  std::optional<std::size_t> const at = memberPosition(match, id);
  return at ? static_cast<double>(match.pattern[*at]) : 0.0;
}

/// Adds one cluster's terms to the normal equations of the two-scale fit.
struct JointSums {
  double oo = 0.0, ss = 0.0, os = 0.0, od = 0.0, sd = 0.0;
  void add(double po, double ps, double d) {
    oo += po * po;
    ss += ps * ps;
    os += po * ps;
    od += po * d;
    sd += ps * d;
  }
};

}  // namespace

// Fits scales a for `other` and b for `reading` by least squares, minimising the squared
// difference between a * po + b * ps and the held intensity over the clusters either pattern
// covers. The held intensity is used because `intensity` may already have had a share removed.
// Shared clusters are then divided in proportion to the two fitted contributions.
std::optional<ComponentGrid> jointlyShared(ComponentGrid const& grid, Match& other, Match& reading) {
  ensureMembership(other);
  ensureMembership(reading);
  if (grid.empty()) return std::nullopt;
  // The reading's pattern on the component `c` at grid index `g`: on its member there, or on a
  // cluster of the other ion where the reading has no component (the peel emptied it).
  auto const readingPattern = [&](std::size_t g, ComponentData const& c) {
    // patternStart is the grid index of the first pattern entry, so grid index 5 with patternStart
    // 3 reads pattern entry 2.
    auto const i = static_cast<std::int64_t>(g) - reading.patternStart;
    if (i < 0 || i >= static_cast<std::int64_t>(reading.pattern.size())) return 0.0;
    auto const k = static_cast<std::size_t>(i);
    std::optional<ComponentData> const& held = reading.components[k];
    bool const applies = held ? reading.members[k] && held->id == c.id : holds(other, c.id);
    return applies ? static_cast<double>(reading.pattern[k]) : 0.0;
  };
  JointSums sums;
  for (std::size_t g = 0; g < grid.size(); ++g) {
    for (ComponentData const& c : grid[g]) {
      double const po = patternOn(other, c.id);
      double const ps = readingPattern(g, c);
      // Components neither ion covers stay out of the sums, so unrelated peaks do not pull on the
      // scales.
      if (po > 0.0 || ps > 0.0) sums.add(po, ps, static_cast<double>(c.heldIntensity));
    }
  }
  // The other ion's own peaks outside this grid.
  auto const inGrid = [&](std::uint64_t id) {
    for (auto const& position : grid) {
      for (ComponentData const& c : position) {
        if (c.id == id) return true;
      }
    }
    return false;
  };
  // These peaks carry no pattern of the reading, so they constrain the other ion's scale alone and
  // help to tell the two apart. Skipping ids found in the grid keeps a cluster from being counted
  // twice.
  for (std::size_t i = 0; i < other.pattern.size(); ++i) {
    if (!other.members[i] || !other.components[i] || inGrid(other.components[i]->id)) continue;
    sums.add(static_cast<double>(other.pattern[i]), 0.0, static_cast<double>(other.components[i]->heldIntensity));
  }
  double const det = sums.oo * sums.ss - sums.os * sums.os;
  // The determinant approaches zero when the two patterns are proportional on the same clusters,
  // where no unique split exists. The threshold is relative to oo * ss, so it does not depend on
  // the patterns' magnitude, and it also rejects a pattern with no terms at all.
  if (!(det > 1e-9 * sums.oo * sums.ss)) return std::nullopt;
  double const a = (sums.od * sums.ss - sums.sd * sums.os) / det;
  double const b = (sums.sd * sums.oo - sums.od * sums.os) / det;
  if (!(a > 0.0) || !(b > 0.0) || !std::isfinite(a) || !std::isfinite(b)) return std::nullopt;

  ComponentGrid out = grid;
  std::size_t const seedIndex = out.size() / 2;
  for (std::size_t g = 0; g < out.size(); ++g) {
    std::vector<ComponentData>& position = out[g];
    for (ComponentData& c : position) {
      std::optional<std::size_t> const at = memberPosition(other, c.id);
      if (!at) continue;
      double const po = a * static_cast<double>(other.pattern[*at]);
      double const ps = b * readingPattern(g, c);
      double const held = static_cast<double>(c.heldIntensity);
      // Where both ions contribute, the whole held intensity is divided: held 90 with po 20 and ps
      // 40 leaves 90 * 40 / 60 = 60. Where the reading predicts nothing, only the remainder 90 -
      // 20 = 70 stays, and a remainder of zero or less is removed by settle.
      c.intensity = static_cast<float>(ps > 0.0 ? held * ps / (po + ps) : held - po);
      std::optional<bool> const explainedCorrelates = other.components[*at]->correlatesFlag;
      if (explainedCorrelates && *explainedCorrelates) c.correlatesFlag = true;
    }
    if (!settle(position, g == seedIndex)) return std::nullopt;
  }
  return out;
}

// Moves the position after the seed into the middle. For 5 positions, indices 3 and 4 land on 2
// and 3; index 4 and everything below the middle stay empty, so the old seed is not in the result.
std::optional<ComponentGrid> aboveTheSeed(ComponentGrid const& grid) {
  std::size_t const middle = grid.size() / 2;
  if (middle + 1 >= grid.size() || grid[middle + 1].empty()) return std::nullopt;
  ComponentGrid out(grid.size());
  for (std::size_t g = middle; g + 1 < grid.size(); ++g) out[g] = grid[g + 1];
  return out;
}

// Keeps the grid's size and only clears the lower positions, so the seed index remains valid.
std::optional<ComponentGrid> fromTheSeed(ComponentGrid const& grid) {
  std::size_t const middle = grid.size() / 2;
  if (middle >= grid.size() || grid[middle].empty()) return std::nullopt;
  ComponentGrid out = grid;
  for (std::size_t g = 0; g < middle; ++g) out[g].clear();
  return out;
}

// Centres on the position just below the seed and takes every second one from there, so the seed's
// own position is left out.
std::optional<ComponentGrid> halfStepBelowTheSeed(ComponentGrid const& grid, std::size_t side) {
  std::size_t const middle = grid.size() / 2;
  if (middle < 1) return std::nullopt;
  return halfStepSeries(grid, middle - 1, side);
}

// Picks every second position around `centre`, which turns the grid into one of half the charge's
// spacing, with `centre` at index `side`. For centre 4 and side 2 it reads indices 0, 2, 4, 6 and
// 8; those outside the grid leave an empty position, so the result has 2 * side + 1 entries
// regardless.
std::optional<ComponentGrid> halfStepSeries(ComponentGrid const& grid, std::size_t centre, std::size_t side) {
  if (centre >= grid.size() || grid[centre].empty()) return std::nullopt;
  ComponentGrid out(2 * side + 1);
  auto const from = static_cast<std::int64_t>(centre);
  auto const half = static_cast<std::int64_t>(side);
  for (std::int64_t k = -half; k <= half; ++k) {
    std::int64_t const g = from + 2 * k;
    if (g < 0 || g >= static_cast<std::int64_t>(grid.size())) continue;
    out[static_cast<std::size_t>(half + k)] = grid[static_cast<std::size_t>(g)];
  }
  return out;
}

// Shifts the grid so that `centre` becomes the middle, at unchanged size. With 7 positions and
// centre 4 the shift is 1: index 0 falls off and the last position is left empty.
std::optional<ComponentGrid> centredOn(ComponentGrid const& grid, std::size_t centre) {
  if (centre >= grid.size() || grid[centre].empty()) return std::nullopt;
  ComponentGrid out(grid.size());
  auto const shift = static_cast<std::int64_t>(centre) - static_cast<std::int64_t>(grid.size() / 2);
  for (std::size_t g = 0; g < out.size(); ++g) {
    std::int64_t const from = static_cast<std::int64_t>(g) + shift;
    if (from < 0 || from >= static_cast<std::int64_t>(grid.size())) continue;
    out[g] = grid[static_cast<std::size_t>(from)];
  }
  return out;
}

// Accepts a reading that starts at its seed, when each member correlates and reaches a set share
// of what the first peak predicts. Only the lower side is bounded, since another ion may add
// intensity to a later peak.
bool soundShortReading(Match& match) {
  DeisotopingParameters const& p = *match.params;
  if (match.seedPos != 0 || !match.enforcedGood()) return false;
  ensureMembership(match);
  if (match.members.empty() || !match.members[0] || !match.components[0]) return false;
  double const first = static_cast<double>(match.components[0]->intensity);
  double const firstPattern = static_cast<double>(match.pattern[0]);
  if (!(first > 0.0) || !(firstPattern > 0.0)) return false;
  for (std::size_t i = 0; i < match.pattern.size(); ++i) {
    if (!match.members[i] || !match.components[i]) continue;
    std::optional<bool> const correlates = match.components[i]->correlatesFlag;
    // An unset mark counts as a failure here, just like false.
    if (!correlates || !*correlates) return false;
    // A later peak holds at least this ion's own share (a shared one holds the other's besides).
    double const predicted = first / firstPattern * static_cast<double>(match.pattern[i]);
    if (static_cast<double>(match.components[i]->intensity) < p.interleavedShortReadingShare * predicted) return false;
  }
  // A negative error or scale triggers the calculation, which has to come before the error is
  // compared.
  if (match.error < 0.0 || match.scaleIntensities < 0.0) match.calcErrorAndScale();
  return match.error <= p.maxIsotopePatternError;
}

bool holdsOwnMonoisotopic(Match& match, Match& other) {
  ensureMembership(match);
  ensureMembership(other);
  if (match.members.empty() || !match.members[0] || !match.components[0]) return false;
  return !holds(other, match.components[0]->id);
}

std::size_t ownMemberCount(Match& match, Match& other) {
  ensureMembership(match);
  ensureMembership(other);
  std::size_t count = 0;
  for (std::size_t i = 0; i < match.pattern.size(); ++i) {
    if (match.members[i] && match.components[i] && !holds(other, match.components[i]->id)) ++count;
  }
  return count;
}

// Is true for a reading without members, so callers must establish elsewhere that the reading is
// usable.
bool membersHeldByEither(Match& reading, Match& first, Match& second) {
  ensureMembership(reading);
  ensureMembership(first);
  ensureMembership(second);
  for (std::size_t i = 0; i < reading.pattern.size(); ++i) {
    if (!reading.members[i] || !reading.components[i]) continue;
    std::uint64_t const id = reading.components[i]->id;
    if (!holds(first, id) && !holds(second, id)) return false;
  }
  return true;
}

// Holds when `high` fits strictly better than `mixed`, has a first peak that `low` lacks, and the
// two together cover each member of `mixed`: its peaks are then accounted for by two ions.
bool mixesTwoIons(Match& mixed, Match& low, Match& high) {
  if (high.seedPos != 0 || !mixed.good() || !high.good()) return false;
  if (!(high.error < mixed.error)) return false;
  return holdsOwnMonoisotopic(high, low) && membersHeldByEither(mixed, low, high);
}

bool holdsOthers(ComponentGrid const& grid, Match& match) {
  ensureMembership(match);
  for (auto const& position : grid) {
    for (ComponentData const& c : position) {
      if (!holds(match, c.id)) return true;
    }
  }
  return false;
}

// Weighs members by pattern intensity rather than by count, so a few faint tail peaks do not
// suffice. With maxClusterOverlap 0.4, the members that `other` lacks must carry more than 0.6 of
// the pattern on all members.
bool holdsOwnPattern(Match& match, Match& other) {
  ensureMembership(match);
  ensureMembership(other);
  double own = 0.0;
  double all = 0.0;
  for (std::size_t i = 0; i < match.pattern.size(); ++i) {
    if (!match.members[i] || !match.components[i]) continue;
    double const p = static_cast<double>(match.pattern[i]);
    all += p;
    if (!holds(other, match.components[i]->id)) own += p;
  }
  return all > 0.0 && own > (1.0 - match.params->maxClusterOverlap) * all;
}

}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2015
