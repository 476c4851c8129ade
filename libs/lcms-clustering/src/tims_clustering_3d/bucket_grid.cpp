/*
 * Works out how many cells a grid has per dimension and in all, and records whether that total
 * overflows 64 bits.
 */
#include <lcms-clustering/detail/tims_clustering_3d/bucket_grid.hpp>

#include <cstdint>
#include <limits>

namespace qarn::algorithm::timsclustering {

BucketGrid::BucketGrid(double maxRt, double maxMob, double maxMz, double cellRt, double cellMob, double cellMz)
    : sizeRt(cellRt), sizeMob(cellMob), sizeMz(cellMz), numRt(cellCount(maxRt, cellRt)),
      numMob(cellCount(maxMob, cellMob)), numMz(cellCount(maxMz, cellMz)) {
  keysOverflow = __builtin_mul_overflow(numMob, numMz, &strideRt);
  // The product stands before || so that it is always computed.
  keysOverflow = __builtin_mul_overflow(numRt, strideRt, &numBuckets) || keysOverflow;
}

std::uint64_t BucketGrid::cellCount(double max, double size) {
  // A maximum of 10 in cells of 4 gives 3.6, so 3 cells.
  double const n = max / size + 1.1;
  // Also true for NaN.
  if (!(n >= 1.0)) return 1;
  if (n >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(n);
}

}  // namespace qarn::algorithm::timsclustering
