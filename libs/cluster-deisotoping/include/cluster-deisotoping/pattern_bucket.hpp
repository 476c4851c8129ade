#pragma once

#include <cluster-deisotoping/isotp_pattern.hpp>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {

struct PatternParameters;

/// The expected isotope patterns of one mass bucket of the averagine source: the averagine pattern
/// of the bucket's centre and, with additional elements, alternatives to it. Never changed after
/// construction, so buckets are shared freely between sources, their clones and predictors.
class PatternBucket {
public:
  /// The averagine pattern of the bucket centre: masses as the pattern calculation reports them
  /// for charge 1, intensities at unit norm, no intervals.
  IsotpPattern basePattern;

  /// With `intensities` and alternatives at hand: a copy of the alternative whose intensities lie
  /// nearest to the normalised `intensities` (the first of equally near ones), otherwise a copy of
  /// the base pattern; converted to `charge`.
  virtual IsotpPattern getNearest(std::int32_t charge, std::vector<float> const* intensities) const = 0;
  /// The largest number of peaks among the base pattern and the alternatives.
  virtual std::int32_t getMaxSize() const = 0;
  /// Nominal distance -> range of exact peak distances, over every pattern of the bucket.
  virtual SearchIntervalMap const& getSearchIntervals() const = 0;

  virtual ~PatternBucket();

  /// The bucket of `mass`: the averagine pattern of that mass (threshold 1e-4) and, for every
  /// admissible combination of additional elements, its pattern (threshold 0.01) as an
  /// alternative. Null when the averagine composition has no atom (a substance class without
  /// averagine, or a mass too small for one atom), so that there is no pattern to offer.
  ///
  /// Checks the additional elements first: the events of `getCountsLower` and `checkElements`;
  /// formula texts that the parser rejects count as no elements.
  static std::shared_ptr<PatternBucket const> construct(double mass, PatternParameters const& parameters);

protected:
  explicit PatternBucket(IsotpPattern base) : basePattern(std::move(base)) {}
  PatternBucket(PatternBucket const&) = default;
  PatternBucket& operator=(PatternBucket const&) = default;
};

}  // namespace qarn::algorithm::cluster_deisotoping
