#pragma once

#include <cluster-deisotoping/pattern_bucket.hpp>

#include <cstdint>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {

/// A bucket holding its alternatives in a vector, in composition order.
class VectorPatternBucket final : public PatternBucket {
public:
  /// Keeps the patterns; the search intervals are widened by the base pattern's peak distances
  /// and then by those of every alternative in order.
  VectorPatternBucket(IsotpPattern base, std::vector<IsotpPattern> alternatives, std::int32_t maxSize);

  IsotpPattern getNearest(std::int32_t charge, std::vector<float> const* intensities) const override;
  std::int32_t getMaxSize() const override { return m_maxSize; }
  SearchIntervalMap const& getSearchIntervals() const override { return m_searchIntervals; }

  /// The alternatives with additional elements; may be empty.
  std::vector<IsotpPattern> const& patterns() const { return m_patterns; }

private:
  SearchIntervalMap m_searchIntervals;
  std::vector<IsotpPattern> m_patterns;
  std::int32_t m_maxSize;
};

}  // namespace qarn::algorithm::cluster_deisotoping
