#pragma once

#include "plan.hpp"

#include <synthcommon/random.hpp>

namespace tdfsynth::detail {

/// Calibrations of the plan: the true ones that place the ions and the stored ones that the
/// store's own tables hold.
void planCalibrations(Plan& plan);
/// Frame ids, times, kinds, cycles and temperatures.
void planFrames(Plan& plan);
/// Features of every kind, sorted by apex and numbered.
void planFeatures(Plan& plan, synthcommon::Rng& rng);
/// Calibrant ions of the calibration segment.
void planCalibrants(Plan& plan);
/// Precursors, their MS/MS frames and their fragments.
void planMsMs(Plan& plan, synthcommon::Rng& rng);
/// States of calibration.sqlite (keys drawn from their own stream).
void planCalibrationStates(Plan& plan);
/// The frame that damage switches hit and the Info rows of the truth.
void planDamageAndInfo(Plan& plan);

/// Sum of exp(-(t - apex)^2 / (2 sigma^2)) over the main MS1 frames within 4 sigma.
double elutionNormaliser(const Plan& plan, double apex, double sigma);
/// Standard deviation of a peak at an m/z in index bins (resolving power and the true calibration).
double peakSigmaInBins(const Plan& plan, double mz, double resolvingPower = 0.0);
/// Scans per unit of 1/K0 near a 1/K0 value (true calibration).
double scansPerOneOverK0(const Plan& plan, double oneOverK0);

}  // namespace tdfsynth::detail
