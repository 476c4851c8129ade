#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping::deisotoping2015 {

/// A closed box over retention time, m/z and mobility in double precision (axes 0, 1, 2), as the
/// isotope-cluster trees compare their boxes; an axis that a tree ignores spans every value.
struct OfferBox {
  std::array<double, 3> lower{};
  std::array<double, 3> upper{};

  /// Closed intersection on every axis (touching boxes intersect), as the trees' queries test it.
  bool intersects(OfferBox const& other) const;
};

/// A flat spatial index of numbered boxes for the ordered offer of candidates: the m/z axis cut
/// into buckets of a fixed width, each box listed in every bucket its m/z range meets. A query
/// reports each box once (from the bucket where the query's and the box's m/z ranges first meet),
/// in no particular order. Several threads may query at once while nobody adds or removes.
class OfferIndex {
public:
  /// `bucketWidth`: the m/z width of a bucket (positive); `buckets`: how many there are, the last
  /// one holding everything above them and the first everything below.
  OfferIndex(double bucketWidth, std::size_t buckets);

  /// Lists `box` under `slot`; a slot is listed at most once at a time.
  void add(std::uint32_t slot, OfferBox const& box);
  /// Takes the slot listed with `box` (the box it was added with) out again; nothing when absent.
  void remove(std::uint32_t slot, OfferBox const& box);
  /// The same for each of `listed` (each slot with the box it was added with), on the task pool,
  /// a range of buckets per task.
  void remove(std::vector<std::pair<std::uint32_t, OfferBox>> const& listed);
  /// Replaces `hits` with the slots whose boxes intersect `query`.
  void query(OfferBox const& query, std::vector<std::uint32_t>& hits) const;

private:
  struct Item {
    OfferBox box;
    std::uint32_t slot;
    std::uint32_t firstBucket;
  };
  std::size_t bucketOf(double mz) const;
  /// The first and last bucket of a box's m/z range.
  std::pair<std::size_t, std::size_t> bucketsOf(OfferBox const& box) const;
  /// Takes the slot out of the buckets [first, end] that hold it.
  void removeFrom(std::uint32_t slot, std::size_t first, std::size_t end);

  double m_inverseWidth;
  std::vector<std::vector<Item>> m_buckets;
};

}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2015
