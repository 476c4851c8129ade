/*
 * Fits a new mass calibration to the calibrants found in averaged peaks and accepts it only if
 * mass does not fall along the index axis. primaryCalibration drops calibrants without an m/z,
 * converts the rest to raw values through the reference transformator, sorts them by reference
 * mass and passes them to the FTMS or the time-of-flight branch. Both branches make a linear fit
 * first and then choose a configured model by fixed priority and calibrant count. Results travel
 * through reference parameters, some of which may already be written when the return value is
 * false.
 */
#include <lcms-calibration/detail/primary_calibration.hpp>

#include <lcms-calibration/detail/model_fits.hpp>

#include <calibration-core/calibration/calibration_factory.hpp>
#include <calibration-core/calibration/icr.hpp>
#include <calibration-core/factories/ftms_constants_factory.hpp>
#include <calibration-core/factories/transformator_factories.hpp>
#include <calibration-core/interfaces/constants/functional_ftms.hpp>
#include <calibration-core/interfaces/constants/physical_ftms.hpp>
#include <calibration-core/interfaces/constants/physical_tof.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <boost/pointer_cast.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace qarn::algorithm::details_lcmscalibration {

using namespace qarn::calibration;
using qarn::logging::Level;
using qarn::logging::LoggerStream;
using Model = CalibrationModel::model;

namespace {

bool configured(std::vector<Model> const& models, Model m) { return std::find(models.begin(), models.end(), m) != models.end(); }

/// The FTMS branch: a linear recalibration, then the model by priority (quadratic before linear).
bool ftmsCalibration(qarn::logging::Logger& logger, std::vector<double> const& raw, std::vector<double> const& masses,
                     std::vector<Model> const& models, ICalibrationTransformatorPtr const& reference,
                     ICalibrationTransformatorPtr& calibrated, ICalibrationTransformatorPtr& linear, Model& usedModel) {
  std::uint64_t const n = masses.size();
  if (n < 2) return false;
  LoggerStream(logger, Level::TRACE) << "MRMS instrument";
  auto const physical = boost::dynamic_pointer_cast<ICalibrationConstantsPhysicalFTMS>(reference->GetPhysicalConstants());
  auto const functional = reference->GetFunctionalConstants();
  // With an FTMS04 reference alpha stays 0, so the quadratic start then has no alpha contribution
  // of its own.
  double alpha = 0.0, first = 0.0, second = 0.0;
  int calibMode = 0, rawMode = 0;
  if (auto const f04 = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalFTMS04>(functional)) {
    first = -f04->GetBeta();
    second = f04->GetFrequencyHigh();
    calibMode = f04->GetCalibMode();
    rawMode = f04->GetFTMSRawMode();
  } else if (auto const f15 = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalFTMS1356>(functional)) {
    alpha = f15->GetAlpha();
    first = f15->GetBeta();
    second = f15->GetFrequencyHigh();
    calibMode = f15->GetCalibMode();
    rawMode = f15->GetFTMSRawMode();
  }
  // The linear start is an FTMS04 model: a quadratic reference's calibration mode (1 or 5) is
  // taken over as its FTMS04 counterpart (0 or 4), which the FTMS models require of FTMS04
  // constants; the other modes are taken over unchanged.
  int const linearMode = calibMode == 1 ? 0 : calibMode == 5 ? 4 : calibMode;
  ICalibrationTransformatorPtr const start = createCalibrationTransformatorFTMS04(
      createCalibrationConstantsFunctionalFTMS04(first, second, linearMode, rawMode), physical);
  // The linear result is handed back whichever model is chosen below, and a failure here also ends
  // the quadratic path.
  linear = recalibrateIcr(*start, raw, masses, ICalibrationMode::ID_MODE_LINEAR);
  if (!linear) return false;

  // The quadratic start keeps the reference's index-to-frequency step, which its calibration mode
  // fixes (width / (size - 1) for modes 0, 1 and 3, width / size for 4, 5 and 6): the calibrants'
  // raw values were taken on that axis, and a model on the other one would map their indices to
  // frequencies up to one step apart, parts per million to per mille of the mass.
  int const quadraticMode = calibMode == 0 || calibMode == 1 ? 1 : calibMode == 3 || calibMode == 6 ? calibMode : 5;
  // The quadratic fit starts from the constants of the reference, not from the linear result. The
  // mode passed on is 1 for reference modes 0 and 1, unchanged for 3 and 6, and 5 for the
  // remaining ones.
  auto const quadraticFit = [&] {
    ICalibrationTransformatorPtr const quadraticStart = createCalibrationTransformatorFTMS15(
        createCalibrationConstantsFunctionalFTMS1356(alpha, first, second, quadraticMode, rawMode), physical);
    calibrated = recalibrateIcr(*quadraticStart, raw, masses, ICalibrationMode::ID_MODE_FTMS_QUADRATIC_RECALIBRATION);
    return static_cast<bool>(calibrated);
  };
  // The order of these tests is the priority; the order inside models plays no role. With 3
  // calibrants and both quadratic entries configured, this test fails and the minimal-peaks one
  // runs the same fit. A quadratic fit that fails is not replaced by the linear one, because its
  // result is returned directly.
  if (configured(models, CalibrationModel::Quadratic) && n >= 4) {
    // Set before the fit, so after a failure it names the model that was tried.
    usedModel = CalibrationModel::Quadratic;
    LoggerStream(logger, Level::DEBUG) << "doing a quadratic calibration";
    return quadraticFit();
  }
  if (configured(models, CalibrationModel::QuadraticMinimalPeaks) && n >= 3) {
    usedModel = CalibrationModel::QuadraticMinimalPeaks;
    LoggerStream(logger, Level::DEBUG) << "doing a quadratic calibration with minimal peaks";
    return quadraticFit();
  }
  if (configured(models, CalibrationModel::Linear) && n >= 3) {
    usedModel = CalibrationModel::Linear;
    LoggerStream(logger, Level::DEBUG) << "doing a linear calibration";
    // No second fit is needed: calibrated and linear then refer to the same transformator.
    calibrated = linear;
    return true;
  }
  if (configured(models, CalibrationModel::LinearMinimalPeaks) && n >= 2) {
    usedModel = CalibrationModel::LinearMinimalPeaks;
    LoggerStream(logger, Level::DEBUG) << "doing a linear calibration with minimal peaks";
    calibrated = linear;
    return true;
  }
  // Reached when no configured model has enough calibrants, for example 2 calibrants with just
  // Linear configured; linear is set by then, calibrated is not.
  return false;
}

/// The time-of-flight branch: the linear first-generation fit, then HPC or the first applicable
/// TOF2 model.
bool tofCalibration(qarn::logging::Logger& logger, ICalibrationDataHPCPtr const& data, std::vector<double> const& sd,
                    std::vector<Model> const& models, ICalibrationTransformatorPtr const& reference,
                    ICalibrationTransformatorPtr& calibrated, ICalibrationTransformatorPtr& linear,
                    std::uint64_t& calibrants, Model& usedModel, bool& notEnough) {
  std::uint64_t const n = sd.size();
  auto const physical = boost::dynamic_pointer_cast<ICalibrationConstantsPhysicalTOF>(reference->GetPhysicalConstants());
  if (!physical) return false;
  // The caller has filled in raw values and reference masses; the time base and delay complete the
  // data before the first fit uses it.
  data->SetTimeBase(physical->GetTimeBase());
  data->SetTimeDelay(physical->GetTimeDelay());
  if (!LinearTOFTransformer(logger, data, linear)) return false;

  // A maximalDegree of 0 means that no HPC model is configured. The degree is the numeric
  // enumerator value minus 1, so renumbering the enumerators would change the fitted degrees. Just
  // the lowest and highest degree are passed on, which hides gaps in the configuration.
  std::uint64_t minimalDegree = std::numeric_limits<std::uint64_t>::max(), maximalDegree = 0;
  for (Model const m : models)
    if (m >= CalibrationModel::HPCDegree6 && m <= CalibrationModel::HPCDegree10) {
      minimalDegree = std::min<std::uint64_t>(minimalDegree, static_cast<std::uint64_t>(m) - 1);
      maximalDegree = std::max<std::uint64_t>(maximalDegree, static_cast<std::uint64_t>(m) - 1);
    }
  // HPC takes precedence over the TOF2 models. A lowest degree of 6 needs 8 calibrants; with
  // fewer, control falls through to the models below, but an HPC fit that was started and failed
  // does not. Testing maximalDegree first matters, because without an HPC model minimalDegree + 2
  // would wrap around to 1.
  if (maximalDegree > 0 && n >= minimalDegree + 2)
    return TOF_HPCCalibration(logger, minimalDegree, maximalDegree, n, sd, data, usedModel, calibrated, calibrants);

  bool temperatureCompensation = false;
  bool fitted = false;
  // The first configured model with enough calibrants wins, and no simpler one is tried if its fit
  // fails. With 5 calibrants and EnhancedCubic and Quadratic configured, the cubic test fails for
  // want of a sixth calibrant and Quadratic is fitted. The literal true marks the minimal-peaks
  // variants.
  if (configured(models, CalibrationModel::EnhancedCubic) && n >= 6)
    fitted = TOF_EnhCubicCalibration(logger, n, data, usedModel, calibrated, calibrants, temperatureCompensation);
  else if (configured(models, CalibrationModel::EnhancedQuadratic) && n >= 5)
    fitted = TOF_EnhQuadraticCalibration(logger, n, data, false, usedModel, calibrated, calibrants, temperatureCompensation);
  else if (configured(models, CalibrationModel::EnhancedQuadraticMinimalPeaks) && n >= 4)
    fitted = TOF_EnhQuadraticCalibration(logger, n, data, true, usedModel, calibrated, calibrants, temperatureCompensation);
  else if (configured(models, CalibrationModel::Quadratic) && n >= 4)
    fitted = TOF_QuadraticCalibration(logger, n, data, false, usedModel, calibrated, calibrants, temperatureCompensation);
  else if (configured(models, CalibrationModel::QuadraticMinimalPeaks) && n >= 3)
    fitted = TOF_QuadraticCalibration(logger, n, data, true, usedModel, calibrated, calibrants, temperatureCompensation);
  else if (configured(models, CalibrationModel::Linear) && n >= 3)
    fitted = TOF_LinearCalibration(logger, n, data, false, usedModel, calibrated, calibrants, temperatureCompensation);
  else if (configured(models, CalibrationModel::LinearMinimalPeaks) && n >= 2)
    fitted = TOF_LinearCalibration(logger, n, data, true, usedModel, calibrated, calibrants, temperatureCompensation);
  else {
    LoggerStream(logger, Level::INFO) << "not enough calibrants for the allowed calibration models";
    // Lets the caller tell too few calibrants from a fit that failed.
    notEnough = true;
    return false;
  }
  // Temperature compensation works on the finished fit, so it comes last, and its failure fails
  // the whole branch.
  if (!fitted) return false;
  return !temperatureCompensation || tempCompTOF2Transformer(logger, calibrated);
}

}  // namespace

// Compares masses 100 indices apart, in at most 40000 steps. Equal neighbours pass, so the mass
// has to be non-decreasing, not strictly rising.
bool isMonotonicOverIndexAxis(ICalibrationTransformator const& transformator) {
  for (double x = 0.0;;) {
    double const m1 = transformator.DIndexToMass(x);
    double const m2 = transformator.DIndexToMass(x + 100.0);
    if (m2 < m1) return false;
    // Since m2 becomes the next m1, a negative mass is tolerated at index 0 alone.
    if (m2 < 0.0) return false;
    // Tested after the comparisons, so the step that starts at or above mass 5000 is still checked
    // before the scan ends.
    if (m1 >= 5000.0) return true;
    x += 100.0;
    if (x >= 4e6) return true;
  }
}

// Row k of averaged belongs to entry k of referenceList. The calibrants output is reset here and
// passed to the time-of-flight branch alone, so it stays 0 for FTMS data.
bool primaryCalibration(qarn::logging::Logger& logger, std::vector<double> const& referenceList,
                        AveragedCalibrantTable const& averaged, std::vector<Model> const& models,
                        ICalibrationTransformatorPtr const& reference, ICalibrationTransformatorPtr& calibrated,
                        ICalibrationTransformatorPtr& linear, std::uint64_t& calibrants, Model& usedModel, bool& notEnough) {
  calibrants = 0;
  notEnough = false;
  auto const& mz = averaged.getColumn<tags::MZ>();
  auto const& index = averaged.getColumn<tags::Index>();
  auto const& sdColumn = averaged.getColumn<tags::StandardDeviation<tags::Mean<tags::MZ>>>();
  std::size_t const rows = std::min(averaged.size(), referenceList.size());
  // A NaN m/z marks a calibrant that has no usable average; it must not count towards the minimum.
  std::uint64_t const n = static_cast<std::uint64_t>(
      std::count_if(mz.begin(), mz.begin() + static_cast<std::ptrdiff_t>(rows), [](double v) { return !std::isnan(v); }));
  std::uint64_t const required = minimalNumberOfCalibrants(models);
  if (n < required) {
    LoggerStream(logger, Level::INFO) << "no calibration possible because only " << n << " instead of at least "
                                      << required << " calibrants have been found";
    notEnough = true;
    return false;
  }
  // Checked after the count, so too few calibrants give a plain false even without a reference.
  if (!reference) QARN_THROW(std::invalid_argument("primary calibration needs a reference transformator"));

  std::vector<double> raw, masses, sd;
  for (std::size_t k = 0; k < rows; ++k) {
    if (std::isnan(mz[k])) continue;
    // The fit uses the raw value behind the averaged index; the measured m/z serves just as the
    // found marker and for the trace.
    raw.push_back(reference->DIndexToRaw(index[k]));
    masses.push_back(referenceList[k]);
    sd.push_back(sdColumn[k]);
    LoggerStream(logger, Level::TRACE) << "primary calibration: refMZ " << referenceList[k] << " calibrant " << mz[k];
  }
  // Sorts positions instead of values so that one permutation can reorder all three vectors.
  // Masses 922, 622, 1222 give the order 1, 0, 2; equal masses keep their list order.
  std::vector<std::size_t> order(masses.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return masses[a] < masses[b]; });
  auto const permuted = [&order](std::vector<double> const& v) {
    std::vector<double> out;
    out.reserve(v.size());
    for (std::size_t const i : order) out.push_back(v[i]);
    return out;
  };
  raw = permuted(raw);
  masses = permuted(masses);
  // The deviations travel to the HPC fit apart from data, so they need the same order to stay with
  // their calibrants.
  sd = permuted(sd);

  ICalibrationDataHPCPtr const data = createCalibrationDataHPC();
  data->SetRawValues(raw);
  data->SetReferenceMZ(masses);

  bool const made = typeOfTransformer(reference) == 1
                        ? ftmsCalibration(logger, raw, masses, models, reference, calibrated, linear, usedModel)
                        : tofCalibration(logger, data, sd, models, reference, calibrated, linear, calibrants, usedModel,
                                         notEnough);
  // Has to precede the monotonicity check, which dereferences calibrated. A fit rejected by that
  // check still remains in calibrated.
  if (!made) return false;
  return isMonotonicOverIndexAxis(*calibrated);
}

// Replaces the content of out with one entry per table in the same order, so positions stay
// comparable; intensities are converted to double on the way.
void copyCalibrantPeakTable(std::vector<CalibrantPeakTable> const& tables, std::vector<CharacteristicsPeakTable>& out) {
  out.clear();
  out.reserve(tables.size());
  for (CalibrantPeakTable const& t : tables) {
    auto const& intensity = t.getColumn<tags::Intensity>();
    out.emplace_back(t.getColumn<tags::MZ>(), std::vector<double>(intensity.begin(), intensity.end()),
                     t.getColumn<tags::RT>());
  }
}

}  // namespace qarn::algorithm::details_lcmscalibration
