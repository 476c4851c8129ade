/*
 * Draws the synthetic features of a run and turns them into plan entries with matching truth
 * records. Drafts of all kinds are collected first, then sorted by elution apex, and only after
 * that given ids, peak shapes and final intensities. Weak features are either scaled to a wanted
 * signal-to-noise ratio once their peak shape is known, or derived from a neighbour drafted before
 * them. One random generator serves the whole drafting, so an added or removed draw changes the
 * features that follow.
 */
#include "planners.hpp"

#include <synthcommon/elution_span.hpp>
#include <synthcommon/isotopes.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tdfsynth::detail {
using synthcommon::FeatureTruth;
using synthcommon::Rng;
using synthcommon::kIsotopeSpacing;
using synthcommon::kKindDense;
using synthcommon::kKindInterleaved;
using synthcommon::kKindMobilityPair;
using synthcommon::kKindRegular;
using synthcommon::kKindWeak;
using synthcommon::massFromMz;

namespace {

// order is the position at which the draft was added. It equals the index in drafts until the
// sort, and need not afterwards.
struct Draft {
  FeatureTruth truth;
  std::uint32_t order = 0;
};

class FeatureDrafter {
 public:
  // The plan needs at least one main MS1 frame and one scan, as the first and last of each are
  // read. The drafter keeps references to the plan, its options and rng, so these must outlive it.
  FeatureDrafter(Plan& plan, Rng& rng) : plan_(plan), o_(plan.options), rng_(rng) {
    const auto& ms1 = plan.mainMs1Frames;
    const double tFirst = plan.frames[ms1.front()].time;
    const double tLast = plan.frames[ms1.back()].time;
    const double span = tLast - tFirst;
    // The last argument is an eighth of the run, 10 s for a span of 80 s, but at least one frame
    // period, which takes over when a single frame makes the span 0.
    elution_ = synthcommon::ElutionSpan(tFirst, tLast, std::max(span / 8.0, o_.framePeriodSeconds));
    const double kTop = plan.scanOneOverK0.front();
    const double kBottom = plan.scanOneOverK0.back();
    kMin_ = std::min(kTop, kBottom);
    kMax_ = std::max(kTop, kBottom);
  }

  double rtSigma() { return elution_.sigma(rng_, o_.rtSigmaMin, o_.rtSigmaMax); }
  double rtApex(double sigma) { return elution_.apex(rng_, sigma); }
  double denseApex(double sigma) { return elution_.denseApex(rng_, sigma, o_.denseWindowSeconds); }

  int charge() {
    const double u = rng_.uniform();
    // The limits are cumulative: 15 % get charge 1, 50 % charge 2, 25 % charge 3 and 10 % charge
    // 4, so u = 0.7 gives 3.
    return u < 0.15 ? 1 : u < 0.65 ? 2 : u < 0.9 ? 3 : 4;
  }

  /// A mono m/z whose whole envelope fits the m/z range.
  double monoMz(int z) {
    const double low = o_.mzLow + 1.0;
    const double high = o_.mzHigh - 9.0 * kIsotopeSpacing / z - 1.0;
    // In a range too narrow for the margins high falls below low, and the draw collapses to low.
    return rng_.uniform(low, std::max(low, high));
  }

  /// A 1/K0 that grows with m/z, with scatter, kept 4 sigma inside the scan range.
  double oneOverK0(double mz) {
    const double position = (mz - o_.mzLow) / (o_.mzHigh - o_.mzLow);
    // Before scatter, f runs from 0.15 at the low end of the m/z range to 0.85 at the high end,
    // with about 0.55 in the middle. The inner max keeps a negative base away from pow, which
    // would return NaN.
    const double f = std::clamp(0.15 + 0.7 * std::pow(std::max(position, 0.0), 0.8) + 0.1 * rng_.normal(), 0.0, 1.0);
    return clampK(kMin_ + f * (kMax_ - kMin_));
  }

  double clampK(double k) const {
    // With scans covering 0.6 to 1.6 and a sigma of 0.01, values stay within 0.64 to 1.56. A range
    // of 8 sigma or less leaves no such interval, and its centre is returned whatever k is.
    const double margin = 4.0 * std::max(o_.oneOverK0Sigma, o_.oneOverK0SigmaMax);
    const double low = kMin_ + margin;
    const double high = kMax_ - margin;
    return low < high ? std::clamp(k, low, high) : 0.5 * (kMin_ + kMax_);
  }

  FeatureTruth make(const char* kind, int z, double mz, double rtApex, double rtSigma, double k, double intensity) {
    FeatureTruth f;
    f.kind = kind;
    f.charge = z;
    f.monoisotopicMz = mz;
    f.neutralMass = massFromMz(mz, z, plan_.polaritySign);
    f.rtApex = rtApex;
    f.rtSigma = rtSigma;
    f.oneOverK0Apex = k;
    // Ions wider or narrower in mobility: a log-uniform width per feature when a range is given.
    f.oneOverK0Sigma =
        o_.oneOverK0SigmaMax > o_.oneOverK0Sigma ? rng_.logUniform(o_.oneOverK0Sigma, o_.oneOverK0SigmaMax) : o_.oneOverK0Sigma;
    f.scanApex = plan_.trueMobility.oneOverK0ToScan(k);
    f.intensity = intensity;
    f.isotopes = synthcommon::isotopeEnvelope(mz, z, f.neutralMass);
    return f;
  }

  FeatureTruth random(const char* kind, bool dense) {
    const int z = charge();
    const double mz = monoMz(z);
    const double sigma = rtSigma();
    return make(kind, z, mz, dense ? denseApex(sigma) : rtApex(sigma), sigma, oneOverK0(mz),
                rng_.logUniform(o_.intensityMin, o_.intensityMax));
  }

  /// A weak feature beside a stronger neighbour (see Options::weakRatioMin): same elution, its
  /// own charge, m/z 0.2 to 1.8 above or below the neighbour's with every one of its first four
  /// isotope peaks clear of the neighbour's first six, 1/K0 one to three sigma from the
  /// neighbour's, counts a log-uniform share of the neighbour's.
  FeatureTruth beside(const FeatureTruth& n) {
    const int z = charge();
    double mz = 0.0;
    // Up to 64 candidates are tried, and the first clear one ends the loop. If none passes, the
    // last one is used.
    for (int attempt = 0; attempt < 64; ++attempt) {
      const double offset = rng_.uniform(0.2, 1.8) * (rng_.uniform() < 0.5 ? -1.0 : 1.0);
      mz = n.monoisotopicMz + offset;
      // At m/z 800 and a resolving power of 40,000 peaks must be 0.08 apart; 0.03 is the floor for
      // sharper peaks.
      const double clearance = std::max(0.03, 4.0 * mz / o_.resolvingPower);
      bool clear = mz > o_.mzLow + 1.0 && mz + 9.0 * kIsotopeSpacing / z < o_.mzHigh - 1.0;
      for (int j = 0; clear && j < 4; ++j) {
        for (int k = 0; clear && k < 6; ++k) {
          // This is the distance between peak j of the new envelope and peak k of the neighbour's.
          // An offset near 0.5 fails beside a charge 2 neighbour, whose second peak lies about
          // there.
          clear = std::abs(offset + j * kIsotopeSpacing / z - k * kIsotopeSpacing / n.charge) >= clearance;
        }
      }
      if (clear) {
        break;
      }
    }
    const double shift = rng_.uniform(1.0, 3.0) * o_.oneOverK0Sigma * (rng_.uniform() < 0.5 ? -1.0 : 1.0);
    return make(kKindWeak, z, mz, n.rtApex, n.rtSigma, clampK(n.oneOverK0Apex + shift),
                n.intensity * rng_.logUniform(o_.weakRatioMin, o_.weakRatioMax));
  }

  Rng& rng() { return rng_; }

 private:
  Plan& plan_;
  const Options& o_;
  Rng& rng_;
  synthcommon::ElutionSpan elution_;
  double kMin_ = 0.0;
  double kMax_ = 0.0;
};

/// Expected counts in the apex bin per unit of total intensity (best case: the centre in a bin).
double apexBinShare(const Plan& plan, const FeaturePlan& feature, double normaliser) {
  // The frames sample the elution curve, so its top may be missed: if the nearest frame is half a
  // sigma from the apex, the factor is exp(-0.125), about 0.88.
  double bestElution = 0.0;
  for (std::uint32_t index : plan.mainMs1Frames) {
    const double dt = plan.frames[index].time - feature.rtApex;
    bestElution = std::max(bestElution, std::exp(-dt * dt / (2.0 * feature.rtSigma * feature.rtSigma)));
  }
  const Species& s = feature.species;
  float bestWeight = 0.0f;
  for (std::uint32_t i = 0; i < s.weightCount; ++i) {
    bestWeight = std::max(bestWeight, plan.mobilityWeights[s.weightOffset + i]);
  }
  double bestIsotope = 0.0;
  double sigma = 1.0;
  for (std::uint32_t i = 0; i < s.isoCount; ++i) {
    if (plan.isoFraction[s.isoOffset + i] > bestIsotope) {
      bestIsotope = plan.isoFraction[s.isoOffset + i];
      sigma = plan.isoSigma[s.isoOffset + i];
    }
  }
  // sigma counts in bins, and a bin centred on the peak reaches half a bin to either side: a sigma
  // of 1 gives erf(0.354), about 0.38.
  const double binShare = std::erf(0.5 / (sigma * std::numbers::sqrt2));
  return bestElution / normaliser * bestWeight * bestIsotope * binShare;
}

}  // namespace

void planFeatures(Plan& plan, Rng& rng) {
  const Options& o = plan.options;
  FeatureDrafter drafter(plan, rng);
  std::vector<Draft> drafts;
  std::uint32_t group = 0;
  auto add = [&drafts](FeatureTruth f) {
    Draft d;
    d.truth = std::move(f);
    d.order = static_cast<std::uint32_t>(drafts.size());
    drafts.push_back(std::move(d));
  };

  for (std::uint32_t i = 0; i < o.features; ++i) {
    add(drafter.random(kKindRegular, false));
  }
  for (std::uint32_t i = 0; i < o.mobilityPairs; ++i) {
    FeatureTruth a = drafter.random(kKindMobilityPair, false);
    // Same m/z within 3 ppm, co-eluting, 1/K0 0.02 to 0.05 apart.
    const double ppm = rng.uniform(-3.0, 3.0);
    const double dk = rng.uniform(0.02, 0.05) * (rng.uniform() < 0.5 ? -1.0 : 1.0);
    double kb = drafter.clampK(a.oneOverK0Apex + dk);
    // Near an edge the clamp can swallow the distance: with a limit of 1.56, a partner meant for
    // 1.59 lands on 1.56, where the first ion may already be. The other side is then tried, here
    // 1.53.
    if (std::abs(kb - a.oneOverK0Apex) < 0.015) {
      kb = drafter.clampK(a.oneOverK0Apex - dk);
    }
    FeatureTruth b = drafter.make(kKindMobilityPair, a.charge, a.monoisotopicMz * (1.0 + ppm * 1.0e-6), a.rtApex,
                                  a.rtSigma, kb, rng.logUniform(o.intensityMin, o.intensityMax));
    a.group = b.group = ++group;
    add(std::move(a));
    add(std::move(b));
  }
  for (std::uint32_t i = 0; i < o.interleavedPairs; ++i) {
    // A charge z envelope and a charge 2z envelope that starts half an isotope step above it, so
    // that every second peak of the 2z envelope coincides with a peak of the z envelope.
    const int z = rng.uniform() < 0.5 ? 1 : 2;
    const double mz = drafter.monoMz(2 * z);
    const double sigma = drafter.rtSigma();
    const double apex = drafter.rtApex(sigma);
    const double k = drafter.oneOverK0(mz);
    FeatureTruth a = drafter.make(kKindInterleaved, z, mz, apex, sigma, k, rng.logUniform(o.intensityMin, o.intensityMax));
    FeatureTruth b = drafter.make(kKindInterleaved, 2 * z, mz + kIsotopeSpacing / (2 * z), apex, sigma,
                                  drafter.clampK(k + rng.uniform(-0.01, 0.01)),
                                  rng.logUniform(o.intensityMin, o.intensityMax));
    a.group = b.group = ++group;
    add(std::move(a));
    add(std::move(b));
  }
  // A positive upper ratio selects weak features beside a neighbour. They are drafted after the
  // dense ones, since they choose among the regular and dense features already present.
  const bool besideNeighbour = o.weakRatioMax > 0.0;
  if (!besideNeighbour) {
    for (std::uint32_t i = 0; i < o.weakFeatures; ++i) {
      add(drafter.random(kKindWeak, false));  // intensity set below from the noise level
    }
  }
  for (std::uint32_t i = 0; i < o.denseFeatures; ++i) {
    add(drafter.random(kKindDense, true));
  }
  if (besideNeighbour) {
    std::vector<std::uint32_t> neighbours;
    for (const Draft& d : drafts) {
      if (d.truth.kind == kKindRegular || d.truth.kind == kKindDense) {
        neighbours.push_back(d.order);
      }
    }
    // Without any regular or dense feature to stand beside, no weak ones are made.
    for (std::uint32_t i = 0; i < o.weakFeatures && !neighbours.empty(); ++i) {
      const auto pick = std::min<std::size_t>(static_cast<std::size_t>(rng.uniform() * neighbours.size()),
                                              neighbours.size() - 1);
      const FeatureTruth neighbour = drafts[neighbours[pick]].truth;
      add(drafter.beside(neighbour));
    }
  }

  // Features drafted together share their apex exactly, so equal keys do occur. The stable sort
  // keeps those in draft order, which also settles their ids.
  std::stable_sort(drafts.begin(), drafts.end(),
                   [](const Draft& a, const Draft& b) { return a.truth.rtApex < b.truth.rtApex; });

  plan.features.reserve(drafts.size());
  plan.truth.features.reserve(drafts.size());
  // Peak shapes per feature come from a stream of their own, so that switching them on leaves
  // every other draw of the plan as it was.
  Rng shapes(synthcommon::deriveSeed(o.seed, kShapeStream));
  const bool powerRange = o.resolvingPowerMax > o.resolvingPower;
  const bool tails = o.mzTailMax > 0.0;
  for (Draft& d : drafts) {
    FeatureTruth& t = d.truth;
    // Ids start at 1 and follow elution order, as the truth record is appended only at the end of
    // each pass.
    t.id = static_cast<std::uint32_t>(plan.truth.features.size() + 1);
    FeaturePlan f;
    const double power = powerRange ? shapes.logUniform(o.resolvingPower, o.resolvingPowerMax) : o.resolvingPower;
    const double tail = tails ? shapes.uniform(o.mzTailMin, o.mzTailMax) : 0.0;
    f.species = addSpecies(plan, t.isotopes, t.oneOverK0Apex, t.oneOverK0Sigma, power, tail);
    f.rtApex = t.rtApex;
    f.rtSigma = t.rtSigma;
    const double normaliser = elutionNormaliser(plan, t.rtApex, t.rtSigma);
    const double apexShare = apexBinShare(plan, f, normaliser);
    if (t.kind == kKindWeak && !besideNeighbour) {
      // A ratio of 3 over a noise mean of 10 asks for 30 counts in the apex bin; with a share of
      // 0.01 the total becomes 3000. This replaces the intensity drawn with the draft, while weak
      // features beside a neighbour keep theirs.
      const double target = o.weakSignalToNoise * o.noiseIntensityMean;
      t.intensity = target / std::max(apexShare, 1e-12);
    }
    // The intensity has to be final by now, since both this ratio and the amplitude are computed
    // from it.
    t.signalToNoise = apexShare * t.intensity / o.noiseIntensityMean;
    f.amplitude = normaliser > 0.0 ? t.intensity / normaliser : 0.0;
    plan.maxRtReach = std::max(plan.maxRtReach, 4.0 * t.rtSigma);
    plan.features.push_back(f);
    plan.truth.features.push_back(std::move(t));
  }
}

}  // namespace tdfsynth::detail
