#pragma once

#include <cluster-deisotoping/deisotoping2015/component_data.hpp>
#include <cluster-deisotoping/geometry.hpp>
#include <cluster-deisotoping/simple_isotope.hpp>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
class InputDataBase;
class MzPredictor;
struct DeisotopingParameters;
}  // namespace qarn::algorithm::cluster_deisotoping

namespace qarn::algorithm::cluster_deisotoping::deisotoping2015 {

/// The component grid of a seed: 2h - 1 positions, h = the predictor's `numIsotopes`, with the
/// seed's own entry alone at index h - 1, the positions below it (farthest first) before it and
/// the positions above it after it. Each direction is walked for at most min(h, `maxIsotopes`) - 1
/// positions; positions not reached or without candidates stay empty.
///
/// The candidates' intensities are their pixels at the seed position, except for a seed wide in
/// mobility (3 or more columns to a correlation bin, at a position with mobility): there each
/// candidate holds what its cluster holds over the seed's retention-time extent and the seed's
/// mobility interval above half height, times the seed's intensity over the seed's own such area
/// (its pixel where the area holds nothing of it). The seed's entry stays as given.
///
/// A predictor without isotopes (a mass without pattern) gives the seed's position alone, and a
/// `maxIsotopes` below 1 walks no position, so that the seed always sits in the middle and every
/// walk ends at its bound.
ComponentGrid findComponents(InputDataBase const& input, ComponentData const& seed, MzPredictor const& predictor,
                             Point2D const& seedPosition, DeisotopingParameters const& parameters,
                             bool byCentroid = true);

/// `findComponents` into `grid`, whatever it held, reusing the buffers of its positions.
void findComponents(ComponentGrid& grid, InputDataBase const& input, ComponentData const& seed,
                    MzPredictor const& predictor, Point2D const& seedPosition, DeisotopingParameters const& parameters,
                    bool byCentroid = true);

/// Appends the positions of one direction, from position ±1 up to (not including) `steps` (its
/// sign gives the direction): for each, an empty position that receives the input's clusters at
/// the seed position (mobility within `mobilityTolerance_`) whose m/z lies in the predicted
/// interval, most intense first, measured from the m/z of the most intense candidate of the last
/// position that had one (with `byCentroid`, from the mean of the positions found so far). A
/// cluster's m/z is its m/z at the seed position; where no cluster's lies in the interval, the
/// clusters (ion-mobility clusters and LC-MS traces alike) whose m/z there lies at most half a
/// tolerance outside it and whose raw m/z centroid lies inside are placed, each with its centroid
/// as its component's m/z. An empty position is a gap: small molecules bridge up to
/// `smallMoleculesAllowedGaps` of them, never two in a row; other classes stop at the first. The
/// gap that ends the walk stays appended. Nothing for |steps| <= 1.
void findComponentsSingleDirection(InputDataBase const& input, ComponentGrid& grid, MzPredictor const& predictor,
                                   Point2D const& seedPosition, std::int32_t steps,
                                   DeisotopingParameters const& parameters, bool byCentroid = true);

/// One isotope per component, in grid order: cluster index, intensity and a seed mark for position 0.
std::vector<SimpleIsotope> componentsToIsotopes(ComponentGrid const& grid);

/// Every component of every position, in grid order.
std::vector<ComponentData> flattenComponents(ComponentGrid const& grid);

/// Appends empty positions until the grid has `count` positions.
void fillComponents(ComponentGrid& grid, std::size_t count);

/// ">>>>>>>>> intensities grid:", then per position "i: " and its intensities joined by ",  ",
/// the middle position (size / 2) marked " <- seed".
void printGrid(std::ostream& os, ComponentGrid const& grid);

}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2015
