#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

namespace qarn::algorithm::timsclustering {

/// One raw peak of the 3D clustering as a point in (retention time, mobility, m/z).
struct Point3D {
  float rt = 0;
  float mob = 0;
  float intensity = 0;
  /// The strongest weighted claim a cluster has put on the point; the lowest finite float until
  /// a cluster claims it.
  float maxVal = std::numeric_limits<float>::lowest();
  double mz = 0;
};

/// One occupied cell of the input point grid: its key, its points (ascending retention time)
/// and, after the assignment, the aggregate of every point.
struct Bucket {
  unsigned long key = 0;
  std::vector<Point3D> points;
  std::vector<unsigned long> aggregateIds;
};

/// A closed box: retention time and mobility as float, m/z as double.
struct Rect3D {
  float rt0 = 0;
  float rt1 = 0;
  float mob0 = 0;
  float mob1 = 0;
  double mz0 = 0;
  double mz1 = 0;
};

/// The inclusive cell index ranges of a box.
struct BucketLimits {
  std::uint64_t rtFirst = 0;
  std::uint64_t rtLast = 0;
  std::uint64_t mobFirst = 0;
  std::uint64_t mobLast = 0;
  std::uint64_t mzFirst = 0;
  std::uint64_t mzLast = 0;
};

/// Hash of a bucket key: the key itself.
struct IdHash {
  std::size_t operator()(unsigned long key) const noexcept { return key; }
};

/// A regular grid over retention time, mobility and m/z. A cell (r, b, z) has the key
/// r * strideRt + b * numMz + z, so keys grow with the rt index first, then mobility, then m/z.
struct BucketGrid {
  double sizeRt = 1;
  double sizeMob = 1;
  double sizeMz = 1;
  std::uint64_t numRt = 1;
  std::uint64_t numMob = 1;
  std::uint64_t numMz = 1;
  std::uint64_t strideRt = 1;
  std::uint64_t numBuckets = 1;
  /// The cell counts' product exceeds 2^64 - 1: keys would collide (see requireDistinctKeys).
  bool keysOverflow = false;

  BucketGrid() = default;
  /// Grid over [0, max] in each dimension: max / size + 1.1 cells, truncated (so a dimension
  /// gets one spare cell when the fraction of max / size is 0.9 or more).
  BucketGrid(double maxRt, double maxMob, double maxMz, double cellRt, double cellMob, double cellMz);

  /// Number of cells of one dimension (saturated at 2^64 - 1; at least 1).
  static std::uint64_t cellCount(double max, double size);

  /// Cell of value v: negative values (and NaN) count as 0, values beyond the extent fall into
  /// the last cell.
  // Inline: called per point.
  static std::uint64_t cellIndex(double v, double size, std::uint64_t n) {
    double const q = v / size;
    if (!(q > 0.0)) return 0;
    if (q >= 18446744073709551616.0) return n - 1;
    return std::min<std::uint64_t>(static_cast<std::uint64_t>(q), n - 1);
  }

  std::uint64_t key(std::uint64_t r, std::uint64_t b, std::uint64_t z) const { return r * strideRt + b * numMz + z; }
  std::uint64_t rtCell(double v) const { return cellIndex(v, sizeRt, numRt); }
  std::uint64_t mobCell(double v) const { return cellIndex(v, sizeMob, numMob); }
  std::uint64_t mzCell(double v) const { return cellIndex(v, sizeMz, numMz); }

  BucketLimits getBucketLimits(Rect3D const& box) const {
    return {rtCell(box.rt0), rtCell(box.rt1), mobCell(box.mob0), mobCell(box.mob1), mzCell(box.mz0), mzCell(box.mz1)};
  }

  /// Calls f(key) for every cell of the limits: rt outermost, then mobility, then m/z, each
  /// ascending.
  template <class F>
  void forEachKey(BucketLimits const& l, F&& f) const {
    for (std::uint64_t r = l.rtFirst; r <= l.rtLast; ++r)
      for (std::uint64_t b = l.mobFirst; b <= l.mobLast; ++b)
        for (std::uint64_t z = l.mzFirst; z <= l.mzLast; ++z) f(key(r, b, z));
  }

  /// Appends `item` to the list of every cell under the limits, creating lists as needed.
  template <class Item>
  void fill(BucketLimits const& limits, std::unordered_map<unsigned long, std::vector<Item>, IdHash>& map,
            Item const& item) const {
    forEachKey(limits, [&](std::uint64_t k) { map[k].push_back(item); });
  }
};

}  // namespace qarn::algorithm::timsclustering
