#include <cluster-deisotoping/pattern_trees.hpp>

#include <cluster-deisotoping/misc/helper.hpp>
#include <cluster-deisotoping/parameters/pattern_parameters.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>

namespace qarn::algorithm::cluster_deisotoping {

namespace {

namespace bg = boost::geometry;

using PatternIt = std::vector<IsotpPattern>::const_iterator;

/// Windows are scanned one step at a time from the first to the one past the largest mass; more
/// steps than this mean a step far too small for the masses (or one that no longer advances).
constexpr double kMaxWindowSteps = 1e8;

template <std::size_t... I>
std::array<float, 6> coordinates(PatternPoint const& point, std::index_sequence<I...>) {
  return {bg::get<I>(point)...};
}

template <std::size_t... I>
PatternPoint point(std::array<float, 6> const& c, std::index_sequence<I...>) {
  PatternPoint p;
  (bg::set<I>(p, c[I]), ...);
  return p;
}

/// Calls `emit(centre, first, last)` for every window [lower, upper) of `width` that holds at
/// least one pattern of `sorted`, the centres starting at `start` and advancing by `step`. Bounds
/// advance by repeated addition. Runs of empty windows before the next pattern are passed over
/// without searching: the windows emitted are exactly those of a one-by-one scan.
template <class Emit>
void scanWindows(std::vector<IsotpPattern> const& sorted, float startF, float widthF, float stepF,
                 char const* stepName, Emit&& emit) {
  std::string const name = stepName;
  if (!(widthF > 0.0f) || !std::isfinite(widthF)) {
    throwLogic("SmallMoleculesPatternSource: mzRangesWindowSize must be a positive finite number");
  }
  if (!(stepF > 0.0f) || !std::isfinite(stepF)) {
    throwLogic("SmallMoleculesPatternSource: " + name + " must be a positive finite number");
  }
  if (!std::isfinite(startF)) throwLogic("SmallMoleculesPatternSource: mzRangesStart must be a finite number");
  double const width = widthF;
  double const step = stepF;
  double lower = static_cast<double>(startF) - 0.5 * width;
  double upper = width + lower;
  auto const keyBelow = [](IsotpPattern const& p, double m) { return p.masses.front() < m; };
  if (sorted.empty()) return;
  if ((sorted.back().masses.front() - lower) / step > kMaxWindowSteps) {
    throwLogic("SmallMoleculesPatternSource: " + name + " is too small for the masses of the isotope patterns");
  }
  auto const advance = [&] {
    double const nextLower = lower + step;
    double const nextUpper = upper + step;
    if (!(nextLower > lower) || !(nextUpper > upper)) {
      throwLogic("SmallMoleculesPatternSource: " + name + " no longer advances the m/z windows");
    }
    lower = nextLower;
    upper = nextUpper;
  };
  PatternIt first = sorted.begin();
  for (;;) {
    first = std::lower_bound(first, sorted.end(), lower, keyBelow);
    if (first == sorted.end()) return;
    double const key = first->masses.front();
    if (key < upper) {
      PatternIt const last = std::lower_bound(first, sorted.end(), upper, keyBelow);
      emit((lower + upper) * 0.5, first, last);
      advance();
      continue;
    }
    // Every window up to the one that reaches `key` is empty.
    while (!(upper > key)) advance();
  }
}

}  // namespace

std::array<float, 6> coordinatesOf(PatternPoint const& p) { return coordinates(p, std::make_index_sequence<6>{}); }

PatternPoint pointOf(std::array<float, 6> const& c) { return point(c, std::make_index_sequence<6>{}); }

PatternTreeList buildTrees6(std::vector<IsotpPattern> const& sorted, PatternParameters const& parameters) {
  PatternTreeList list;
  scanWindows(sorted, parameters.mzRangesStart, parameters.mzRangesWindowSize, parameters.mzRangesTreeStep,
              "mzRangesTreeStep", [&](double centre, PatternIt first, PatternIt last) {
                PatternTree tree;
                for (auto p = first; p != last; ++p) {
                  std::array<float, 6> c{};
                  std::copy_n(p->intensities.begin(), std::min<std::size_t>(6, p->intensities.size()), c.begin());
                  tree.insert(PatternTreeValue(pointOf(c), PatternMasses{p->masses, p->intervals, p->maxPeakIndex}));
                }
                list.emplace_back(centre, std::move(tree));
              });
  return list;
}

SearchIntervalList calcIntervals(std::vector<IsotpPattern> const& sorted, PatternParameters const& parameters) {
  SearchIntervalList list;
  scanWindows(sorted, parameters.mzRangesStart, parameters.mzRangesWindowSize, parameters.mzRangesIntervalsStep,
              "mzRangesIntervalsStep", [&](double centre, PatternIt first, PatternIt last) {
                SearchIntervalMap map;
                for (auto p = first; p != last; ++p) IsotpPattern::updateSearchIntervals(p->masses, map);
                std::vector<ClosedInterval<float>> intervals{ClosedInterval<float>(0.0f, 0.0f)};
                for (std::int32_t d = 1;; ++d) {
                  auto const found = map.find(d);
                  if (found == map.end()) break;
                  intervals.emplace_back(static_cast<float>(found->second.lower),
                                         static_cast<float>(found->second.upper));
                }
                list.emplace_back(centre, std::move(intervals));
              });
  return list;
}

}  // namespace qarn::algorithm::cluster_deisotoping
