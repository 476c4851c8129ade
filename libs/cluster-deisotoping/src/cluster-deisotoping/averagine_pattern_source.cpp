/*
 * Supplies averagine isotope patterns and m/z predictors by mass, from buckets of equal mass width
 * that are cached by index. The constructor builds the buckets up to the largest configured mass;
 * getBucket adds others on demand. The pattern methods go through bucketOf, which avoids the map
 * for prebuilt buckets, while predictors take a share in their bucket. Look-ups can change the map
 * without a lock, so concurrent users each need their own clone.
 */
#include <cluster-deisotoping/averagine_pattern_source.hpp>

#include <cluster-deisotoping/averagine_mz_predictor.hpp>
#include <cluster-deisotoping/charge_conversion.hpp>
#include <cluster-deisotoping/misc/helper.hpp>
#include <cluster-deisotoping/pattern_bucket.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace qarn::algorithm::cluster_deisotoping {

namespace {

constexpr double kMaxIndex = static_cast<double>(std::numeric_limits<std::int32_t>::max());

}  // namespace

AveraginePatternSource2::AveraginePatternSource2(PatternParameters const& parameters) : m_parameters(parameters) {
  float const step = m_parameters.patternMzStep;
  // The negated comparison also rejects NaN; infinity needs the second test.
  if (!(step > 0.0f) || !std::isfinite(step)) {
    throwLogic("AveraginePatternSource2: patternMzStep must be a positive finite number");
  }
  if (!std::isfinite(m_parameters.mzRangesEnd)) {
    throwLogic("AveraginePatternSource2: mzRangesEnd must be a finite number");
  }
  // The absolute value is taken in 64 bits, since the lowest 32-bit integer has no positive
  // counterpart in 32 bits. With an upper charge of 5, an m/z end of 2000 and a step of 50, the
  // largest mass is 10000 and 200 buckets are built.
  float const largestMass =
      static_cast<float>(std::abs(static_cast<std::int64_t>(m_parameters.chargeRange.upper()))) * m_parameters.mzRangesEnd;
  double const count = std::trunc(static_cast<double>(largestMass) / static_cast<double>(step));
  if (!(count <= kMaxIndex)) {
    throwLogic("AveraginePatternSource2: mzRangesEnd / patternMzStep gives more buckets than can be indexed");
  }
  auto const n = static_cast<std::int32_t>(count);
  m_prebuilt.reserve(static_cast<std::size_t>(std::max(n, 0)));
  for (std::int32_t i = 0; i < n; ++i) {
    // Each bucket is built for the middle of its mass range: with a step of 50, bucket 0 stands
    // for the masses from 0 up to 50 and is built at 25.
    auto const bucket = m_buckets.emplace(i, PatternBucket::construct((i + 0.5) * static_cast<double>(step), m_parameters));
    // Position `i` must hold bucket `i`, since bucketOf uses the index directly. These pointers
    // own nothing; the map entries keep the buckets alive.
    m_prebuilt.push_back(bucket.first->second.get());
  }
}

// Returns the bucket for the ion's mass, building and caching it on first use. With a step of 50,
// a mass of 1234 has index 24 and a bucket built at 1225. Callers must expect null for a mass
// without a bucket.
std::shared_ptr<PatternBucket const> AveraginePatternSource2::getBucket(double mz, std::int32_t charge) {
  double const step = static_cast<double>(m_parameters.patternMzStep);
  double const quotient = std::trunc(massOfMz(mz, charge) / step);
  // A negative mass has no averagine; an index beyond the map's key type has no bucket.
  if (!(quotient >= 0.0 && quotient <= kMaxIndex)) return nullptr;
  auto const index = static_cast<std::int32_t>(quotient);
  auto const found = m_buckets.find(index);
  if (found != m_buckets.end()) return found->second;
  auto bucket = PatternBucket::construct((index + 0.5) * step, m_parameters);
  // The map's share is what keeps the raw pointer returned by bucketOf valid after the temporary
  // shared pointer is gone.
  m_buckets.emplace(index, bucket);
  return bucket;
}

// Takes prebuilt buckets by position, without a map search or a change of a reference count.
// Everything else, invalid masses included, is left to getBucket.
PatternBucket const* AveraginePatternSource2::bucketOf(double mz, std::int32_t charge) {
  double const quotient = std::trunc(massOfMz(mz, charge) / static_cast<double>(m_parameters.patternMzStep));
  if (quotient >= 0.0 && quotient < static_cast<double>(m_prebuilt.size())) {
    return m_prebuilt[static_cast<std::size_t>(quotient)];
  }
  return getBucket(mz, charge).get();
}

IsotpPattern AveraginePatternSource2::getPattern(double mz, std::int32_t charge, std::vector<float> const* intensities,
                                                 bool additionalElements) {
  IsotpPattern result;
  fillPattern(result, mz, charge, intensities, additionalElements);
  return result;
}

// Writes into the caller's pattern so that its buffers can be reused; a mass without a bucket
// leaves it cleared. `intensities` matters only when additional elements are asked for.
void AveraginePatternSource2::fillPattern(IsotpPattern& out, double mz, std::int32_t charge,
                                          std::vector<float> const* intensities, bool additionalElements) {
  PatternBucket const* const bucket = bucketOf(mz, charge);
  if (bucket == nullptr) {
    out.clear();
    return;
  }
  if (additionalElements) {
    out = bucket->getNearest(charge, intensities);
    return;
  }
  out = bucket->basePattern;  // a copy into the buffers `out` has
  out.convertToCharge(charge);
}

std::shared_ptr<MzPredictor> AveraginePatternSource2::getPredictor(double mz, std::int32_t charge, double tolerance) {
  // The signed charge finds the bucket, because the electron mass term depends on the sign, while
  // the predictor needs only the magnitude. With a null bucket the predictor uses constant spacing
  // and reports 0 isotopes.
  return std::make_shared<AveragineMzPredictor>(mz, tolerance, std::abs(charge), getBucket(mz, charge));
}

bool AveraginePatternSource2::multiplePatterns(bool additionalElements) const {
  return additionalElements && !m_parameters.elementsUpper.empty();
}

bool AveraginePatternSource2::additionalElementsAvailable() const { return !m_parameters.elementsUpper.empty(); }

std::shared_ptr<PatternSource> AveraginePatternSource2::clone() const {
  std::shared_ptr<AveraginePatternSource2> copy(new AveraginePatternSource2(*this));
  // The clone's owners of the shared buckets count among themselves: one owner of each bucket
  // in the clone's own count, which its look-ups and predictors change. A count that every
  // thread's clone changed for every predictor would be written by all threads at once.
  for (auto& [index, bucket] : copy->m_buckets) {
    if (!bucket) continue;
    auto const owner = std::make_shared<std::shared_ptr<PatternBucket const>>(bucket);
    // The aliasing constructor keeps the bucket's address but counts on `owner`, whose inner
    // pointer holds the original share. As the address is unchanged, the raw pointers copied in
    // `m_prebuilt` stay valid for the clone.
    bucket = std::shared_ptr<PatternBucket const>(owner, bucket.get());
  }
  return copy;
}

}  // namespace qarn::algorithm::cluster_deisotoping
