/*
 * Builds the complete plan of a synthetic run from validated options. makePlan calls the planning
 * steps in a fixed order on one Plan, and each step reads what earlier ones stored: calibrations
 * first, then frames, features, calibrants and MS/MS. The remaining functions are numeric helpers
 * that convert widths into bins or scans and append isotope envelopes and mobility profiles to
 * flat shared arrays. Those arrays are addressed by offset and count, so entries must stay
 * contiguous and in step.
 */
#include "planners.hpp"

#include <synthcommon/isotopes.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tdfsynth::detail {
using synthcommon::Envelope;
using synthcommon::Rng;
using synthcommon::TofCalibration;
using synthcommon::TofCoefficients;
using synthcommon::deriveSeed;

Plan makePlan(const Options& options) {
  // Must come first: the steps below divide by and clamp to option values without checking them
  // again.
  validate(options);
  Plan plan;
  plan.options = options;
  plan.polaritySign = options.polarity == "-" ? -1 : 1;
  // One generator serves planFeatures and then planMsMs. A change in the number of draws in the
  // first therefore also changes the fragments for the same seed.
  Rng rng(deriveSeed(options.seed, kPlanStream));
  // planFrames needs the reference temperatures and addSpecies the 1/K0 table, both of which are
  // set here.
  planCalibrations(plan);
  planFrames(plan);
  planFeatures(plan, rng);
  planCalibrants(plan);
  planMsMs(plan, rng);
  planCalibrationStates(plan);
  planDamageAndInfo(plan);
  return plan;
}

void planCalibrations(Plan& plan) {
  const Options& o = plan.options;
  TofCalibration& mz = plan.trueMz;
  mz.timebase = 0.1;
  mz.referenceT1 = 25.0;
  mz.referenceT2 = 30.0;
  // With compensation off both temperature coefficients are zero.
  mz.dC1 = o.temperatureCompensation ? 20.0 : 0.0;
  mz.dC2 = o.temperatureCompensation ? -6.0 : 0.0;
  TofCoefficients& k = mz.coefficients;
  k.c0 = 200.0;
  const bool second = o.mzModel == MzModel::Tof2;
  k.dm = second ? 0.05 : 0.0;
  // The digitizer covers slightly more than [mzLow, mzHigh]: index 1 % and 99 % of the bins.
  const double mLow = o.mzLow * 0.95;
  const double mHigh = o.mzHigh * 1.03;
  // The calibration is a polynomial in x = sqrt(m + dm), so the fit below works in x rather than
  // in m/z.
  const double xLow = std::sqrt(mLow + k.dm);
  const double xHigh = std::sqrt(mHigh + k.dm);
  const double indexLow = 0.01 * o.bins;
  const double indexHigh = 0.99 * o.bins;
  // Time between the two anchor indices. For 400000 bins they are 4000 and 396000, and with a
  // timebase of 0.1 the span is 39200.
  const double span = (indexHigh - indexLow) * mz.timebase;
  // Small curvature terms: the quadratic term moves the top of the range by 0.05 %, the cubic one
  // by 0.01 % of the span.
  k.c2 = 5.0e-4 * span / (xHigh * xHigh);
  k.c3 = second ? 1.0e-4 * span / (xHigh * xHigh * xHigh) : 0.0;
  // Subtracting the share of the higher terms leaves the linear term to cover the rest, so both
  // anchors are still met exactly.
  const double curvature = k.c2 * (xHigh * xHigh - xLow * xLow) + k.c3 * (xHigh * xHigh * xHigh - xLow * xLow * xLow);
  const double b = (span - curvature) / (xHigh - xLow);
  k.c1 = 1.0e12 / (b * b);
  // Needs all coefficients in place. It shifts the time axis so that mLow falls on indexLow.
  mz.delay = TofCalibration::massToRaw(k, mLow) - indexLow * mz.timebase;
  // Derived only after the true calibration is complete, so the two differ just by the configured
  // shift.
  plan.storedMz = mz.scaled(o.mzShiftPpm * 1.0e-6);

  MobilityCalibration& mob = plan.trueMobility;
  const double sign = plan.polaritySign;
  mob.ndelay = 0;
  mob.ncycles = static_cast<int>(o.scans);
  mob.vstart = 180.0 * sign;
  mob.vend = 40.0 * sign;
  mob.transit = 1.5;
  // K0 = c0 + c1 / x through 1/K0 high at scan 0 and 1/K0 low at the last scan.
  const double xA = std::abs(mob.voltage(0.0));
  // The lower bound of 1 keeps xA and xB apart for a run with a single scan, where the next line
  // would otherwise divide by zero.
  const double xB = std::abs(mob.voltage(std::max(1.0, static_cast<double>(o.scans) - 1.0)));
  // Two equations, two unknowns. If xA were 180 and xB 40, limits of 1.6 and 0.6 would give c1 of
  // about 53.57 and c0 of about 0.327.
  mob.c1 = (1.0 / o.oneOverK0Low - 1.0 / o.oneOverK0High) / (1.0 / xB - 1.0 / xA);
  mob.c0 = 1.0 / o.oneOverK0High - mob.c1 / xA;
  mob.vmin = 30.0;
  mob.vmax = 200.0;
  // With a negative c0, K0 reaches zero at x = -c1 / c0. Stopping at 90 % of that voltage keeps K0
  // positive over the allowed range.
  if (mob.c0 < 0.0) {
    mob.vmax = std::min(mob.vmax, 0.9 * (-mob.c1 / mob.c0));
  }
  mob.check();
  plan.storedMobility = mob.scaled(o.mobilityShiftPercent / 100.0);
  plan.storedMobility.check();

  plan.scanOneOverK0.resize(o.scans);
  for (std::uint32_t s = 0; s < o.scans; ++s) {
    // Uses the true mobility, not the stored one, so the configured shift does not move the
    // simulated peaks.
    plan.scanOneOverK0[s] = mob.scanToOneOverK0(static_cast<double>(s));
  }
}

void planFrames(Plan& plan) {
  const Options& o = plan.options;
  const std::uint32_t calibrationFrames = o.calibrationSegment ? o.calibrationFrames : 0;
  const std::uint32_t msmsPerCycle = o.msms == MsMsMode::None ? 0 : o.msmsFramesPerCycle;
  const std::uint32_t cycle = 1 + msmsPerCycle;
  plan.frames.resize(o.frames);
  const double denominator = std::max<double>(o.frames, 2.0);
  for (std::uint32_t i = 0; i < o.frames; ++i) {
    FramePlan& f = plan.frames[i];
    f.id = i + 1;
    // Computed from the index instead of summed up, so rounding errors do not build up over a long
    // run.
    f.time = o.firstFrameTime + i * o.framePeriodSeconds;
    const double phase = 2.0 * std::numbers::pi * i / denominator;
    // The phase offset means that the first frame is already off the reference: a drift of 2
    // starts about 0.59 above it.
    f.t1 = plan.trueMz.referenceT1 + o.temperatureDrift * std::sin(1.5 * phase + 0.3);
    f.t2 = plan.trueMz.referenceT2 + 0.5 * o.temperatureDrift * std::cos(0.7 * phase);
    f.g = plan.trueMz.temperatureFactor(f.t1, f.t2);
    // Calibration frames get a time and temperatures but stay out of mainMs1Frames and the MS/MS
    // cycle.
    if (i < calibrationFrames) {
      f.calibration = true;
      f.segment = 1;
      continue;
    }
    f.segment = calibrationFrames > 0 ? 2 : 1;
    // The cycle starts after the calibration segment. With 10 calibration frames and a cycle of 4,
    // index 10 is an MS1 frame with id 11, and index 12 has slot 2, id 13 and parent 11.
    const std::uint32_t position = i - calibrationFrames;
    const std::uint32_t slot = position % cycle;
    if (slot == 0) {
      plan.mainMs1Frames.push_back(i);
    } else {
      f.msmsType = o.msms == MsMsMode::Quelf ? 8 : 2;
      f.scanMode = o.msms == MsMsMode::Quelf ? 8 : 2;
      f.parent = f.id - slot;
    }
  }
}

// Sums the Gaussian elution profile at the MS1 frames within 4 sigma. Frames spaced one sigma
// apart, with one on the apex, give about 2.507. The result is 0 when no frame falls in the
// window, so check before dividing by it.
double elutionNormaliser(const Plan& plan, double apex, double sigma) {
  double sum = 0.0;
  for (std::uint32_t index : plan.mainMs1Frames) {
    const double dt = plan.frames[index].time - apex;
    if (std::abs(dt) <= 4.0 * sigma) {
      sum += std::exp(-dt * dt / (2.0 * sigma * sigma));
    }
  }
  return sum;
}

double peakSigmaInBins(const Plan& plan, double mz, double resolvingPower) {
  const double h = mz * 1.0e-6;
  // Central difference for the local number of bins per m/z unit, taken at a temperature factor of
  // 1.
  const double slope = (plan.trueMz.massToIndex(mz + h, 1.0) - plan.trueMz.massToIndex(mz - h, 1.0)) / (2.0 * h);
  const double power = resolvingPower > 0.0 ? resolvingPower : plan.options.resolvingPower;
  // The peak width in m/z is mz / power. At m/z 1000, power 50000 and 200 bins per unit this is 4
  // bins, hence a sigma of about 1.70.
  const double fwhmBins = slope * mz / power;
  return fwhmBins / (2.0 * std::sqrt(2.0 * std::numbers::ln2));
}

double scansPerOneOverK0(const Plan& plan, double oneOverK0) {
  const double h = 1.0e-4;
  // The absolute value is needed because scan numbers fall as 1/K0 rises.
  return std::abs(plan.trueMobility.oneOverK0ToScan(oneOverK0 + h) - plan.trueMobility.oneOverK0ToScan(oneOverK0 - h)) /
         (2.0 * h);
}

Species addSpecies(Plan& plan, const Envelope& envelope, double oneOverK0, double sigma, double resolvingPower,
                   double tailFactor) {
  Species s;
  s.isoOffset = static_cast<std::uint32_t>(plan.isoMz.size());
  s.isoCount = static_cast<std::uint32_t>(envelope.mz.size());
  for (std::size_t k = 0; k < envelope.mz.size(); ++k) {
    plan.isoMz.push_back(envelope.mz[k]);
    plan.isoFraction.push_back(envelope.fraction[k]);
    plan.isoSigma.push_back(peakSigmaInBins(plan, envelope.mz[k], resolvingPower));
    // Relies on the sigma pushed just before. A tail factor of 0 gives a tau of 0.
    plan.isoTau.push_back(tailFactor * plan.isoSigma.back());
  }
  const auto scans = static_cast<std::int64_t>(plan.options.scans);
  const double apexScan = plan.trueMobility.oneOverK0ToScan(oneOverK0);
  // Four sigma in scans plus one spare scan, so that rounding does not cut off the profile.
  // Clamping both ends keeps at least one scan even if the apex lies outside the ramp.
  const double reach = 4.0 * sigma * scansPerOneOverK0(plan, oneOverK0) + 1.0;
  const std::int64_t first = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(apexScan - reach)), 0, scans - 1);
  const std::int64_t last = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::ceil(apexScan + reach)), 0, scans - 1);
  s.firstScan = static_cast<std::uint32_t>(first);
  s.weightOffset = static_cast<std::uint32_t>(plan.mobilityWeights.size());
  double sum = 0.0;
  std::vector<double> weights;
  for (std::int64_t scan = first; scan <= last; ++scan) {
    // Distance is measured in 1/K0, not in scans, so the profile follows the uneven spacing of the
    // scans.
    const double d = plan.scanOneOverK0[static_cast<std::size_t>(scan)] - oneOverK0;
    const double w = std::abs(d) <= 4.0 * sigma ? std::exp(-d * d / (2.0 * sigma * sigma)) : 0.0;
    weights.push_back(w);
    sum += w;
  }
  // Written as a negation so that a NaN sum also takes this branch.
  if (!(sum > 0.0)) {
    // A profile narrower than one scan: everything in the nearest scan.
    std::fill(weights.begin(), weights.end(), 0.0);
    const auto nearest = std::clamp<std::int64_t>(std::llround(apexScan), first, last);
    weights[static_cast<std::size_t>(nearest - first)] = 1.0;
    sum = 1.0;
  }
  for (double w : weights) {
    // Stored weights add up to 1 apart from float rounding, even when the ramp edge cuts the
    // profile: 0.5, 1, 0.5 become 0.25, 0.5, 0.25.
    plan.mobilityWeights.push_back(static_cast<float>(w / sum));
  }
  s.weightCount = static_cast<std::uint32_t>(weights.size());
  return s;
}

}  // namespace tdfsynth::detail
