/*
 * Turns options into the plan of an acquisition: two mass axes, timed spectrum slots and pools of
 * isotope peaks, without building a spectrum. The axes come first, since the slots take their
 * temperature references and m/z factors from them. Slots are laid out for a full run;
 * finishSpectra later drops the MS/MS slots left without a precursor and fixes the ids. The
 * helpers at the end read the axes and slots, and addSpecies appends to the shared pools.
 */
#include "plan.hpp"

#include "condition_pools.hpp"

#include <synthcommon/isotopes.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qdxsynth::detail {

// The order of the steps matters. planFeatures and planMsMs share one generator, so another draw
// in the first changes what the second gets for the same seed. finishSpectra needs the precursors
// set on the slots, and planDamageAndInfo needs the final ids.
Plan makePlan(const Options& options) {
  validate(options);
  Plan plan;
  plan.options = options;
  synthcommon::Rng rng(synthcommon::deriveSeed(options.seed, kPlanStream));
  planAxes(plan);
  planSlots(plan);
  planFeatures(plan, rng);
  planCalibrants(plan);
  planMsMs(plan, rng);
  finishSpectra(plan);
  planDamageAndInfo(plan);
  plan.declarations = variableDeclarations(options);
  return plan;
}

void planAxes(Plan& plan) {
  const Options& o = plan.options;
  const double epsilon = o.mzShiftPpm * 1.0e-6;
  // The raw axis covers slightly more than the acquired range: index 1 % and 99 % of the bins.
  const double mLow = o.mzLow * 0.95;
  const double mHigh = o.mzHigh * 1.03;
  if (o.fourierTransform()) {
    FtmsCalibration f;
    f.frequencyHigh = 1.0e8;
    f.beta = -2.0;
    f.size = static_cast<std::int32_t>(o.bins);
    f.calibrationMode = 0;
    // Frequency falls as m/z rises, so the top of the range gives the lowest frequency: mHigh =
    // 1030 gives 1e8 / 1030 + 2, about 97089.4.
    f.frequencyLow = f.frequencyHigh / mHigh - f.beta;
    f.frequencyWidth = f.frequencyHigh / mLow - f.beta - f.frequencyLow;
    plan.trueAxis = MzAxis::fourierTransform(f);
  } else {
    synthcommon::TofCalibration mz;
    mz.timebase = 0.1;
    mz.referenceT1 = 25.0;
    mz.referenceT2 = 30.0;
    mz.dC1 = o.temperatureCompensation ? 20.0 : 0.0;
    mz.dC2 = o.temperatureCompensation ? -6.0 : 0.0;
    synthcommon::TofCoefficients& k = mz.coefficients;
    k.c0 = 200.0;
    const double xLow = std::sqrt(mLow);
    const double xHigh = std::sqrt(mHigh);
    const double indexLow = 0.01 * o.bins;
    const double indexHigh = 0.99 * o.bins;
    const double span = (indexHigh - indexLow) * mz.timebase;
    // First generation: a small quadratic term moving the top of the range by 0.05 % of the span.
    k.c2 = o.tofGeneration == 1 ? 5.0e-4 * span / (xHigh * xHigh) : 0.0;
    const double curvature = k.c2 * (xHigh * xHigh - xLow * xLow);
    // The slope is fitted after the quadratic term has taken its part, so both ends still land on
    // their indices. With 20000 bins the span is (19800 - 200) x 0.1 = 1960.
    const double b = (span - curvature) / (xHigh - xLow);
    k.c1 = 1.0e12 / (b * b);
    mz.delay = synthcommon::TofCalibration::massToRaw(k, mLow) - indexLow * mz.timebase;
    plan.trueAxis = MzAxis::timeOfFlight(mz, o.tofGeneration, o.temperatureCompensation);
  }
  plan.storedAxis = plan.trueAxis.scaled(epsilon);
  if (o.mzDelayErrorPpm != 0.0) {
    // A later delay reads every index as a later flight time, so as a higher m/z.
    const double atMz = 1000.0;
    // Goes from ppm to m/z to indices: 2 ppm at m/z 1000 is 0.002, times the indices per m/z unit
    // there. The delay is one constant time, so the ppm value holds at 1000 and differs elsewhere.
    const double indices = o.mzDelayErrorPpm * 1.0e-6 * atMz * plan.storedAxis.indexPerMz(atMz);
    plan.storedAxis = plan.storedAxis.delayed(indices * plan.storedAxis.tof().timebase);
  }
}

void planSlots(Plan& plan) {
  const Options& o = plan.options;
  const std::uint32_t calibration = o.calibrants == CalibrantMode::Segment ? o.calibrationSpectra : 0;
  const std::uint32_t perCycle = 1 + o.msmsPerCycle;
  const std::uint32_t mainSlots = o.spectra - calibration;
  // Rounds up, so an incomplete last cycle still gets its MS1 spectrum: 25 slots at 3 per cycle
  // give 9 cycles, the ninth with one slot.
  const std::uint32_t cycles = (mainSlots + perCycle - 1) / perCycle;
  const double mainStart = o.firstRt + (calibration > 0 ? (calibration + 1) * o.cycleSeconds : 0.0);
  const double tickSeconds = kTimeBaseMicroseconds * 1.0e-6;
  const double denominator = std::max<double>(o.spectra, 2.0);
  const auto& tof = plan.trueAxis.tof();

  auto add = [&](double time, std::uint8_t msLevel, std::uint32_t segment, bool calibrationSpectrum,
                 std::uint8_t polarity) {
    SpectrumPlan s;
    s.ticks = static_cast<std::uint64_t>(std::llround(time / tickSeconds));
    // Recomputed from the rounded tick, so rt agrees with the stored time: 1.23456 s becomes 12346
    // ticks, then 1.2346 s.
    s.rt = static_cast<double>(s.ticks) * tickSeconds;
    s.msLevel = msLevel;
    s.scanMode = msLevel == 0 ? 0 : 2;
    s.segment = segment;
    s.calibration = calibrationSpectrum;
    s.polarity = polarity;
    // The phase follows the slot's position before unused MS/MS slots are dropped, so dropping
    // them leaves the drift of the others unchanged.
    const double phase = 2.0 * std::numbers::pi * static_cast<double>(plan.spectra.size()) / denominator;
    s.t1 = tof.referenceT1 + o.temperatureDrift * std::sin(1.5 * phase + 0.3);
    s.t2 = tof.referenceT2 + 0.5 * o.temperatureDrift * std::cos(0.7 * phase);
    // The drift moves the ions and the spectrum's own calibration alike.
    s.drift = 1.0 + o.calibrationDriftPpm * 1.0e-6 * std::sin(phase);
    s.g = plan.trueAxis.temperatureFactor(s.t1, s.t2) * s.drift;
    plan.spectra.push_back(s);
  };

  const std::uint8_t basePolarity = o.polarity == Polarity::Negative ? 1 : 0;
  for (std::uint32_t i = 0; i < calibration; ++i) {
    add(o.firstRt + i * o.cycleSeconds, 0, 1, true, basePolarity);
  }
  std::uint32_t placed = 0;
  for (std::uint32_t c = 0; c < cycles; ++c) {
    // Shares the cycles evenly over the segments: with 8 cycles and 2 segments, cycles 0 to 3 go
    // to the first and 4 to 7 to the second. Main segments start at 2 when calibration spectra
    // hold segment 1.
    const std::uint32_t segment =
        (calibration > 0 ? 1 : 0) + 1 + static_cast<std::uint32_t>(std::uint64_t{c} * o.segments / cycles);
    const std::uint8_t polarity = o.polarity == Polarity::Mixed ? static_cast<std::uint8_t>(c % 2) : basePolarity;
    const double t = mainStart + c * o.cycleSeconds;
    for (std::uint32_t j = 0; j < perCycle && placed < mainSlots; ++j, ++placed) {
      add(t + j * o.cycleSeconds / perCycle, j == 0 ? 0 : 1, segment, false, polarity);
      if (j == 0 && o.secondAcquisitionMode && c % 2 == 1) {
        plan.spectra.back().acquisitionMode = 2;
      }
    }
  }
}

void finishSpectra(Plan& plan) {
  const Options& o = plan.options;
  // MS/MS slots that found no precursor were not acquired.
  plan.spectra.erase(std::remove_if(plan.spectra.begin(), plan.spectra.end(),
                                    [](const SpectrumPlan& s) { return s.msLevel != 0 && s.precursor < 0; }),
                     plan.spectra.end());
  std::uint32_t lastMs1 = 0;
  bool firstMs1 = true;
  std::uint32_t ms1Index = 0;
  for (std::size_t i = 0; i < plan.spectra.size(); ++i) {
    SpectrumPlan& s = plan.spectra[i];
    // Ids are given after the erase, so they have no gaps and id n sits at index n - 1, which
    // planDamageAndInfo relies on.
    s.id = static_cast<std::uint32_t>(i + 1);
    if (s.msLevel == 0) {
      lastMs1 = s.id;
      s.line = o.hasLine() && (!o.singleMs1LineSpectrum || firstMs1);
      firstMs1 = false;
      // The counter moves only when the first two conditions hold, so it counts main MS1 spectra
      // alone.
      const bool spread = o.spreadMzRange && !s.calibration && (ms1Index++ % 2 == 1);
      s.acquiredLowMz = o.mzLow + (spread ? 2.0 : 0.0);
    } else {
      s.parent = lastMs1;
      s.line = o.hasLine();
      s.acquiredLowMz = o.mzLow;
    }
    s.acquiredHighMz = o.mzHigh;
    s.profile = o.hasProfile() && (s.id - 1) % o.profileEvery == 0;
  }
  for (const SpectrumPlan& s : plan.spectra) {
    if (s.precursor >= 0) {
      synthcommon::PrecursorTruth& t = plan.truth.precursors[static_cast<std::size_t>(s.precursor)];
      t.parentFrame = s.parent;
      t.frames = {s.id};
    }
  }

  // Features eluting in each MS1 spectrum (within 4 sigma), in feature order.
  const auto& features = plan.features;
  for (SpectrumPlan& s : plan.spectra) {
    s.featureOffset = static_cast<std::uint32_t>(plan.featureList.size());
    if (s.msLevel != 0 || s.calibration) {
      continue;
    }
    // Needs features in ascending apex order, and a maxRtReach no smaller than the longest reach
    // of a feature; otherwise one still eluting would be skipped.
    auto first = std::lower_bound(features.begin(), features.end(), s.rt - plan.maxRtReach,
                                  [](const FeaturePlan& f, double t) { return f.rtApex < t; });
    for (auto it = first; it != features.end() && it->rtApex <= s.rt + plan.maxRtReach; ++it) {
      const double dt = s.rt - it->rtApex;
      if (it->polarity == s.polarity && dt >= -it->elution.reachBefore() && dt <= it->elution.reachAfter()) {
        plan.featureList.push_back(static_cast<std::uint32_t>(it - features.begin()));
      }
    }
    s.featureCount = static_cast<std::uint32_t>(plan.featureList.size()) - s.featureOffset;
  }
}

double fwhmMz(const Plan& plan, double mz) {
  if (plan.options.fourierTransform()) {
    // The width grows with the square of m/z: c is about 3.26e-8, giving 0.0326 at m/z 1000 and
    // 0.0081 at 500.
    const double c = 1024.0 / ((kFtmsLowMass * 300.0) * kFtmsDataSize);
    return mz * (c * mz);
  }
  return mz / plan.options.resolvingPower;
}

// The four pools grow in step, so one offset and count address them all. Widths become bins
// through the true axis, so planAxes must have run.
Species addSpecies(Plan& plan, const synthcommon::Envelope& envelope) {
  Species s;
  s.isoOffset = static_cast<std::uint32_t>(plan.isoMz.size());
  s.isoCount = static_cast<std::uint32_t>(envelope.mz.size());
  for (std::size_t k = 0; k < envelope.mz.size(); ++k) {
    const double mz = envelope.mz[k];
    plan.isoMz.push_back(mz);
    plan.isoFraction.push_back(envelope.fraction[k]);
    const double fwhmBins = fwhmMz(plan, mz) * plan.trueAxis.indexPerMz(mz);
    const double sigmaBins = fwhmBins / (2.0 * std::sqrt(2.0 * std::numbers::ln2));
    plan.isoSigmaBins.push_back(sigmaBins);
    const double scatterPpm = plan.options.centroidScatterPpm;
    plan.isoScatterBins.push_back(scatterPpm > 0.0 ? scatterPpm * 1.0e-6 * mz * plan.trueAxis.indexPerMz(mz)
                                                   : sigmaBins);
  }
  return s;
}

// Returns 0 when no matching MS1 spectrum lies within the reach, which matters to a caller
// dividing by it. The search relies on slots being in time order.
double elutionNormaliser(const Plan& plan, const Elution& elution, std::uint8_t polarity) {
  double sum = 0.0;
  auto it = std::lower_bound(plan.spectra.begin(), plan.spectra.end(), elution.rtApex - elution.reachBefore(),
                             [](const SpectrumPlan& s, double t) { return s.rt < t; });
  for (; it != plan.spectra.end() && it->rt <= elution.rtApex + elution.reachAfter(); ++it) {
    if (it->msLevel != 0 || it->calibration || it->polarity != polarity) {
      continue;
    }
    sum += elution.weight(it->rt);
  }
  return sum;
}

// Places the ion with the true axis and reads it back with the stored one at the same g. With a 5
// ppm shift and no delay error, m/z 1000 reads about 1000.005.
double storedMz(const Plan& plan, double trueMz, double g) {
  return plan.storedAxis.indexToMass(plan.trueAxis.massToIndex(trueMz, g), g);
}

}  // namespace qdxsynth::detail
