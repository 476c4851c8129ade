#include "plan.hpp"

#include <synthcommon/elution_span.hpp>
#include <synthcommon/isotopes.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qdxsynth::detail {
namespace {

struct Draft {
  synthcommon::FeatureTruth truth;
  std::uint32_t order = 0;
  double rtTau = 0.0;  ///< tailing elution's time constant (0: Gaussian)
};

/// The kind of a near-isobaric partner planted beside a regular feature (same group).
constexpr const char* kKindIsobar = "isobar";

/// Draws the peak-shape options' per-feature factors from a stream of their own, so that the
/// other draws, and without these options the whole acquisition, stay as they are.
void shapeDrafts(const Options& o, synthcommon::Rng& rng, std::vector<Draft>& drafts) {
  const bool widths = o.rtWidthFactorMin != 1.0 || o.rtWidthFactorMax != 1.0;
  const bool tails = o.rtTailMax > 0.0;
  for (Draft& d : drafts) {
    if (widths) {
      d.truth.rtSigma *= rng.uniform(o.rtWidthFactorMin, o.rtWidthFactorMax);
    }
    if (tails) {
      d.rtTau = rng.uniform(o.rtTailMin, o.rtTailMax) * d.truth.rtSigma;
    }
  }
}

class FeatureDrafter {
 public:
  FeatureDrafter(const Plan& plan, synthcommon::Rng& rng, std::uint8_t polarity)
      : o_(plan.options), rng_(rng), polarity_(polarity) {
    double tFirst = 0.0;
    double tLast = 0.0;
    bool any = false;
    for (const SpectrumPlan& s : plan.spectra) {
      if (s.msLevel == 0 && !s.calibration && s.polarity == polarity) {
        tFirst = any ? std::min(tFirst, s.rt) : s.rt;
        tLast = any ? std::max(tLast, s.rt) : s.rt;
        any = true;
      }
    }
    elution_ = synthcommon::ElutionSpan(tFirst, tLast, std::max((tLast - tFirst) / 8.0, o_.cycleSeconds));
  }

  double rtSigma() { return elution_.sigma(rng_, o_.rtSigmaMin, o_.rtSigmaMax); }
  double rtApex(double sigma) { return elution_.apex(rng_, sigma); }
  double denseApex(double sigma) { return elution_.denseApex(rng_, sigma, o_.denseWindowSeconds); }

  int charge() {
    const double u = rng_.uniform();
    return u < 0.25 ? 1 : u < 0.7 ? 2 : u < 0.9 ? 3 : 4;
  }

  /// A mono m/z whose whole envelope fits the acquired range.
  double monoMz(int z) {
    const double low = o_.mzLow + 3.0;
    const double high = o_.mzHigh - 9.0 * synthcommon::kIsotopeSpacing / z - 1.0;
    return rng_.uniform(low, std::max(low, high));
  }

  synthcommon::FeatureTruth make(const char* kind, int z, double mz, double apex, double sigma,
                                 double intensity) const {
    synthcommon::FeatureTruth f;
    f.kind = kind;
    f.charge = z;
    f.monoisotopicMz = mz;
    f.neutralMass = synthcommon::massFromMz(mz, z, polaritySign(polarity_));
    f.rtApex = apex;
    f.rtSigma = sigma;
    // No mobility: the 1/K0 columns of the truth hold 0.
    f.oneOverK0Apex = 0.0;
    f.oneOverK0Sigma = 0.0;
    f.scanApex = 0.0;
    f.intensity = intensity;
    f.isotopes = synthcommon::isotopeEnvelope(mz, z, f.neutralMass);
    return f;
  }

  synthcommon::FeatureTruth random(const char* kind, bool dense) {
    const int z = charge();
    const double mz = monoMz(z);
    const double sigma = rtSigma();
    return make(kind, z, mz, dense ? denseApex(sigma) : rtApex(sigma), sigma,
                rng_.logUniform(o_.intensityMin, o_.intensityMax));
  }

 private:
  const Options& o_;
  synthcommon::Rng& rng_;
  std::uint8_t polarity_;
  synthcommon::ElutionSpan elution_;
};

/// Expected counts of the most intense line of a feature per unit of total intensity.
double apexLineShare(const synthcommon::FeatureTruth& f, double normaliser) {
  const double best = *std::max_element(f.isotopes.fraction.begin(), f.isotopes.fraction.end());
  return best / normaliser;  // the apex spectrum has elution weight at most 1
}

}  // namespace

void planFeatures(Plan& plan, synthcommon::Rng& rng) {
  const Options& o = plan.options;
  const std::uint8_t polarity = o.polarity == Polarity::Negative ? 1 : 0;
  FeatureDrafter drafter(plan, rng, polarity);
  std::vector<Draft> drafts;
  std::uint32_t group = 0;
  auto add = [&drafts](synthcommon::FeatureTruth f) {
    Draft d;
    d.truth = std::move(f);
    d.order = static_cast<std::uint32_t>(drafts.size());
    drafts.push_back(std::move(d));
  };

  for (std::uint32_t i = 0; i < o.features; ++i) {
    add(drafter.random(synthcommon::kKindRegular, false));
  }
  for (std::uint32_t i = 0; i < o.interleavedPairs; ++i) {
    // A charge z envelope and a charge 2z envelope that starts half an isotope step above it, so
    // that every second peak of the 2z envelope falls on a peak of the z envelope.
    const int z = rng.uniform() < 0.5 ? 1 : 2;
    const double mz = drafter.monoMz(2 * z);
    const double sigma = drafter.rtSigma();
    const double apex = drafter.rtApex(sigma);
    synthcommon::FeatureTruth a =
        drafter.make(synthcommon::kKindInterleaved, z, mz, apex, sigma, rng.logUniform(o.intensityMin, o.intensityMax));
    synthcommon::FeatureTruth b =
        drafter.make(synthcommon::kKindInterleaved, 2 * z, mz + synthcommon::kIsotopeSpacing / (2 * z), apex, sigma,
                     rng.logUniform(o.intensityMin, o.intensityMax));
    a.group = b.group = ++group;
    add(std::move(a));
    add(std::move(b));
  }
  for (std::uint32_t i = 0; i < o.weakFeatures; ++i) {
    add(drafter.random(synthcommon::kKindWeak, false));  // intensity set below from the noise level
  }
  for (std::uint32_t i = 0; i < o.denseFeatures; ++i) {
    add(drafter.random(synthcommon::kKindDense, true));
  }
  for (const PlantedCompound& c : o.compounds) {
    const double sigma = drafter.rtSigma();
    const double apex = drafter.rtApex(sigma);
    synthcommon::FeatureTruth f = drafter.make(synthcommon::kKindRegular, c.charge, c.mz.front(), apex, sigma,
                                            rng.logUniform(o.intensityMin, o.intensityMax));
    double sum = 0.0;
    for (double share : c.shares) sum += share;
    f.isotopes.mz = c.mz;
    f.isotopes.fraction.clear();
    for (double share : c.shares) f.isotopes.fraction.push_back(share / sum);
    add(std::move(f));
  }

  synthcommon::Rng shapeRng(synthcommon::deriveSeed(o.seed, kShapeStream));
  shapeDrafts(o, shapeRng, drafts);
  // Near-isobaric partners: the same charge and elution as a regular feature, the m/z a few ppm
  // away, so that every line of the two envelopes has a twin that close.
  std::uint32_t partnered = 0;
  const std::size_t drafted = drafts.size();
  for (std::size_t i = 0; i < drafted && partnered < o.isobarPartners; ++i) {
    if (drafts[i].truth.kind != synthcommon::kKindRegular || drafts[i].truth.group != 0) {
      continue;
    }
    const double ppm = shapeRng.uniform(o.isobarPpmMin, o.isobarPpmMax) * (shapeRng.uniform() < 0.5 ? -1.0 : 1.0);
    const double intensity = shapeRng.logUniform(o.intensityMin, o.intensityMax);
    const synthcommon::FeatureTruth& main = drafts[i].truth;
    synthcommon::FeatureTruth partner = drafter.make(kKindIsobar, main.charge, main.monoisotopicMz * (1.0 + ppm * 1.0e-6),
                                                     main.rtApex, main.rtSigma, intensity);
    const double tau = drafts[i].rtTau;
    drafts[i].truth.group = partner.group = ++group;
    add(std::move(partner));
    drafts.back().rtTau = tau;
    ++partnered;
  }

  std::stable_sort(drafts.begin(), drafts.end(),
                   [](const Draft& a, const Draft& b) { return a.truth.rtApex < b.truth.rtApex; });

  plan.features.reserve(drafts.size());
  plan.truth.features.reserve(drafts.size());
  for (Draft& d : drafts) {
    synthcommon::FeatureTruth& t = d.truth;
    t.id = static_cast<std::uint32_t>(plan.truth.features.size() + 1);
    FeaturePlan f;
    f.species = addSpecies(plan, t.isotopes);
    f.rtApex = t.rtApex;
    f.elution = d.rtTau > 0.0 ? Elution::tailing(t.rtApex, t.rtSigma, d.rtTau) : Elution::gaussian(t.rtApex, t.rtSigma);
    f.polarity = polarity;
    const double normaliser = elutionNormaliser(plan, f.elution, polarity);
    if (t.kind == synthcommon::kKindWeak && normaliser > 0.0) {
      t.intensity = o.weakSignalToNoise * o.noiseIntensityMean / apexLineShare(t, normaliser);
    }
    f.amplitude = normaliser > 0.0 ? t.intensity / normaliser : 0.0;
    plan.maxRtReach = std::max({plan.maxRtReach, f.elution.reachBefore(), f.elution.reachAfter()});
    plan.features.push_back(f);
    plan.truth.features.push_back(std::move(t));
  }
}

}  // namespace qdxsynth::detail
