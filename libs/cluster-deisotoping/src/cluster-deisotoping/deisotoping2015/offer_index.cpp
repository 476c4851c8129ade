#include <cluster-deisotoping/deisotoping2015/offer_index.hpp>

#include <cluster-deisotoping/misc/helper.hpp>

#include <oneapi/tbb/parallel_for.h>

#include <algorithm>
#include <cmath>

namespace qarn::algorithm::cluster_deisotoping::deisotoping2015 {

bool OfferBox::intersects(OfferBox const& other) const {
  for (std::size_t d = 0; d < 3; ++d) {
    if (upper[d] < other.lower[d] || other.upper[d] < lower[d]) return false;
  }
  return true;
}

OfferIndex::OfferIndex(double bucketWidth, std::size_t buckets) : m_inverseWidth(1.0 / bucketWidth) {
  if (!(bucketWidth > 0.0) || buckets == 0) throwLogic("in OfferIndex: bucket width or count not positive");
  m_buckets.resize(buckets);
}

std::size_t OfferIndex::bucketOf(double mz) const {
  // Monotone in m/z, so that a box's buckets are a contiguous run; NaN goes to the first bucket.
  double const position = std::floor(mz * m_inverseWidth);
  if (!(position > 0.0)) return 0;
  double const last = static_cast<double>(m_buckets.size() - 1);
  if (!(position < last)) return m_buckets.size() - 1;
  return static_cast<std::size_t>(position);
}

std::pair<std::size_t, std::size_t> OfferIndex::bucketsOf(OfferBox const& box) const {
  // An inverted m/z range still meets the boxes that span it: its buckets run from its smaller
  // bound to its larger one.
  return {bucketOf(std::min(box.lower[1], box.upper[1])), bucketOf(std::max(box.lower[1], box.upper[1]))};
}

void OfferIndex::add(std::uint32_t slot, OfferBox const& box) {
  auto const [first, end] = bucketsOf(box);
  for (std::size_t b = first; b <= end; ++b) {
    m_buckets[b].push_back(Item{box, slot, static_cast<std::uint32_t>(first)});
  }
}

void OfferIndex::removeFrom(std::uint32_t slot, std::size_t first, std::size_t end) {
  for (std::size_t b = first; b <= end; ++b) {
    std::vector<Item>& items = m_buckets[b];
    auto const found = std::find_if(items.begin(), items.end(), [slot](Item const& i) { return i.slot == slot; });
    if (found == items.end()) continue;
    *found = items.back();
    items.pop_back();
  }
}

void OfferIndex::remove(std::uint32_t slot, OfferBox const& box) {
  auto const [first, end] = bucketsOf(box);
  removeFrom(slot, first, end);
}

void OfferIndex::remove(std::vector<std::pair<std::uint32_t, OfferBox>> const& listed) {
  constexpr std::size_t kBucketsPerTask = 512;
  std::size_t const tasks = (m_buckets.size() + kBucketsPerTask - 1) / kBucketsPerTask;
  // Each task changes only its own buckets.
  tbb::parallel_for(std::size_t{0}, tasks, [&](std::size_t task) {
    std::size_t const low = task * kBucketsPerTask;
    std::size_t const high = std::min(m_buckets.size(), low + kBucketsPerTask) - 1;
    for (auto const& [slot, box] : listed) {
      auto const [first, end] = bucketsOf(box);
      if (end < low || first > high) continue;
      removeFrom(slot, std::max(first, low), std::min(end, high));
    }
  });
}

void OfferIndex::query(OfferBox const& query, std::vector<std::uint32_t>& hits) const {
  hits.clear();
  auto const [first, end] = bucketsOf(query);
  for (std::size_t b = first; b <= end; ++b) {
    for (Item const& item : m_buckets[b]) {
      if (!item.box.intersects(query)) continue;
      // Listed in every bucket of its range: reported from the first one the query shares.
      if (std::max<std::size_t>(item.firstBucket, first) != b) continue;
      hits.push_back(item.slot);
    }
  }
}

}  // namespace qarn::algorithm::cluster_deisotoping::deisotoping2015
