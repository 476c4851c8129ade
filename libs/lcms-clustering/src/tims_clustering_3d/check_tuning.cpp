/*
 * Rejects unusable tuning values of the 3D clustering by throwing an invalid-argument error.
 * checkClustering3DParam tests the parameters alone and stops at the first bad one, while
 * requireDistinctKeys tests a grid already built from cell sizes.
 */
#include <lcms-clustering/detail/tims_clustering_3d/check_tuning.hpp>

#include <lcms-clustering/clustering_3d_param.hpp>
#include <lcms-clustering/detail/throw_functions.hpp>
#include <lcms-clustering/detail/tims_clustering_3d/bucket_grid.hpp>

#include <cmath>
#include <sstream>
#include <string>

namespace qarn::algorithm::timsclustering {

void checkClustering3DParam(Clustering3DParam const& p) {
  auto const positive = [](char const* key, double value) {
    // The isfinite test turns away NaN and infinity, the comparison zero and negative values.
    if (std::isfinite(value) && value > 0) return;
    std::ostringstream os;
    os << "TimsClustering3D: the tuning value " << key << " must be positive and finite, but is " << value;
    throwInvalidArgument(os.str());
  };
  positive("initRtSd", p.initRtSd);
  positive("initMobSd", p.initMobSd);
  positive("initMzSd", p.initMzSd);
  positive("minRtSd", p.minRtSd);
  positive("minMobSd", p.minMobSd);
  positive("minMzSd", p.minMzSd);
  positive("maxMzSd", p.maxMzSd);
  positive("scaleSd", p.scaleSd);
  positive("scaleSdWide", p.scaleSdWide);
  positive("buckSizeRt", p.buckSizeRt);
  positive("buckSizeMob", p.buckSizeMob);
  positive("buckSizeMz", p.buckSizeMz);
  positive("resolveBuckSizeRt", p.resolveBuckSizeRt);
  positive("resolveBuckSizeMob", p.resolveBuckSizeMob);
  positive("resolveBuckSizeMz", p.resolveBuckSizeMz);
  positive("mergeBuckSizeRt", p.mergeBuckSizeRt);
  positive("mergeBuckSizeMob", p.mergeBuckSizeMob);
  positive("mergeBuckSizeMz", p.mergeBuckSizeMz);
  // Without a generation there is no sampling modulus to check.
  if (p.numGenerations < 1) return;
  // samplingFactor * samplingFactorMultiplier^k is monotone in k: its smallest value over the
  // generations is at one of the two ends.
  double const first = p.samplingFactor;
  // A factor of 8 with multiplier 0.5 ends at 1 for 4 generations and passes; for 5 it ends at 0.5
  // and throws.
  double const last = p.samplingFactor * std::pow(p.samplingFactorMultiplier, p.numGenerations - 1);
  // Written as negations so that NaN fails as well.
  if (!(first >= 1.0) || !(last >= 1.0)) {
    std::ostringstream os;
    os << "TimsClustering3D: the sampling modulus samplingFactor * samplingFactorMultiplier^k must be at least 1 "
          "for every generation, but samplingFactor is "
       << p.samplingFactor << " and samplingFactorMultiplier " << p.samplingFactorMultiplier << " with numGenerations "
       << p.numGenerations;
    throwInvalidArgument(os.str());
  }
}

// The overflow flag is set when the grid is constructed. Beyond 64 bits two cells could share a
// key. cellSizeKeys only names the settings in the message.
void requireDistinctKeys(BucketGrid const& grid, char const* cellSizeKeys) {
  if (!grid.keysOverflow) return;
  throwInvalidArgument(std::string("TimsClustering3D: the cell sizes ") + cellSizeKeys +
                       " give more grid cells than a 64-bit key can number");
}

}  // namespace qarn::algorithm::timsclustering
