#pragma once

#include <lcms-clustering/clustering_3d_param.hpp>
#include <lcms-clustering/detail/throw_functions.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/bucket_grid.hpp>

#include <cmath>
#include <sstream>
#include <string>

namespace qarn::algorithm::timsclustering {

/// Checks the tuning values the 3D clustering divides by or sizes its grids and tables with:
/// standard deviations, window widths and cell sizes must be positive and finite, and the
/// sampling modulus of every generation at least 1. Runs when the 3D path starts, so that values
/// a streaming run never uses never refuse it. std::invalid_argument naming the value otherwise.
void checkClustering3DParam(Clustering3DParam const& p);

/// A grid whose cells cannot all be numbered by a 64-bit key (cells far too small for the
/// extent of the data): std::invalid_argument naming the tuning values of its cell sizes.
void requireDistinctKeys(BucketGrid const& grid, char const* cellSizeKeys);

}  // namespace qarn::algorithm::timsclustering
