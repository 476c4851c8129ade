/*
 * Turns a plan into the merged peak list of one frame. build() reseeds the random stream, collects
 * unsorted (scan, index, count) entries through emitSpecies() and emit(), and appends noise;
 * merge() then sorts them by scan and index and sums duplicates, and zero peaks go in last because
 * merging relies on the entries alone. The entry list and the scratch vectors are members reused
 * from frame to frame, so lineCounts() describes the latest build() and the next one clears it.
 */
#include "frame_builder.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace tdfsynth::detail {
namespace {

// Gaussian mass beyond 6 sigma is about 2e-9 in all, so cutting the bin range there costs
// practically no ions.
constexpr double kSigmaReach = 6.0;
// Widest range, in bins, that emit() counts in the dense scratch array; wider peaks get one entry
// per ion instead.
constexpr std::int64_t kLocalWindow = 512;
/// The sampled profile reaches so many sigmas to each side of its centre.
constexpr double kProfileReach = 4.0;

/// A tail reaches so many of its time constants beyond the Gaussian's reach.
constexpr double kTailReach = 8.0;
/// Tails shorter than this share of the Gaussian's sigma are left out (the peak is Gaussian).
constexpr double kShortestTail = 0.05;

// Uses erfc of the negated argument so that far below the centre the result stays a tiny positive
// number instead of cancelling to 0.
double normalCdf(double x) { return 0.5 * std::erfc(-x / std::numbers::sqrt2); }

/// The density at `offset` from the centre of a Gaussian of sigma convolved with an exponential
/// of time constant tau toward larger offsets (the exponentially modified Gaussian); tau is at
/// least kShortestTail sigma, so the product below stays finite.
double tailedDensity(double offset, double sigma, double tau) {
  // At the shortest tail r is 20; at an offset of -6 sigma the exponent is 200 + 120 = 320, so exp
  // gives about 1e139 against an erfc near 1e-148, both within the range of a double.
  const double r = sigma / tau;
  return 0.5 / tau * std::exp(0.5 * r * r - offset / tau) * std::erfc((r - offset / sigma) / std::numbers::sqrt2);
}

// Height relative to the apex: 1 at the apex, about 0.61 one sigma away, and exactly 0 beyond 4
// sigma, so that a distant feature yields no expected counts.
double elution(double time, double apex, double sigma) {
  const double dt = time - apex;
  return std::abs(dt) <= 4.0 * sigma ? std::exp(-dt * dt / (2.0 * sigma * sigma)) : 0.0;
}

}  // namespace

// The plan is held by reference and must outlive the builder. The seed given here is replaced by
// build() before anything is drawn.
FrameBuilder::FrameBuilder(const Plan& plan) : plan_(plan), rng_(0) {}

// Adds one peak to entries_ and returns its counts within [0, bins); ions falling outside are
// dropped and not counted. The sampling method depends on the expected ions per bin and on the
// width of the range.
std::uint64_t FrameBuilder::emit(std::uint32_t scan, double center, double sigma, double tau, double lambda) {
  // Written as a negation so that a NaN lambda ends here too, not just zero and negative ones.
  if (!(lambda > 0.0)) {
    return 0;
  }
  // From here on tau == 0 selects the pure Gaussian, which also keeps tau out of any division. A
  // NaN tau ends up as 0 as well.
  if (!(tau >= kShortestTail * sigma)) {
    tau = 0.0;
  }
  const auto bins = static_cast<std::int64_t>(plan_.options.bins);
  if (plan_.options.peakModel == PeakModel::Profile) {
    return emitProfile(scan, center, sigma, tau, lambda);
  }
  // The range is widened outward to whole bins, and the tail extends its upper end alone because
  // delays only add to the index.
  const auto low = static_cast<std::int64_t>(std::floor(center - kSigmaReach * sigma));
  const auto high = static_cast<std::int64_t>(std::ceil(center + kSigmaReach * sigma + kTailReach * tau));
  const std::int64_t width = high - low + 1;
  std::uint64_t total = 0;
  // Needs on average four expected ions per bin. With center 100, sigma 2 and no tail the range is
  // 88 to 112, 25 bins, so a lambda of 100 or more takes this path, whose cost grows with the
  // width and not with lambda.
  if (lambda >= 4.0 * static_cast<double>(width)) {
    // Many ions: an independent Poisson count per bin.
    for (std::int64_t b = low; b <= high; ++b) {
      // Without a tail this is the exact Gaussian mass between the bin's edges, half an index to
      // each side; with one, the density at the bin's centre times the bin width of 1 stands in
      // for the mass.
      const double p = tau > 0.0 ? tailedDensity(static_cast<double>(b) - center, sigma, tau)
                                 : normalCdf((static_cast<double>(b) + 0.5 - center) / sigma) -
                                       normalCdf((static_cast<double>(b) - 0.5 - center) / sigma);
      // Independent Poisson counts of mean lambda * p have the same distribution as a Poisson
      // total spread over the bins. The draw precedes the range check, so bins off the scale
      // consume random numbers too.
      const std::uint64_t n = rng_.poisson(lambda * p);
      if (n > 0 && b >= 0 && b < bins) {
        entries_.push_back({scan, static_cast<std::uint32_t>(b),
                            static_cast<std::uint32_t>(std::min<std::uint64_t>(n, INT32_MAX))});
        total += n;
      }
    }
    return total;
  }
  // Few ions: draw their number, then the flight time of each one (a Gaussian delay plus, with a
  // tail, an exponential one).
  const std::uint64_t n = rng_.poisson(lambda);
  if (n == 0) {
    return 0;
  }
  // Adding 0.5 before floor rounds to the nearest index, in line with the half-bin edges used
  // above. The exponential delay comes from inverting its distribution: a uniform value of 0.5
  // gives a delay of 0.69 tau.
  const auto flightBin = [&]() {
    const double delay = tau > 0.0 ? -tau * std::log(1.0 - rng_.uniform()) : 0.0;
    return static_cast<std::int64_t>(std::floor(center + sigma * rng_.normal() + delay + 0.5));
  };
  // Counting in a dense array leaves at most one entry per bin for merge() to sort. Ions drawn
  // outside low..high are discarded here, whereas the per-ion loop further down checks just the
  // frame's bins.
  if (width <= kLocalWindow) {
    local_.assign(static_cast<std::size_t>(width), 0);
    for (std::uint64_t i = 0; i < n; ++i) {
      const std::int64_t b = flightBin();
      if (b >= low && b <= high) {
        ++local_[static_cast<std::size_t>(b - low)];
      }
    }
    for (std::int64_t k = 0; k < width; ++k) {
      const std::uint32_t c = local_[static_cast<std::size_t>(k)];
      const std::int64_t b = low + k;
      if (c > 0 && b >= 0 && b < bins) {
        entries_.push_back({scan, static_cast<std::uint32_t>(b), c});
        total += c;
      }
    }
    return total;
  }
  // Several ions may hit the same bin and leave equal entries; merge() adds them up.
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::int64_t b = flightBin();
    if (b >= 0 && b < bins) {
      entries_.push_back({scan, static_cast<std::uint32_t>(b), 1});
      ++total;
    }
  }
  return total;
}

// Draws no random numbers. The returned sum can differ from lambda through rounding: lambda 100
// and sigma 1, centred on an index, give 40 there, 24 and 5 on each side and 0 after that, 98 in
// all.
std::uint64_t FrameBuilder::emitProfile(std::uint32_t scan, double center, double sigma, double tau, double lambda) {
  // lambda times the peak's density at each index (A g(index), g the unit-height Gaussian, A chosen
  // so that the profile holds lambda counts in all; with a tail the exponentially modified
  // Gaussian); every index within kProfileReach sigma (and kTailReach tau beyond) whose rounded
  // value is 1 or more.
  const auto bins = static_cast<std::int64_t>(plan_.options.bins);
  const double amplitude = lambda / (sigma * std::sqrt(2.0 * std::numbers::pi));
  // Rounded inward, unlike in emit(), because samples are taken at whole indices that lie within
  // the reach.
  const auto low = static_cast<std::int64_t>(std::ceil(center - kProfileReach * sigma));
  const auto high = static_cast<std::int64_t>(std::floor(center + kProfileReach * sigma + kTailReach * tau));
  std::uint64_t total = 0;
  for (std::int64_t b = std::max<std::int64_t>(low, 0); b <= std::min(high, bins - 1); ++b) {
    const double offset = static_cast<double>(b) - center;
    const double d = offset / sigma;
    const double value =
        std::round(tau > 0.0 ? lambda * tailedDensity(offset, sigma, tau) : amplitude * std::exp(-0.5 * d * d));
    // Samples that round to 0 leave no entry; the negation drops a NaN as well.
    if (!(value >= 1.0)) {
      continue;
    }
    // The cap is applied while the value is still a double, since converting one too large for the
    // integer type is undefined.
    const auto count = static_cast<std::uint32_t>(std::min(value, static_cast<double>(INT32_MAX)));
    entries_.push_back({scan, static_cast<std::uint32_t>(b), count});
    total += count;
  }
  return total;
}

// Splits lambda over the isotopes by isoFraction and, in a frame store, over the scans by mobility
// weight. A feature of UINT32_MAX means that no line counts are recorded. Returns the counts that
// fell within the bins.
std::uint64_t FrameBuilder::emitSpecies(const Species& species, double lambda, double g, std::uint32_t scanBegin,
                                        std::uint32_t scanEnd, std::uint32_t feature) {
  if (!(lambda > 0.0)) {
    return 0;
  }
  // The centres depend on the frame's g but not on the scan, so they are computed once ahead of
  // the scan loop.
  centers_.resize(species.isoCount);
  for (std::uint32_t i = 0; i < species.isoCount; ++i) {
    centers_[i] = plan_.trueMz.massToIndex(plan_.isoMz[species.isoOffset + i], g);
  }
  std::uint64_t total = 0;
  if (plan_.options.store == StoreKind::SpectraStore) {
    // One spectrum: the ions of every scan together.
    for (std::uint32_t i = 0; i < species.isoCount; ++i) {
      // Everything goes to scan 0 at full lambda: neither the mobility weights nor scanBegin and
      // scanEnd play a part here.
      const std::uint64_t n = emit(0, centers_[i], plan_.isoSigma[species.isoOffset + i], plan_.isoTau[species.isoOffset + i],
                                   lambda * plan_.isoFraction[species.isoOffset + i]);
      // Recorded even when n is 0; the encoder skips such lines.
      if (feature != UINT32_MAX) {
        lineCounts_.push_back({feature, i, n});
      }
      total += n;
    }
    return total;
  }
  // Intersects the species' scans with the requested window: 40 weights from scan 100 and a window
  // of 120 to 160 leave scans 120 to 139. Without overlap first is not below end and the loop does
  // not run.
  const std::uint32_t first = std::max(species.firstScan, scanBegin);
  const std::uint32_t end = std::min(species.firstScan + species.weightCount, scanEnd);
  for (std::uint32_t scan = first; scan < end; ++scan) {
    // Weights are stored from the species' own first scan, hence the subtraction.
    const double w = plan_.mobilityWeights[species.weightOffset + (scan - species.firstScan)];
    if (w <= 0.0f) {
      continue;
    }
    for (std::uint32_t i = 0; i < species.isoCount; ++i) {
      total += emit(scan, centers_[i], plan_.isoSigma[species.isoOffset + i], plan_.isoTau[species.isoOffset + i],
                    lambda * w * plan_.isoFraction[species.isoOffset + i]);
    }
  }
  return total;
}

void FrameBuilder::addNoise(std::uint32_t scans) {
  const Options& o = plan_.options;
  // A spectra store has a single spectrum, which takes the noise of all scans at once: 2 peaks per
  // scan over 500 scans give a mean of 1000.
  const double perScan = o.store == StoreKind::SpectraStore ? o.noisePeaksPerScan * o.scans : o.noisePeaksPerScan;
  for (std::uint32_t scan = 0; scan < scans; ++scan) {
    const std::uint64_t n = rng_.poisson(perScan);
    for (std::uint64_t i = 0; i < n; ++i) {
      const auto index = static_cast<std::uint32_t>(rng_.below(o.bins));
      // The added 1 rules out peaks of count 0, and taking it off the Poisson mean keeps the
      // overall mean: for 5 it is 1 plus a Poisson draw of mean 4.
      const auto count = static_cast<std::uint32_t>(1 + rng_.poisson(o.noiseIntensityMean - 1.0));
      entries_.push_back({scan, index, count});
    }
  }
}

// A counting sort by scan followed by a sort by index within each scan. Needs out.numScans and
// out.scanStart set up beforehand, and every entry's scan below numScans.
void FrameBuilder::merge(FramePeaks& out) {
  const std::uint32_t scans = out.numScans;
  bucket_.assign(scans + 1, 0);
  for (const Entry& e : entries_) {
    // Counted one place further on, so that the running sum yields start positions: scans holding
    // 2, 0 and 3 entries become 0, 2, 2, 5.
    ++bucket_[e.scan + 1];
  }
  for (std::uint32_t s = 0; s < scans; ++s) {
    bucket_[s + 1] += bucket_[s];
  }
  sorted_.resize(entries_.size());
  {
    // The cursors advance while entries are placed, and bucket_ must keep the scan limits for the
    // loop below, so they live in a copy. local_ is free by now, as emit() refills it before each
    // use.
    std::vector<std::uint32_t>& cursor = local_;
    cursor.assign(bucket_.begin(), bucket_.end());
    for (const Entry& e : entries_) {
      sorted_[cursor[e.scan]++] = e;
    }
  }
  out.peaks.clear();
  out.peaks.reserve(entries_.size());
  for (std::uint32_t s = 0; s < scans; ++s) {
    out.scanStart[s] = static_cast<std::uint32_t>(out.peaks.size());
    auto first = sorted_.begin() + bucket_[s];
    auto last = sorted_.begin() + bucket_[s + 1];
    // Entries of equal index may come out in any order, which does not matter because their counts
    // are summed.
    std::sort(first, last, [](const Entry& a, const Entry& b) { return a.index < b.index; });
    for (auto it = first; it != last;) {
      // Summed in 64 bits so that the total cannot wrap before it is capped.
      std::uint64_t count = 0;
      const std::uint32_t index = it->index;
      for (; it != last && it->index == index; ++it) {
        count += it->count;
      }
      out.peaks.push_back({index, static_cast<std::uint32_t>(std::min<std::uint64_t>(count, INT32_MAX))});
    }
  }
  // The closing element gives the last scan an end, so scanStart[s + 1] is valid for each scan.
  out.scanStart[scans] = static_cast<std::uint32_t>(out.peaks.size());
}

void FrameBuilder::build(std::uint32_t frameIndex, FramePeaks& out, FrameTally& tally) {
  const Plan& plan = plan_;
  const Options& o = plan.options;
  const FramePlan& frame = plan.frames[frameIndex];
  // Seeding from the frame's id makes its content independent of the thread that builds it and of
  // the frames built before.
  rng_ = synthcommon::Rng(synthcommon::deriveSeed(o.seed, kFrameStream, frame.id));
  entries_.clear();
  lineCounts_.clear();
  tally.clear();
  const std::uint32_t scans = o.store == StoreKind::SpectraStore ? 1 : o.scans;
  out.clear(scans);

  if (frame.calibration) {
    for (const Species& c : plan.calibrants) {
      tally.calibrants += emitSpecies(c, o.calibrantIntensity, frame.g, 0, o.scans);
    }
  } else if (frame.msmsType == 0) {
    const auto& truth = plan.truth.features;
    // The binary search needs the features sorted by rtApex. With a reach of 30, a frame at time
    // 600 visits apexes from 570 to 630. The truth and plan arrays share their indices.
    auto first = std::lower_bound(truth.begin(), truth.end(), frame.time - plan.maxRtReach,
                                  [](const synthcommon::FeatureTruth& f, double t) { return f.rtApex < t; });
    for (auto it = first; it != truth.end() && it->rtApex <= frame.time + plan.maxRtReach; ++it) {
      const auto index = static_cast<std::uint32_t>(it - truth.begin());
      const FeaturePlan& f = plan.features[index];
      const double e = elution(frame.time, f.rtApex, f.rtSigma);
      if (e <= 0.0) {
        continue;
      }
      const std::uint64_t n = emitSpecies(f.species, f.amplitude * e, frame.g, 0, o.scans, index);
      if (n > 0) {
        tally.perFeature.emplace_back(index, n);
        tally.features += n;
      }
    }
  } else {
    for (std::uint32_t p : frame.precursors) {
      const PrecursorPlan& precursor = plan.precursors[p];
      const FeaturePlan& f = plan.features[precursor.feature];
      const double e = elution(frame.time, f.rtApex, f.rtSigma);
      for (std::uint32_t j = 0; j < precursor.fragmentCount; ++j) {
        const FragmentPlan& fragment = plan.fragments[precursor.fragmentOffset + j];
        // A fragment keeps its precursor's mobility profile and swaps in its own isotope range;
        // the precursor's scan window then limits where it appears.
        Species s = f.species;
        s.isoOffset = fragment.isoOffset;
        s.isoCount = fragment.isoCount;
        tally.fragments +=
            emitSpecies(s, f.amplitude * e * fragment.share, frame.g, precursor.scanBegin, precursor.scanEnd);
      }
    }
  }
  // Noise is tallied from the entries behind this mark, which has to happen before merge() mixes
  // the sources.
  const std::size_t signalEntries = entries_.size();
  addNoise(scans);
  for (std::size_t i = signalEntries; i < entries_.size(); ++i) {
    tally.noise += entries_[i].count;
  }
  merge(out);
  if (o.zeroPeaks > 0 && o.store == StoreKind::FrameStore) {
    addZeroPeaks(out);
  }
}

// With three zeros and peaks at 5, 6 and 9, zeros go to 4 and 8, none fits between 5 and 6, and
// the last goes to 10 if that is still a bin.
void FrameBuilder::addZeroPeaks(FramePeaks& frame) {
  // A writer that keeps empty bins beside its peaks: a zero just below each of a scan's first
  // peaks where that index is free, the rest after its last peak, within the bins.
  const std::uint32_t perScan = plan_.options.zeroPeaks;
  const std::int64_t bins = plan_.options.bins;
  withZeros_.clear();
  std::uint32_t oldBegin = 0;
  for (std::uint32_t s = 0; s < frame.numScans; ++s) {
    // scanStart is rewritten in place, so the old end is read before the next round overwrites it.
    const std::uint32_t oldEnd = frame.scanStart[s + 1];
    frame.scanStart[s] = static_cast<std::uint32_t>(withZeros_.size());
    std::uint32_t left = oldEnd > oldBegin ? perScan : 0;
    std::int64_t previous = -1;
    for (std::uint32_t i = oldBegin; i < oldEnd; ++i) {
      const ScanPeak& p = frame.peaks[i];
      // Signed 64-bit arithmetic makes index 0 give -1, which fails the test instead of wrapping
      // round.
      if (left > 0 && std::int64_t{p.index} - 1 > previous) {
        withZeros_.push_back({p.index - 1, 0});
        --left;
      }
      withZeros_.push_back(p);
      previous = p.index;
    }
    for (; left > 0 && previous + 1 < bins; --left) {
      withZeros_.push_back({static_cast<std::uint32_t>(++previous), 0});
    }
    oldBegin = oldEnd;
  }
  frame.scanStart[frame.numScans] = static_cast<std::uint32_t>(withZeros_.size());
  frame.peaks.swap(withZeros_);
}

}  // namespace tdfsynth::detail
