/*
 * Recalibrates a transformation against a list of known calibrant masses. Each round matches the
 * peaks to the calibrants within a ppm window, fits a candidate from the start constants, checks
 * the masses it yields and, if they pass, commits it before the window shrinks. The object keeps
 * the calibrants, a working and a backup transformation, and the masses before and after; the
 * query methods read these, so they are meaningful only after Recalibrate has run. Transformations
 * are cloned on their way in and out, so the caller and this object do not share one.
 */
#include "calibration/recalibration_control.hpp"

#include <calibration-core/calibration/calibration_factory.hpp>
#include <calibration-core/interfaces/clone.hpp>
#include <calibration-core/utilities/i_calibration_tof_utilities.hpp>

#include <qarn/diag/throw.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <exception>
#include <stdexcept>

namespace qarn::calibration::Calibration {

namespace {

using Mode = ICalibrationMode::ModeId;

ICalibrationTransformatorPtr cloned(ICalibrationTransformatorPtr const& t) { return ICalibrationTransformatorPtr(clone(t).release()); }

// Created on first use and then shared by all calls; the language makes this initialization
// thread-safe.
ICalibrationTOFUtilities const& tofUtilities() {
  static ICalibrationTOFUtilitiesPtr const utilities = createCalibrationTOFUtilities();
  return *utilities;
}

}  // namespace

// Masses within 1e-6 of zero are dropped because FindCalibrants divides by the calibrant mass.
bool RecalibrationControl::Set_ReferenceMasses(std::vector<double> const& masses) {
  std::vector<double> kept;
  for (double m : masses) {
    if (std::fabs(m) > 1e-6) kept.push_back(m);
  }
  calibrants_.resize(kept.size());
  for (std::size_t i = 0; i < kept.size(); ++i) calibrants_[i].Set_Mass(kept[i]);
  return true;
}

// Both lists are set together so that they keep the same length and one index is valid for both.
void RecalibrationControl::Set_MeasuredMasses(std::vector<double> const& masses) {
  measuredMasses_ = masses;
  recalibratedMasses_ = masses;
}

// Takes two independent copies: the fit works on one, and the other restores it after a rejection.
// Both clones are made before working_ is touched, so an exception leaves the old working
// transformation in place.
void RecalibrationControl::Set_Calibrator(ICalibrationTransformatorPtr const& transformator) {
  ICalibrationTransformatorPtr working = cloned(transformator);
  backup_ = cloned(transformator);
  working_ = std::move(working);
}

void RecalibrationControl::Get_Calibrator(ICalibrationTransformatorPtr& transformator) const { transformator = cloned(working_); }

std::int32_t RecalibrationControl::Recalibrate(std::vector<double>& masses, ICalibrationTransformatorPtr& transformator) {
  Set_Calibrator(transformator);
  std::int32_t const result = Recalibrate(masses);
  // The caller's pointer is replaced after a rejection too, then by a clone of the backup, which
  // holds the constants that were passed in.
  transformator = cloned(working_);
  return result;
}

std::int32_t RecalibrationControl::Recalibrate(std::vector<double>& masses) {
  // Clearing the text does not reset the stream's error flags, hence the second call.
  log_.str("");
  log_.clear();
  log_.precision(15);
  measuredMasses_ = masses;
  recalibratedMasses_ = masses;

  Mode mode = recalibrationMode_;
  // Mode 0 stands for an automatic choice by strategy. This throws for an unsupported strategy,
  // before any fit has started.
  if (mode == 0) mode = GetCalibModeByCalibratorType(working_);

  log_ << " No cycle" << '\n' << '\n' << "ReCalibration:" << '\n';

  // The rounds change this copy, so a rejection can still hand back the measured masses.
  std::vector<double> iterated = masses;
  bool const accepted = Calibrate(initialMassErrorPpm_, minCalibrants_, errorMode_, iterations_, minimalMassErrorPpm_, mode,
                                  working_, calibrants_, iterated);
  lastResult_ = accepted ? 1 : 0;
  if (accepted) {
    recalibratedMasses_ = std::move(iterated);
  } else {
    recalibratedMasses_ = measuredMasses_;
    working_ = cloned(backup_);
  }
  masses = recalibratedMasses_;
  log_ << '\n' << " RecalibResult     = " << lastResult_ << '\n';
  return lastResult_;
}

// Keeps the first two main constants of the start model and replaces the third by calibData_.
ICalibrationTransformatorPtr RecalibrationControl::withCalibData(ICalibrationTransformatorPtr const& start) const {
  double c0 = 0.0, c1 = 0.0, c2 = 0.0;
  tofUtilities().GetMainCalibConstants(start, c0, c1, c2);
  return ICalibrationTransformatorPtr(tofUtilities().SetMainCalibConstants(start, c0, c1, calibData_).release());
}

// Converts the current masses back to raw values with the model that produced them and then to
// masses with the candidate. These are compared with the masses measured at the very start, so the
// limit applies to the total shift over all rounds and not to the latest step.
bool RecalibrationControl::check(ICalibrationTransformator const& candidate, ICalibrationTransformator const& current,
                                 std::vector<double> const& currentMasses, std::vector<double> const& measured,
                                 double initialMassErrorPpm, ENUM_ERROR_MODE errorMode, bool logFailure,
                                 std::vector<double>& newMasses) {
  try {
    std::vector<double> raw;
    current.MassToRaw(currentMasses, raw);
    candidate.RawToMass(raw, newMasses);
    // The conversion above is needed even without a check: it fills newMasses, and an exception
    // from it still rejects the candidate.
    if (errorMode == ERROR_MODE_NO_CHECK) return true;
    std::size_t const n = std::min(newMasses.size(), measured.size());
    for (std::size_t i = 0; i < n; ++i) {
      double const difference = newMasses[i] - measured[i];
      // Multiplying out avoids a division by a measured mass of 0. At 1000 with a limit of 30 ppm
      // the right side is 30000, so a shift of 0.02 gives 20000 and passes, while 0.04 gives 40000
      // and fails.
      if (std::fabs(difference) * 1e6 > std::fabs(initialMassErrorPpm * measured[i])) {
        if (logFailure) {
          double const deviation = measured[i] > 1e-8 ? 1e6 * difference / measured[i] : difference;
          log_ << " check fail m= " << measured[i] << ' ' << newMasses[i] << ' ' << deviation << ' ' << initialMassErrorPpm
               << '\n';
        }
        return false;
      }
    }
    return true;
  } catch (std::exception const&) {
    return false;
  }
}

// Returns true if at least one round was accepted. The transformator, calibrants and masses always
// describe the last accepted round; later rounds that fail do not undo it.
bool RecalibrationControl::Calibrate(double initialMassErrorPpm, std::uint32_t minCalibrants, ENUM_ERROR_MODE errorMode,
                                     std::uint32_t iterations, double minimalMassErrorPpm, ICalibrationMode::ModeId mode,
                                     ICalibrationTransformatorPtr& transformator, std::vector<Calibrant>& calibrants,
                                     std::vector<double>& masses) {
  // Every candidate starts from this copy and not from the previous result, so the changes of
  // earlier rounds do not add up in the constants.
  ICalibrationTransformatorPtr const start = cloned(transformator);
  std::vector<double> const measured = masses;

  // FindCalibrants returns its matches in calibrant order, so this sort is what makes the first
  // and last reference the ends of the mass span below.
  std::stable_sort(calibrants.begin(), calibrants.end(), sort_calibrants_by_mass);
  std::vector<double> peaks, references;
  FindCalibrants(initialMassErrorPpm, calibrants, masses, peaks, references);

  log_ << "Start iteration" << '\n';
  if (iterations == 0) return false;

  bool accepted = false;
  double window = initialMassErrorPpm;
  double lastWindow = window;
  for (std::uint32_t i = 0; i < iterations; ++i) {
    // A round runs only if the window has become smaller. From 30 ppm with a shrink factor of 0.5
    // and a floor of 10, the rounds use 30, 15 and 10; after that the window stays at 10 and the
    // remaining passes do nothing.
    if (i == 0 || window < lastWindow) {
      lastWindow = window;

      // Matching changes the status of the calibrants, so it is done on a copy that is thrown away
      // if the round is rejected.
      std::vector<Calibrant> work = calibrants;
      std::uint32_t const n = FindCalibrants(window, work, masses, peaks, references);
      log_ << "    iter" << i << "       dError=" << window << "  num=" << n << '\n';

      ICalibrationTransformatorPtr candidate;
      bool fitted = false;
      // The test for an empty list is needed for a minimum of 0, since the code below reads the
      // first and last reference.
      if (n >= minCalibrants && !references.empty()) {
        std::vector<double> raw;
        // The peaks are masses of the current model, so only this model can turn them back into
        // raw values.
        transformator->MassToRaw(peaks, raw);
        candidate = cloned(start);
        double const span = std::fabs(references.back() - references.front());
        // The requested mode is used only if a reference lies well inside the span, more than a
        // sixth of highSpan_ from both ends. With highSpan_ = 600 the margin is 100: references
        // 1000, 1050 and 2000 do not qualify, while 1000, 1200 and 2000 do.
        bool const interior =
            span > highSpan_ && std::any_of(references.begin(), references.end(), [&](double r) {
              return r - references.front() > highSpan_ / 6.0 && references.back() - r > highSpan_ / 6.0;
            });
        Mode fitMode;
        // With the flag set, the third constant is fixed beforehand, so the requested mode is
        // ignored and the span decides only between the linear and the C1 fit.
        if (calibFlag_) {
          candidate = withCalibData(candidate);
          fitMode = span > lowSpan_ ? Mode::ID_MODE_LINEAR : Mode::ID_MODE_C1;
        } else if (span > highSpan_ && interior) {
          fitMode = mode;
        } else {
          fitMode = span > lowSpan_ ? Mode::ID_MODE_LINEAR : Mode::ID_MODE_C1;
        }
        fitted = Calibrate(candidate, fitMode, raw, references);
      }

      bool checkIt = fitted;
      // If no round has succeeded yet, the start constants with the fixed third value are offered
      // instead. This can give an accepted result without a single matched calibrant.
      if (!fitted && !accepted && calibFlag_) {
        candidate = withCalibData(cloned(start));
        checkIt = true;
      }
      std::vector<double> newMasses;
      if (checkIt && check(*candidate, *transformator, masses, measured, initialMassErrorPpm, errorMode, !accepted, newMasses)) {
        // Only calibrants that took part in an accepted round become active, and Get_StdDevActive
        // counts no others.
        for (Calibrant& c : work) {
          if (c.Get_Status() == Calibrant::CALIB_STATUS_ASSIGNED) c.Set_Status(Calibrant::CALIB_STATUS_ACTIVE);
        }
        calibrants = std::move(work);
        masses = std::move(newMasses);
        transformator = cloned(candidate);
        accepted = true;
      }
    }
    window = std::max(minimalMassErrorPpm, window * shrinkFactor_);
  }
  return accepted;
}

// An exception, a null result and a missing transformator all count as a failed fit. The
// transformator is replaced only on success.
bool RecalibrationControl::Calibrate(ICalibrationTransformatorPtr& transformator, ICalibrationMode::ModeId mode,
                                     std::vector<double> const& rawValues, std::vector<double> const& referenceMasses) const {
  if (!transformator) return false;
  try {
    ICalibratorPtr const calibrator = createCalibrator(*transformator);
    ICalibrationTransformatorPtr const result = calibrator->Recalibrate(*transformator, referenceMasses, rawValues, mode);
    if (!result) return false;
    transformator = cloned(result);
    return true;
  } catch (std::exception const&) {
    return false;
  }
}

// Assigns to each calibrant the nearest peak inside the window and returns the number of matches.
// The two output lists run in parallel, in calibrant order. Peaks are not used up, so two close
// calibrants can match the same one.
std::uint32_t RecalibrationControl::FindCalibrants(double windowPpm, std::vector<Calibrant>& calibrants,
                                                   std::vector<double> const& peaks, std::vector<double>& matchedPeaks,
                                                   std::vector<double>& matchedCalibrantMasses) const {
  matchedPeaks.clear();
  matchedCalibrantMasses.clear();
  std::vector<double> sorted = peaks;
  // A NaN peak would break the ordering the sort needs; it sorts last and never matches.
  std::stable_sort(sorted.begin(), sorted.end(), [](double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return !std::isnan(a) && std::isnan(b);
    return a < b;
  });

  std::uint32_t assigned = 0;
  for (Calibrant& c : calibrants) {
    double const mass = c.Get_Mass();
    double best = windowPpm;
    std::ptrdiff_t index = -1;
    for (std::size_t j = 0; j < sorted.size(); ++j) {
      double const d = std::fabs((mass - sorted[j]) / mass * 1e6);
      // Both comparisons are strict: a peak exactly at the window's edge does not match, and of
      // two equally distant peaks the lower one wins. For a calibrant at 1000, a peak at 1000.01
      // is 10 ppm away.
      if (d < best) {
        best = d;
        index = static_cast<std::ptrdiff_t>(j);
      } else if (index >= 0 && d > best) {
        break;
      }
    }
    if (index >= 0) {
      matchedPeaks.push_back(sorted[static_cast<std::size_t>(index)]);
      matchedCalibrantMasses.push_back(mass);
      c.Set_RefIndex(static_cast<std::int32_t>(index));
      c.Set_Status(Calibrant::CALIB_STATUS_ASSIGNED);
      c.Set_ErrorInPPM(best);
      ++assigned;
    } else {
      // Clears the index of an earlier match, since the query methods take any index that is not
      // negative as valid.
      c.Set_RefIndex(-1);
      c.Set_Status(Calibrant::CALIB_STATUS_UNASSIGNED);
    }
  }
  return assigned;
}

// Gives the mode for a wide span with an inner reference; with less, Calibrate falls back to a
// simpler fit. A null pointer or an unlisted strategy throws.
ICalibrationMode::ModeId RecalibrationControl::GetCalibModeByCalibratorType(ICalibrationTransformatorPtr const& transformator) const {
  if (!transformator) throw std::invalid_argument("clone(boost::shared_ptr<T>) expects a non-null pointer");
  switch (transformator->GetStrategyID()) {
    case 1:
    case 8:
    case 9:
    case 12:
    case 13:
      return Mode::ID_MODE_QUADRATIC_C1;
    case 4:
      return static_cast<Mode>(0);
    default:
      QARN_THROW(std::runtime_error("unsupported calibration mode for recalibration"));
  }
}

// Computes the spread of the active calibrants in ppm before and after recalibration and returns
// the result of the last run. Deviations are taken from the reference mass, not from their mean:
// errors of 3 and 4 ppm give sqrt((9 + 16) / 1) = 5. With fewer than two calibrants both values
// stay 0.
std::int32_t RecalibrationControl::Get_StdDevActive(std::uint32_t& count, double& deviationMeasured,
                                                    double& deviationRecalibrated, double fraction) const {
  count = 0;
  deviationMeasured = 0.0;
  deviationRecalibrated = 0.0;
  // Written as a negation so that NaN is refused along with zero and negative fractions.
  if (!(fraction > 0.0)) return lastResult_;
  fraction = std::min(fraction, 1.0);

  std::vector<double> recalibratedTerms, measuredTerms;
  for (Calibrant const& c : calibrants_) {
    std::int32_t const r = c.Get_RefIndex();
    if (c.Get_Status() != Calibrant::CALIB_STATUS_ACTIVE || r < 0 || static_cast<std::size_t>(r) >= measuredMasses_.size() ||
        static_cast<std::size_t>(r) >= recalibratedMasses_.size()) {
      continue;
    }
    double const m = c.Get_Mass();
    double recalibrated = 0.0, measured = 0.0;
    if (m > 1e-6) {
      recalibrated = (m - recalibratedMasses_[static_cast<std::size_t>(r)]) / m * 1e6;
      measured = (m - measuredMasses_[static_cast<std::size_t>(r)]) / m * 1e6;
    }
    recalibratedTerms.push_back(recalibrated * recalibrated);
    measuredTerms.push_back(measured * measured);
  }

  std::vector<std::uint32_t> kept(recalibratedTerms.size());
  for (std::size_t i = 0; i < kept.size(); ++i) kept[i] = static_cast<std::uint32_t>(i);
  // The filter looks at the recalibrated errors alone, and the indices it keeps select the
  // measured errors too, so both deviations cover the same calibrants.
  if (fraction < 1.0) SigmaFilter(recalibratedTerms, kept, fraction);

  double sumRecalibrated = 0.0, sumMeasured = 0.0;
  for (std::uint32_t i : kept) {
    sumRecalibrated += recalibratedTerms[i];
    sumMeasured += measuredTerms[i];
  }
  count = static_cast<std::uint32_t>(kept.size());
  if (count >= 2) {
    deviationMeasured = std::sqrt(sumMeasured / (count - 1));
    deviationRecalibrated = std::sqrt(sumRecalibrated / (count - 1));
  }
  return lastResult_;
}

// Uses all active calibrants with no outlier filter, so none are rejected and the figures of the
// second pass repeat those of the first. The mode is the configured one, which remains 0 when it
// was chosen automatically.
std::int32_t RecalibrationControl::Get_ActiveMethod(ICalibrationMode::ModeId& mode, std::uint32_t& used,
                                                    std::uint32_t& rejected, std::uint32_t& usedAgain, double& deviation,
                                                    double& limit, double& deviationAgain, double& deviationMeasured) const {
  std::uint32_t count = 0;
  double measured = 0.0, recalibrated = 0.0;
  std::int32_t const result = Get_StdDevActive(count, measured, recalibrated, 1.0);
  mode = recalibrationMode_;
  used = count;
  rejected = 0;
  usedAgain = count;
  deviation = recalibrated;
  limit = 10.0;
  deviationAgain = recalibrated;
  deviationMeasured = measured;
  return result;
}

// Matches the recalibrated masses afresh within the given window and fills five parallel lists in
// calibrant order. It works on a copy of the calibrants, so the status kept from the fit does not
// change.
void RecalibrationControl::Get_AssignedMasses(double windowPpm, std::vector<double>& measured, std::vector<double>& recalibrated,
                                              std::vector<double>& reference, std::vector<std::uint32_t>& calibrantIndex,
                                              std::vector<double>& difference, double& meanAbsoluteDifference) const {
  measured.clear();
  recalibrated.clear();
  reference.clear();
  calibrantIndex.clear();
  difference.clear();
  meanAbsoluteDifference = 0.0;

  std::vector<Calibrant> calibrants = calibrants_;
  std::vector<double> const peaks = recalibratedMasses_;
  std::vector<double> matchedPeaks, matchedMasses;
  FindCalibrants(windowPpm, calibrants, peaks, matchedPeaks, matchedMasses);
  for (std::size_t k = 0; k < calibrants.size(); ++k) {
    std::int32_t const r = calibrants[k].Get_RefIndex();
    if (r < 0 || static_cast<std::size_t>(r) >= peaks.size() || static_cast<std::size_t>(r) >= measuredMasses_.size()) continue;
    std::size_t const at = static_cast<std::size_t>(r);
    // Positive when the recalibrated mass lies below the reference; the mean uses absolute values,
    // so opposite signs do not cancel.
    double const d = calibrants[k].Get_Mass() - peaks[at];
    measured.push_back(measuredMasses_[at]);
    recalibrated.push_back(peaks[at]);
    reference.push_back(calibrants[k].Get_Mass());
    calibrantIndex.push_back(static_cast<std::uint32_t>(k));
    difference.push_back(d);
    meanAbsoluteDifference += std::fabs(d);
  }
  if (!difference.empty()) meanAbsoluteDifference /= static_cast<double>(difference.size());
}

// Keeps the given share of the values by removing the largest magnitudes, and returns the indices
// in ascending order. For {1, 9, 4, 16} and 0.5, floor(0.5 * 4 + 0.5) = 2 values stay: 16 and then
// 9 are removed, leaving indices 0 and 2. At least one value is kept.
std::uint32_t RecalibrationControl::SigmaFilter(std::vector<double> const& values, std::vector<std::uint32_t>& kept,
                                                double fraction) const {
  kept.clear();
  std::size_t const n = values.size();
  if (n == 0) return 0;
  double const share = std::min(1.0, fraction);
  double const wanted = std::floor(share * static_cast<double>(n) + 0.5);
  std::size_t const keep = wanted >= 1.0 ? static_cast<std::size_t>(wanted) : 1;

  std::vector<bool> removed(n, false);
  for (std::size_t r = keep; r < n; ++r) {
    // The value n means that no candidate has been found yet. Because of the >= below, the later
    // of two equal values is removed first.
    std::size_t largest = n;
    for (std::size_t i = 0; i < n; ++i) {
      if (removed[i]) continue;
      if (largest == n || std::fabs(values[i]) >= std::fabs(values[largest])) largest = i;
    }
    removed[largest] = true;
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (!removed[i]) kept.push_back(static_cast<std::uint32_t>(i));
  }
  return static_cast<std::uint32_t>(kept.size());
}

}  // namespace qarn::calibration::Calibration
