/*
 * Builds a table of isotope candidates around a seed peak, one row per isotope step, and turns it
 * into pattern fits that can be compared. The walk goes outward from the seed in each direction,
 * and the table is padded so that the seed sits at index size / 2, which is how later steps find
 * it again. Within a row the candidates run from strongest to weakest, and code that takes front()
 * relies on this. For each possible first position, patterns are then requested from the source,
 * and one candidate per row is picked against each pattern. Judging the resulting fits is left to
 * the caller.
 */
#include <cluster-deisotoping/deisotoping2020/isotope_candidates.hpp>

#include <cluster-deisotoping/deisotoping2015/match_patterns.hpp>
#include <cluster-deisotoping/input/input_data_base.hpp>
#include <cluster-deisotoping/isotope_steps.hpp>
#include <cluster-deisotoping/misc/helper.hpp>
#include <cluster-deisotoping/mz_predictor.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>
#include <cluster-deisotoping/pattern_source.hpp>
#include <cluster-deisotoping/peak_cluster.hpp>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <string>

namespace qarn::algorithm::cluster_deisotoping::deisotoping2020 {
namespace {

/// E / I when E > I, else I / E, in single precision.
float ratio(float expected, float intensity) { return expected > intensity ? expected / intensity : intensity / expected; }

// Throws when a candidate carries no m/z, because the windows and step distances derived from it
// would have no meaning.
double mzOf(SimpleIsotope const& candidate) {
  if (!candidate.mz) throwLogic("no mz");
  return *candidate.mz;
}

}  // namespace

// The lower half is collected outward from the seed, so it arrives as -1, -2, ... and is reversed
// on its way into the table. With numIsotopes() = 4 the result has 7 rows: offsets -3 to -1 at
// indices 0 to 2, the seed at 3, and offsets 1 to 3 at 4 to 6.
CandidateTable findIsotopes(InputDataBase const& input, SimpleIsotope const& seed, MzPredictor const& predictor,
                            Point2D const& point, DeisotopingParameters const& parameters) {
  std::int32_t const h = std::max(predictor.numIsotopes(), 1);
  // maxIsotopes limits how far the search goes but not the table's size, which follows from h
  // alone. With h = 6 and maxIsotopes = 4, offsets up to 3 are searched and offsets 4 and 5 stay
  // empty.
  std::int32_t const walk = std::min(h, parameters.maxIsotopes);
  auto const side = static_cast<std::size_t>(h - 1);

  CandidateTable below;
  findIsotopesSingleDirection(input, below, predictor, point, -walk, parameters);
  // Padding has to come before the reversal: the empty rows of the farthest offsets then land at
  // the front of the table and the seed lands at index h - 1.
  fillIsotopeVector(below, side);

  CandidateTable table;
  table.reserve(2 * side + 1);
  table.insert(table.end(), std::make_move_iterator(below.rbegin()), std::make_move_iterator(below.rend()));
  // The seed is alone in its row, so no other cluster competes for that position.
  table.push_back({seed});
  findIsotopesSingleDirection(input, table, predictor, point, walk, parameters);
  fillIsotopeVector(table, 2 * side + 1);
  return table;
}

// Appends one row per offset, upward for positive steps and downward for negative ones. The offset
// equal to steps is excluded: steps = 4 visits 1, 2, 3 and steps = -4 visits -1, -2, -3. The row
// at which the walk gives up is still appended, empty.
void findIsotopesSingleDirection(InputDataBase const& input, CandidateTable& table, MzPredictor const& predictor,
                                 Point2D const& point, std::int32_t steps, DeisotopingParameters const& parameters) {
  std::int32_t const d = steps >= 1 ? 1 : -1;
  std::int32_t const allowedGaps =
      parameters.substanceClass == SubstanceClass::SmallMolecules ? parameters.smallMoleculesAllowedGaps : 0;
  // Each prediction starts from the strongest candidate of the last filled row, so the windows
  // follow the measured peaks. After a gap this value stays put while k moves on.
  double previous = predictor.seedMz();
  std::int32_t gaps = 0;
  bool lastWasGap = false;
  if (steps == 0) return;
  for (std::int32_t k = d; k != steps; k += d) {
    ClosedInterval<double> const interval = predictor.predict(previous, k);
    table.emplace_back();
    auto candidates = input.getIntersecting(point, parameters.mobilityTolerance_, interval);
    if (candidates.empty()) {
      ++gaps;
      // A gap ends the walk when the budget is exceeded or when the row before was a gap too. With
      // two gaps allowed, gap, hit, gap, hit goes on, but gap, gap stops at the second one.
      // Outside small molecules the budget is 0 and the first gap ends the walk.
      if (gaps > allowedGaps || lastWasGap) return;
      lastWasGap = true;
      continue;
    }
    // Most intense first; equal intensities by cluster index, so that runs repeat exactly.
    std::sort(candidates.begin(), candidates.end(), [](auto const& a, auto const& b) {
      if (a.second.intensity != b.second.intensity) return a.second.intensity > b.second.intensity;
      return a.first < b.first;
    });
    auto& position = table.back();
    position.reserve(candidates.size());
    for (auto const& [id, at] : candidates) position.emplace_back(id, false, at.intensity, std::nullopt, at.mz);
    previous = mzOf(position.front());
    lastWasGap = false;
  }
}

// Only grows the table; a table longer than count is left as it is.
void fillIsotopeVector(CandidateTable& table, std::size_t count) {
  if (table.size() < count) table.resize(count);
}

// Returns one past the last row that has a candidate, or 0 when there is none, so the result can
// serve as an exclusive end.
std::size_t findNonZeroEnd(CandidateTable const& table) {
  for (std::size_t i = table.size(); i > 0; --i) {
    if (!table[i - 1].empty()) return i;
  }
  return 0;
}

// Takes from each row in [start, end) the strongest candidate that does not exceed ceiling times
// the seed's intensity, relying on the descending order. With a seed of 100, a ceiling of 1 and a
// row of 150, 80, 60 the value is 80. Rows without such a candidate and rows beyond the table give
// 0, so the length is end - start in either case.
std::vector<float> getSearchIntensities(CandidateTable const& table, std::size_t start, std::size_t end,
                                        float ceiling) {
  std::vector<float> out(end > start ? end - start : 0, 0.0f);
  if (table.empty() || table[table.size() / 2].empty()) return out;
  float const seed = table[table.size() / 2].front().intensity;
  float const reference = ceiling == 1.0f ? seed : ceiling * seed;
  for (std::size_t i = start; i < end && i < table.size(); ++i) {
    for (SimpleIsotope const& c : table[i]) {
      if (!(c.intensity > reference)) {
        out[i - start] = c.intensity;
        break;
      }
    }
  }
  return out;
}

namespace {

/// Small molecules: the search intensities of positions `start` to `end` taken, at each position
/// but the seed's, from the candidates whose distance from the seed is a whole number of isotope
/// steps (another ion's peak a few tens of ppm beside an isotope is left out: the pattern looked
/// up on its intensity is another compound's).
std::vector<float> getStepIntensities(CandidateTable const& table, std::size_t start, std::size_t end, float ceiling,
                                      double seedMz, std::int32_t charge, double tolerance) {
  std::vector<float> out(end > start ? end - start : 0, 0.0f);
  if (table.empty() || table[table.size() / 2].empty()) return out;
  std::size_t const s = table.size() / 2;
  float const reference = ceiling * table[s].front().intensity;
  // Distance and tolerance are both multiplied by the absolute charge, which makes them comparable
  // with whole isotope steps in either polarity. At charge -2, a peak 0.5017 away from the seed is
  // tested as 1.0034.
  double const z = static_cast<double>(std::abs(charge));
  for (std::size_t i = start; i < end && i < table.size(); ++i) {
    auto const steps = static_cast<std::int32_t>(i > s ? i - s : s - i);
    for (SimpleIsotope const& c : table[i]) {
      if (c.intensity > reference) continue;
      if (i == s || atIsotopeSteps(std::abs(mzOf(c) - seedMz) * z, steps, tolerance * z)) {
        out[i - start] = c.intensity;
        break;
      }
    }
  }
  return out;
}

}  // namespace

// Patterns count as equal when their intensities match exactly; masses and intervals are not
// compared.
bool containsPattern(std::vector<IsotpPattern> const& patterns, IsotpPattern const& pattern) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](IsotpPattern const& p) { return p.intensities == pattern.intensities; });
}

// Tries each row j from 0 up to the seed's as the pattern's first position, and repeats the series
// with additional elements when the source offers them. With 7 rows the seed is at 3 and j runs
// from 0 to 3. An empty table gives no fits.
std::vector<PatternFit> createPatternFits(PatternSource& source, CandidateTable const& table,
                                          DeisotopingParameters const& parameters, Point4D const& seedPoint,
                                          std::int32_t charge) {
  std::vector<PatternFit> fits;
  if (table.empty()) return fits;
  std::size_t const n = table.size();
  std::size_t const end = findNonZeroEnd(table);
  std::size_t const h = (n + 1) / 2;
  std::size_t const seedPosition = h - 1;
  std::vector<bool> flags{false};
  if (source.additionalElementsAvailable()) flags.push_back(true);

  for (bool const flag : flags) {
    for (std::size_t j = 0; j <= seedPosition; ++j) {
      // The first position lies (seed position - j) isotope spacings below the seed.
      double const firstMz = deisotoping2015::estimatedMonoisotopicMz(
          seedPoint.mz, static_cast<std::int32_t>(seedPosition - j), charge);
      std::vector<IsotpPattern> patterns;
      std::vector<std::size_t> ends;
      // A pattern that stops before the seed's row is dropped, because a PatternFit built from it
      // would have its seed index out of range and throw. With j = 1 and the seed at 3, a pattern
      // needs at least 3 positions. Duplicates are dropped per j and flag, and the first one keeps
      // its window end.
      auto collect = [&](IsotpPattern pattern, std::size_t patternEnd) {
        if (j + pattern.masses.size() <= seedPosition) return;
        if (containsPattern(patterns, pattern)) return;
        patterns.push_back(std::move(pattern));
        ends.push_back(patternEnd);
      };
      if (source.multiplePatterns(flag)) {
        // Each window contains the seed and spans at most h rows. With h = 4 and j = 2, e runs
        // from 4 to 6, giving rows 2-3, 2-4 and 2-5. Stopping at end leaves out windows that would
        // differ only by empty rows at the tail.
        for (std::size_t e = seedPosition + 1; e <= std::min(h + j, end); ++e) {
          std::vector<float> const search = getSearchIntensities(
              table, j, e, parameters.substanceClass == SubstanceClass::SmallMolecules ? kSmallMoleculeSeedMargin : 1.0f);
          collect(source.getPattern(firstMz, charge, &search, flag), e);
          if (parameters.substanceClass != SubstanceClass::SmallMolecules) continue;
          std::vector<float> const steps = getStepIntensities(table, j, e, kSmallMoleculeSeedMargin, seedPoint.mz,
                                                              charge, parameters.massToleranceAt(seedPoint.mz));
          // A second lookup is worth making only when leaving out the off-step candidates changed
          // the intensities. Its pattern is added beside the first one, so both compete.
          if (steps != search) collect(source.getPattern(firstMz, charge, &steps, flag), e);
        }
      } else {
        collect(source.getPattern(firstMz, charge, nullptr, flag), h + j);
      }
      // With 10 ppm and firstMz = 500 the tolerance is 0.005; in the other case the configured
      // value is used unchanged.
      double const tolerance = parameters.massToleranceUnit == MassToleranceUnit::ppm
                                   ? firstMz / 1e6 * parameters.massTolerance
                                   : parameters.massTolerance;
      for (std::size_t k = 0; k < patterns.size(); ++k) {
        // The selection has to be made first, since the next statement moves the pattern into the
        // fit.
        Selection selection = selectIsotopes(table, j, patterns[k], tolerance);
        fits.emplace_back(std::move(selection), std::move(patterns[k]), flag, static_cast<std::int32_t>(j),
                          static_cast<std::int32_t>(ends[k]), static_cast<std::int32_t>(seedPosition));
      }
    }
  }
  return fits;
}

// Patterns with m/z intervals are matched by m/z and intensity, those without by intensity alone.
// The resize at the end fills positions beyond the table with empty entries, because PatternFit
// demands as many isotopes as pattern positions.
Selection selectIsotopes(CandidateTable const& table, std::size_t first, IsotpPattern const& pattern,
                         double tolerance) {
  std::size_t const size = pattern.masses.size();
  std::size_t const end = std::min(first + size, table.size());
  Selection selection = pattern.intervals.empty()
                            ? selectIsotopesOnAllPositions(table, first, end, pattern)
                            : selectIsotopesInMzIntervals(table, first, end, pattern, tolerance);
  selection.resize(size);
  return selection;
}

Selection selectIsotopesOnAllPositions(CandidateTable const& table, std::size_t start, std::size_t end,
                                       IsotpPattern const& pattern) {
  Selection selection;
  std::size_t const seed = table.size() / 2;
  bool const seedEmpty = table.empty() || table[seed].empty();
  bool const seedInPattern = seed >= start && seed - start < pattern.intensities.size();
  for (std::size_t i = start; i < end; ++i) {
    auto const& position = table[i];
    if (position.empty()) {
      selection.emplace_back();
      continue;
    }
    // A lone candidate is taken however far it lies from the expected intensity. The strongest one
    // is also taken when the seed cannot provide a scale.
    if (position.size() == 1 || seedEmpty || !seedInPattern || i - start >= pattern.intensities.size()) {
      selection.emplace_back(position.front());
      continue;
    }
    // With a seed of 1000 and pattern values of 0.5 at the seed and 0.25 here, the scale is 2000
    // and 500 is expected. Candidates of 900 and 450 have ratios of 1.8 and 1.11, so the weaker
    // one wins. A tie keeps the earlier, stronger candidate.
    float const scale = table[seed].front().intensity / pattern.intensities[seed - start];
    auto const expected =
        static_cast<float>(static_cast<double>(scale) * static_cast<double>(pattern.intensities[i - start]));
    std::size_t best = 0;
    float bestRatio = ratio(expected, position[0].intensity);
    for (std::size_t c = 1; c < position.size(); ++c) {
      float const r = ratio(expected, position[c].intensity);
      if (r < bestRatio) {
        bestRatio = r;
        best = c;
      }
    }
    selection.emplace_back(position[best]);
  }
  return selection;
}

// Anchors the pattern at its most intense peak instead of at the seed: the strongest candidate in
// that row gives both the m/z origin and the intensity scale. Without an anchor all entries stay
// empty, and evaluateAcceptance then rejects the fit.
Selection selectIsotopesInMzIntervals(CandidateTable const& table, std::size_t start, std::size_t end,
                                      IsotpPattern const& pattern, double tolerance) {
  std::size_t const count = end > start ? end - start : 0;
  if (pattern.intervals.size() < count) throwLogic("in selectIsotopesInMzIntervals: intervals vector too small");
  Selection selection(count);
  if (pattern.maxPeakIndex < 0) return selection;
  auto const most = static_cast<std::size_t>(pattern.maxPeakIndex);
  std::size_t const referencePosition = start + most;
  // A pattern longer than the table may put its most intense peak beyond it: nothing to anchor.
  if (referencePosition >= table.size() || most >= pattern.intensities.size()) return selection;
  if (table[referencePosition].empty()) return selection;
  SimpleIsotope const& reference = table[referencePosition].front();
  double const referenceMz = mzOf(reference);
  auto const scale = static_cast<double>(reference.intensity / pattern.intensities[most]);
  for (std::size_t i = 0; i < count; ++i) {
    // Intervals are offsets from the anchor's m/z. An anchor at 500, a tolerance of 0.005 and an
    // interval of 1.002 to 1.004 accept 500.997 to 501.009.
    double const lower = referenceMz - tolerance + static_cast<double>(pattern.intervals[i].lower);
    double const upper = referenceMz + tolerance + static_cast<double>(pattern.intervals[i].upper);
    auto const expected = static_cast<float>(static_cast<double>(pattern.intensities[i]) * scale);
    // Starting from the largest finite float keeps out infinite ratios, so where the pattern
    // expects 0 a candidate with positive intensity is not selected.
    float bestRatio = std::numeric_limits<float>::max();
    std::optional<std::size_t> best;
    auto const& position = table[start + i];
    for (std::size_t c = 0; c < position.size(); ++c) {
      double const mz = mzOf(position[c]);
      if (!(lower <= mz && mz <= upper)) continue;
      float const r = ratio(expected, position[c].intensity);
      if (r < bestRatio) {
        bestRatio = r;
        best = c;
      }
    }
    if (best) selection[i] = position[*best];
  }
  return selection;
}

// Rows are joined in ascending offset; the offsets themselves are lost.
std::vector<SimpleIsotope> flattenIsotopeVec(CandidateTable const& table) {
  std::vector<SimpleIsotope> all;
  for (auto const& position : table) all.insert(all.end(), position.begin(), position.end());
  return all;
}

void printCandidates(std::ostream& os, CandidateTable const& table) {
  os << ">>>>>>>>> isotope candidates:\n";
  for (std::size_t i = 0; i < table.size(); ++i) {
    os << i << ": ";
    for (std::size_t j = 0; j < table[i].size(); ++j) {
      if (j > 0) os << ",  ";
      os << table[i][j].intensity;
    }
    if (i == table.size() / 2) os << " <- seed";
    os << '\n';
  }
}

void printIsotopes(std::ostream& os, InputDataBase const& input, CandidateTable const& table, int indent) {
  std::string const pad(static_cast<std::size_t>(std::max(indent, 0)), ' ');
  // Signed, so that rows below the seed print as negative offsets.
  auto const half = static_cast<std::int64_t>(table.size() / 2);
  for (std::size_t p = 0; p < table.size(); ++p) {
    for (SimpleIsotope const& c : table[p]) {
      if (!c.mz) throwLogic("no mz");
      if (c.id >= input.clusters.size() || input.clusters[c.id] == nullptr) {
        throwLogic("in printIsotopes: candidate refers to cluster " + std::to_string(c.id) + " outside the input");
      }
      PeakCluster const& cluster = *input.clusters[c.id];
      ClosedInterval<float> const rt = cluster.getIntervalRt(false);
      os << pad << "pos: " << static_cast<std::int64_t>(p) - half << ", id: " << c.id << ", mz: " << *c.mz
         << " rt: [" << rt.lower << ", " << cluster.getChromatogramRtApex() << ", " << rt.upper << "]"
         << ", I: " << c.intensity << '\n';
    }
  }
}

}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2020
