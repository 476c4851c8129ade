#pragma once

#include <cluster-deisotoping/parameters/pattern_parameters.hpp>
#include <cluster-deisotoping/pattern_source.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {

class PatternBucket;

/// The pattern source of peptides, glycans and oligonucleotides: expected patterns computed from
/// the averagine composition of the feature's mass. Masses are grouped into buckets of width
/// `patternMzStep`; bucket i covers [i x step, (i + 1) x step) and holds the patterns computed
/// once for its centre (i + 0.5) x step (`PatternBucket`).
///
/// The source built by the pattern factory holds the buckets of the masses up to the largest
/// charge times `mzRangesEnd`; each search works on its own clone, which shares these buckets and
/// adds the buckets of other masses to its own map as they are asked for. A clone is used by one
/// thread; the shared buckets are only read.
class AveraginePatternSource2 final : public PatternSource {
public:
  using BucketMap = std::map<std::int32_t, std::shared_ptr<PatternBucket const>>;

  /// Copies the parameters and builds buckets 0 to n - 1, n = |largest charge| x `mzRangesEnd` /
  /// `patternMzStep` (truncated). Refuses (logic error naming the field) a `patternMzStep` that is
  /// not a positive finite number, an `mzRangesEnd` that is not finite, and a prebuilt range
  /// beyond the bucket index. The events of the additional-element checks pass through.
  explicit AveraginePatternSource2(PatternParameters const& parameters);

  /// The bucket of the mass of `mz` at `charge` (truncated, not rounded, to its index), built and
  /// kept in this source's map on first request; null when that mass has no pattern (also for a
  /// mass below 0 or beyond the bucket index, which are not kept).
  std::shared_ptr<PatternBucket const> getBucket(double mz, std::int32_t charge);

  /// The bucket's base pattern, or with `additionalElements` its pattern nearest to
  /// `intensities`, converted to `charge`; the empty pattern without bucket.
  IsotpPattern getPattern(double mz, std::int32_t charge, std::vector<float> const* intensities,
                          bool additionalElements) override;
  /// `getPattern` into `out`, reusing its buffers.
  void fillPattern(IsotpPattern& out, double mz, std::int32_t charge, std::vector<float> const* intensities,
                   bool additionalElements) override;
  /// An `AveragineMzPredictor` for the seed m/z (not its mass), `tolerance`, |charge| and the
  /// bucket of the seed's mass.
  std::shared_ptr<MzPredictor> getPredictor(double mz, std::int32_t charge, double tolerance) override;
  /// True exactly with the flag set and `elementsUpper` not empty.
  bool multiplePatterns(bool additionalElements) const override;
  /// True exactly when `elementsUpper` is not empty.
  bool additionalElementsAvailable() const override;
  /// A copy with its own bucket map (referring to the same buckets, through owners counted apart
  /// from those of this source) and its own parameters.
  std::shared_ptr<PatternSource> clone() const override;

  BucketMap const& buckets() const { return m_buckets; }
  PatternParameters const& parameters() const { return m_parameters; }

private:
  AveraginePatternSource2(AveraginePatternSource2 const&) = default;

  /// `getBucket` without a new owner: the map keeps the bucket. The patterns of every candidate
  /// of every seed are looked up here, on all threads at once, and the buckets built at
  /// construction are shared by every clone: a count of owners changed per look-up would be
  /// written by every thread.
  PatternBucket const* bucketOf(double mz, std::int32_t charge);

  BucketMap m_buckets;
  /// The buckets built at construction by index (those of the map's keys 0 to n - 1), so that
  /// their look-up walks no tree.
  std::vector<PatternBucket const*> m_prebuilt;
  PatternParameters m_parameters;
};

}  // namespace qarn::algorithm::cluster_deisotoping
