#pragma once

#include <cluster-deisotoping/deisotoping2020/pattern_fit.hpp>
#include <cluster-deisotoping/geometry.hpp>
#include <cluster-deisotoping/simple_isotope.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
class InputDataBase;
class MzPredictor;
class PatternSource;
struct DeisotopingParameters;
}  // namespace qarn::algorithm::cluster_deisotoping

// The isotope candidates of one seed and charge, and the pattern fits laid over them.
namespace qarn::algorithm::cluster_deisotoping::deisotoping2020 {

/// Per isotope position, the clusters found there, most intense first. With h the predictor's
/// isotope count the table has 2h - 1 positions; the middle one (h - 1) holds the seed alone,
/// position h - 1 - k the candidates of isotope step -k, h - 1 + k those of step +k.
using CandidateTable = std::vector<std::vector<SimpleIsotope>>;
/// One entry per pattern position: the chosen candidate, or none.
using Selection = std::vector<std::optional<SimpleIsotope>>;

/// Walks from the seed to lower and higher m/z (at most min(h, `maxIsotopes`) - 1 steps a side)
/// and collects the clusters with signal at `point` inside each predicted interval.
CandidateTable findIsotopes(InputDataBase const& input, SimpleIsotope const& seed, MzPredictor const& predictor,
                            Point2D const& point, DeisotopingParameters const& parameters);
/// Appends the positions of steps d, 2d, ... (|steps| - 1 of them at most); the walk ends at the
/// first gap (for small molecules after `smallMoleculesAllowedGaps` single gaps). Each step is
/// predicted from the m/z of the most intense candidate of the last position found.
void findIsotopesSingleDirection(InputDataBase const& input, CandidateTable& table, MzPredictor const& predictor,
                                 Point2D const& point, std::int32_t steps, DeisotopingParameters const& parameters);
/// Appends empty positions up to `count`.
void fillIsotopeVector(CandidateTable& table, std::size_t count);
/// One past the last position that holds a candidate; 0 for none.
std::size_t findNonZeroEnd(CandidateTable const& table);
/// Per position of [start, end), the intensity of the most intense candidate not brighter than
/// `ceiling` times the seed, or 0; all zeros when the seed position is empty.
std::vector<float> getSearchIntensities(CandidateTable const& table, std::size_t start, std::size_t end,
                                        float ceiling = 1.0f);
/// Whether `patterns` already holds a pattern with the same relative intensities.
bool containsPattern(std::vector<IsotpPattern> const& patterns, IsotpPattern const& pattern);
/// The fits of every pattern that starts at a position up to the seed and reaches it, once per
/// additional-elements flag the source offers; all not yet evaluated.
std::vector<PatternFit> createPatternFits(PatternSource& source, CandidateTable const& table,
                                          DeisotopingParameters const& parameters, Point4D const& seedPoint,
                                          std::int32_t charge);
/// One candidate (or none) per position of `pattern` laid at `first`.
Selection selectIsotopes(CandidateTable const& table, std::size_t first, IsotpPattern const& pattern,
                         double tolerance);
/// Chooses per position the candidate nearest to the intensity the pattern expects there.
Selection selectIsotopesOnAllPositions(CandidateTable const& table, std::size_t start, std::size_t end,
                                       IsotpPattern const& pattern);
/// The same restricted to the candidates within the pattern's m/z intervals around the most
/// intense candidate of the pattern's most intense position. A reference position outside the
/// table selects nothing.
Selection selectIsotopesInMzIntervals(CandidateTable const& table, std::size_t start, std::size_t end,
                                      IsotpPattern const& pattern, double tolerance);
/// Every candidate, position by position.
std::vector<SimpleIsotope> flattenIsotopeVec(CandidateTable const& table);
/// The candidates' intensities per position, the seed position marked.
void printCandidates(std::ostream& os, CandidateTable const& table);
/// One line per candidate with its position, id, m/z, retention-time range and intensity.
void printIsotopes(std::ostream& os, InputDataBase const& input, CandidateTable const& table, int indent);

}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2020
