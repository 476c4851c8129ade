/*
 * Simulates one spectrum by drawing random ion counts and turning them into centroided lines, a
 * binned profile, or both. The build step reseeds the generator, fills a shared list of ions from
 * features, calibrants or fragments plus noise, and tallies them by source. It then sorts the list
 * by position, which the centroiding relies on to find neighbours in one pass. Lines and profile
 * come from the same ions, so they describe the same draws. The ion list and the generator are
 * members that each build resets, so a builder can be reused but not shared between threads.
 */
#include "spectrum_builder.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qdxsynth::detail {
namespace {

constexpr double kSigmaToFwhm = 2.3548200450309493;  // 2 sqrt(2 ln 2)

// Using erfc keeps precision far below the mean, where 0.5 * (1 + erf) would cancel to zero.
double normalCdf(double x) { return 0.5 * std::erfc(-x / std::numbers::sqrt2); }

}  // namespace

// Draws a Poisson count for each isotope peak and adds it as one ion entry. What `owner` indexes
// depends on `source`: a feature, a fragment or a calibrant in the truth. The number and order of
// random draws matter, since an extra draw shifts all later ones in the spectrum.
void SpectrumBuilder::addSpecies(const Species& s, double expectedTotal, double g, std::uint8_t source,
                                 std::uint32_t owner) {
  for (std::uint32_t k = 0; k < s.isoCount; ++k) {
    const std::uint32_t i = s.isoOffset + k;
    const double expected = expectedTotal * plan_.isoFraction[i];
    const std::uint64_t n = rng_.poisson(expected);
    // An isotope without counts has no centroid, and the scatter below divides by the root of the
    // count. With 100 counts the scatter shrinks to a tenth, while the peak width sigma stays as
    // planned.
    if (n == 0) {
      continue;
    }
    const double sigma = plan_.isoSigmaBins[i];
    const double count = static_cast<double>(n);
    // The centroid of n ions scatters by its one-count scatter / sqrt(n) around the true position.
    const double index =
        plan_.trueAxis.massToIndex(plan_.isoMz[i], g) + rng_.normal() * plan_.isoScatterBins[i] / std::sqrt(count);
    ions_.push_back({index, count, sigma, source, owner});
  }
}

void SpectrumBuilder::addNoise(const SpectrumPlan& s, double meanPeaks) {
  const Options& o = plan_.options;
  const std::uint64_t peaks = rng_.poisson(meanPeaks);
  for (std::uint64_t p = 0; p < peaks; ++p) {
    const double mz = rng_.uniform(s.acquiredLowMz, s.acquiredHighMz);
    // An exponential draw, rounded down and raised by one so that a noise peak holds a whole
    // number of counts. With a mean of 50 and a uniform draw of 0.5, -50 * log(0.5) is 34.66,
    // which gives 35.
    const double count = 1.0 + std::floor(-o.noiseIntensityMean * std::log(1.0 - rng_.uniform()));
    // The width is converted from m/z to index units at this position: 0.01 m/z at 500 points per
    // m/z is 5 points, a sigma of about 2.12.
    const double sigma = fwhmMz(plan_, mz) * plan_.trueAxis.indexPerMz(mz, s.g) / kSigmaToFwhm;
    ions_.push_back({plan_.trueAxis.massToIndex(mz, s.g), count, sigma, kSourceNoise, 0});
  }
}

void SpectrumBuilder::build(const SpectrumPlan& s, BuiltSpectrum& out) {
  const Options& o = plan_.options;
  // Seeding from the spectrum id makes the result independent of what this builder made before.
  rng_ = synthcommon::Rng(synthcommon::deriveSeed(o.seed, kSpectrumStream, s.id));
  ions_.clear();
  out.position.clear();
  out.intensity.clear();
  out.width.clear();
  out.area.clear();
  out.snr.clear();
  out.profile.clear();
  out.perFeature.clear();
  out.ownLines.clear();
  out.tally = {};
  out.tic = 0.0;
  out.maxIntensity = 0.0;

  // Level 0 takes features, calibrants and full noise; other levels take the fragments of their
  // precursor and a quarter of the noise. A spectrum above level 0 without a precursor gets no
  // ions at all, noise included.
  if (s.msLevel == 0) {
    for (std::uint32_t j = 0; j < s.featureCount; ++j) {
      const std::uint32_t index = plan_.featureList[s.featureOffset + j];
      const FeaturePlan& f = plan_.features[index];
      addSpecies(f.species, f.amplitude * f.elution.weight(s.rt), s.g, kSourceFeature, index);
    }
    if (s.calibration || o.calibrants == CalibrantMode::Throughout) {
      for (const CalibrantPlan& c : plan_.calibrants) {
        if (c.polarity != s.polarity) {
          continue;
        }
        // Varies the calibrant by up to 5 percent from spectrum to spectrum without using a random
        // draw.
        const double variation = 1.0 + 0.05 * std::sin(0.7 * s.id + c.truth);
        addSpecies(c.species, plan_.truth.calibrants[c.truth].intensity * variation, s.g, kSourceCalibrant, c.truth);
      }
    }
    addNoise(s, o.noisePeaks);
  } else if (s.precursor >= 0) {
    const PrecursorPlan& p = plan_.precursors[static_cast<std::size_t>(s.precursor)];
    const FeaturePlan& f = plan_.features[p.feature];
    const double elution = f.elution.weight(s.rt);
    for (std::uint32_t j = 0; j < p.fragmentCount; ++j) {
      const FragmentPlan& fragment = plan_.fragments[p.fragmentOffset + j];
      addSpecies(fragment.species, f.amplitude * elution * fragment.share, s.g, kSourceFragment,
                 p.fragmentOffset + j);
    }
    addNoise(s, 0.25 * o.noisePeaks);
  }

  // perFeature gets one entry per drawn isotope peak, so a feature can appear several times and
  // its entries have to be summed.
  for (const Ion& ion : ions_) {
    const auto n = static_cast<std::uint64_t>(ion.count);
    switch (ion.source) {
      case kSourceNoise: out.tally.noise += n; break;
      case kSourceFeature:
        out.tally.features += n;
        out.perFeature.emplace_back(ion.owner, n);
        break;
      case kSourceFragment: out.tally.fragments += n; break;
      default: out.tally.calibrants += n; break;
    }
  }
  std::sort(ions_.begin(), ions_.end(), [](const Ion& a, const Ion& b) { return a.index < b.index; });
  if (s.line) {
    centroid(out);
    for (double v : out.intensity) {
      out.tic += v;
      out.maxIntensity = std::max(out.maxIntensity, v);
    }
  }
  if (s.profile) {
    renderProfile(out);
    // With both forms present the totals come from the lines; adding the profile as well would
    // count the ions twice.
    if (!s.line) {
      for (double v : out.profile) {
        out.tic += v;
        out.maxIntensity = std::max(out.maxIntensity, v);
      }
    }
  }
}

void SpectrumBuilder::centroid(BuiltSpectrum& out) const {
  // Ions closer than half a peak width cannot be told apart: they make one line at their
  // count-weighted position.
  std::size_t i = 0;
  const double snrScale = 1.0 / plan_.options.noiseIntensityMean;
  while (i < ions_.size()) {
    double weighted = ions_[i].index * ions_[i].count;
    double count = ions_[i].count;
    double sigma = ions_[i].sigma;
    std::size_t j = i + 1;
    // The next ion is compared with the running centroid, not with the first ion, so a group can
    // drift. With sigma 2 the limit is about 2.35: 300 counts at 100 and 100 counts at 102 merge
    // at 100.5, and an ion at 102.8 then still joins.
    while (j < ions_.size() && ions_[j].index - weighted / count < 0.5 * kSigmaToFwhm * std::max(sigma, ions_[j].sigma)) {
      weighted += ions_[j].index * ions_[j].count;
      count += ions_[j].count;
      sigma = std::max(sigma, ions_[j].sigma);
      ++j;
    }
    out.position.push_back(weighted / count);
    out.intensity.push_back(count);
    out.width.push_back(kSigmaToFwhm * sigma);
    out.area.push_back(count);
    out.snr.push_back(count * snrScale);
    ownerOfLine(i, j, count, out);
    i = j;
  }
}

void SpectrumBuilder::ownerOfLine(std::size_t first, std::size_t last, double count, BuiltSpectrum& out) const {
  // A line holds a few ions: the feature with most counts among them is found by summing each
  // feature's ions in place.
  for (std::size_t k = first; k < last; ++k) {
    const Ion& ion = ions_[k];
    if (ion.source != kSourceFeature) {
      continue;
    }
    bool seen = false;
    for (std::size_t m = first; m < k && !seen; ++m) {
      seen = ions_[m].source == kSourceFeature && ions_[m].owner == ion.owner;
    }
    if (seen) {
      continue;
    }
    double own = 0.0;
    for (std::size_t m = k; m < last; ++m) {
      if (ions_[m].source == kSourceFeature && ions_[m].owner == ion.owner) {
        own += ions_[m].count;
      }
    }
    // More than half is strict, so at most one feature can pass and the search may stop there. Of
    // 100 counts, 50 are not enough and 51 are. Noise and other sources count towards the total
    // but cannot own the line.
    if (2.0 * own > count) {
      out.ownLines.emplace_back(ion.owner, static_cast<std::uint64_t>(own));
      return;
    }
  }
}

// Spreads each ion over the bins as the Gaussian area between b - 0.5 and b + 0.5. With index 10
// and sigma 1, bins 5 to 15 are visited and bin 10 gets about 38 percent of the counts. Each upper
// bound is reused as the next lower one.
void SpectrumBuilder::renderProfile(BuiltSpectrum& out) const {
  const std::uint32_t bins = plan_.options.bins;
  out.profile.assign(bins, 0.0);
  for (const Ion& ion : ions_) {
    const double reach = 4.0 * ion.sigma + 1.0;
    // Clamping to the axis cuts off what falls outside; for an ion wholly beyond either end,
    // `first` exceeds `last` and the loop does not run.
    const auto first = static_cast<std::int64_t>(std::max(0.0, std::floor(ion.index - reach)));
    const auto last = static_cast<std::int64_t>(std::min<double>(bins - 1.0, std::ceil(ion.index + reach)));
    double below = normalCdf((static_cast<double>(first) - 0.5 - ion.index) / ion.sigma);
    for (std::int64_t b = first; b <= last; ++b) {
      const double above = normalCdf((static_cast<double>(b) + 0.5 - ion.index) / ion.sigma);
      out.profile[static_cast<std::size_t>(b)] += ion.count * (above - below);
      below = above;
    }
  }
  // Integer profiles are rounded after all ions are summed, so overlapping tails below half a
  // count can still add up to one.
  if (plan_.options.profileValues != ValueType::Float32 && plan_.options.profileValues != ValueType::Float64) {
    for (double& v : out.profile) {
      v = std::round(v);
    }
  }
}

}  // namespace qdxsynth::detail
