/*
 * Recalibrates the scan-to-1/K0 transformation of a frame from reference ions of known m/z, CCS
 * and charge. process sums a mobilogram per reference in an m/z window, keeps its highest peak if
 * that lies close enough to the predicted 1/K0, and passes the kept peaks to calibration_, which
 * fits the new transformation. The index of a reference in the parameter lists ties mobilogram,
 * prediction and peak together throughout. Problems go into the caller's characteristics, and some
 * also through report to the callback.
 */
#include <lcms-calibration/detail/lcms_mobility_calibration_process.hpp>

#include <lcms-calibration/mass_tolerance.hpp>
#include <lcms-calibration/mobilogram_peak_finder.hpp>
#include <lcms-calibration/mobilogram_to_index.hpp>

#include <mavo/nodes/i_algorithm_callback.hpp>
#include <mavo/nodes/processing_event.hpp>
#include <process-frames/mobilogram_analysis.hpp>
#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace qarn::algorithm::detail {

namespace {

using Events = CalibrationCharacteristicsEnums::ProcessingEventsMobility;
using logging::Level;
using logging::LoggerStream;

// The static is built on the first call, so it does not depend on the initialisation order of
// other translation units.
logging::Logger& processLog() {
  static logging::Logger log = logging::Logger::getLogger("qarn.algorithm.MobilityCalibration");
  return log;
}

/// Strategy number of the linear voltage-ramp transformations.
constexpr int linearVoltageRampStrategy = 2;
/// Fewest scans of a mobilogram peak.
constexpr std::size_t minimalPeakWidthInScans = 10;

}  // namespace

// calibration_ is built from the member because the argument has been moved from; parameters_ must
// therefore be declared before it in the class. The callback is a plain pointer that is not owned
// and must outlive this object.
LcmsMobilityCalibrationProcess::LcmsMobilityCalibrationProcess(LcmsMobilityCalibrationProcessParameters parameters,
                                                               mavo::IAlgorithmCallback const* callback)
    : parameters_(std::move(parameters)), callback_(callback), calibration_(parameters_) {}

// Without a callback the event is still recorded; reported_ grows even though the method is const.
void LcmsMobilityCalibrationProcess::report(Events::events event) const {
  if (callback_ != nullptr) callback_->reportEvent(mavo::ProcessingEvent(Events::toString(event), ""));
  reported_.push_back(event);
}

void LcmsMobilityCalibrationProcess::process(DataFrame<int, int> const& frame,
                                             calibration::ICalibrationTransformatorConstPtr const& mzTrafo,
                                             calibration::tims::ITransformator const& mobTrafo,
                                             CalibrationCharacteristicsMobility& characteristics,
                                             std::shared_ptr<calibration::tims::ITransformator>& newTrafo) const {
  // The early returns leave newTrafo as the caller passed it in.
  if (mobTrafo.getStrategy() != linearVoltageRampStrategy) {
    characteristics.events.push_back(Events::UnsupportedCalibrationStrategy);
    report(Events::UnsupportedCalibrationStrategy);
    return;
  }
  // Every reference needs its m/z, CCS and charge; lists of different lengths pair nothing safely.
  if (parameters_.refMZ.size() != parameters_.refCCS.size() || parameters_.refMZ.size() != parameters_.refCharge.size()) {
    LoggerStream(processLog(), Level::WARN)
        << "reference lists differ in length (m/z " << parameters_.refMZ.size() << ", CCS " << parameters_.refCCS.size()
        << ", charge " << parameters_.refCharge.size() << ")";
    characteristics.events.push_back(Events::ReferenceListsDontMatch);
    return;
  }
  MobilityCalibration::Peaks const peaks = findMobilogramPeaks(frame, mobTrafo, mzTrafo);
  calibration_.tryCalibration(peaks, characteristics, mobTrafo, newTrafo);
  // tryCalibration has no return value, so its outcome is read from the events list; an entry
  // already there on entry would match too.
  if (std::find(characteristics.events.begin(), characteristics.events.end(), Events::NotEnoughCalibrants) !=
      characteristics.events.end())
    report(Events::NotEnoughCalibrants);
}

MobilityCalibration::Peaks LcmsMobilityCalibrationProcess::findMobilogramPeaks(
    DataFrame<int, int> const& frame, calibration::tims::ITransformator const& mobTrafo,
    calibration::ICalibrationTransformatorConstPtr const& mzTrafo) const {
  if (!mzTrafo) QARN_THROW(std::invalid_argument("need non-null m/z trafo"));
  std::vector<std::vector<int>> mobilograms(parameters_.refMZ.size(), std::vector<int>(frame.numScans(), 0));
  MassTolerance<double> const tolerance{parameters_.rawMassToleranceUnit, parameters_.rawMassTolerance};
  std::vector<MobilogramDefinition<int>> definitions;
  definitions.reserve(parameters_.refMZ.size());
  for (double const mz : parameters_.refMZ) {
    // With 20 ppm at m/z 500, a is 0.01 and the window runs from 499.99 to 500.01; a tolerance in
    // points makes this call throw.
    double const a = absoluteToleranceForMass(tolerance, mz);
    MobilogramDefinition<double> const window(mz - a, mz + a, MobilogramCalculationType::Sum);
    definitions.push_back(lcms_calibration::toIndex<int>(window, *mzTrafo));
  }
  extractMobilograms(frame, mobilograms, definitions, true);
  return getMobilogramPeaks(mobilograms, mobTrafo);
}

MobilityCalibration::Peaks LcmsMobilityCalibrationProcess::getMobilogramPeaks(
    std::vector<std::vector<int>> const& mobilograms, calibration::tims::ITransformator const& mobTrafo) const {
  // References without an accepted peak get no entry, so the size of the result is the number of
  // usable calibrants.
  MobilityCalibration::Peaks accepted;
  if (mobilograms.empty()) return accepted;
  std::vector<double> const predicted = predictedOneOverK0(parameters_);
  for (std::size_t n = 0; n < mobilograms.size(); ++n) {
    LoggerStream(processLog(), Level::TRACE) << "analyzing mobilogram for calibrant @ m/z " << parameters_.refMZ.at(n);
    auto const candidates = lcms_calibration::mobilogram_peak_finder::findPeaks(mobilograms[n], minimalPeakWidthInScans);
    if (candidates.empty()) continue;
    // Only the highest candidate is compared with the prediction; a smaller one nearer to it is
    // not tried. On equal heights the first one stays.
    auto best = candidates.begin();
    for (auto it = candidates.begin(); it != candidates.end(); ++it)
      if (it->height > best->height) best = it;
    LoggerStream(processLog(), Level::TRACE) << " largest peak @ scan_num " << best->position;
    if (best->height <= parameters_.intensityThreshold) {
      LoggerStream(processLog(), Level::TRACE) << " below threshold";
      continue;
    }
    double const reference = predicted.at(n);
    double const k = mobTrafo.scanNumberToOneOverK0(best->position);
    // A 1/K0 of 1.03 against a reference of 1.00 gives 0.03, which passes a tolerance of 0.05. A
    // NaN prediction, as from a charge of 0, fails the comparison and drops the peak.
    double const deviation = std::fabs(k - reference) / reference;
    if (deviation <= parameters_.relativeOneOverK0Tolerance) {
      accepted[n] = MobilityCalibration::MobilityPeak{best->height, best->position, k};
    } else {
      LoggerStream(processLog(), Level::TRACE) << " peak 1/K0 (" << k << ") too far away from reference value ("
                                                << reference << "); rel_tol is "
                                                << parameters_.relativeOneOverK0Tolerance;
    }
  }
  return accepted;
}

}  // namespace qarn::algorithm::detail
