/*
 * Fits a new linear voltage-ramp transformation from scan number to 1/K0 and judges whether it is
 * good enough to use. predictedOneOverK0 supplies the target values of the references,
 * tryCalibration pairs them with the found peaks and runs the fit, and updateCharacteristics
 * records the result per calibrant and decides on success. The keys of Peaks are indices into the
 * reference lists, so prediction, m/z, charge and peak are joined by key.
 */
#include <lcms-calibration/detail/mobility_calibration.hpp>

#include <tims-calibration/calibration_quality.hpp>
#include <tims-calibration/mobility_calibration.hpp>
#include <tims-calibration/transformators.hpp>
#include <tims-calibration/weird_input_data.hpp>

#include <qarn/logging/logger_stream.hpp>

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace qarn::algorithm::detail {

namespace {

using Events = CalibrationCharacteristicsEnums::ProcessingEventsMobility;
using logging::Level;
using logging::LoggerStream;

logging::Logger& calibrationLog() {
  static logging::Logger log = logging::Logger::getLogger("qarn.algorithm.MobilityCalibration");
  return log;
}

// The Mason-Schamp relation in this system's units (CCS in square angstrom, masses in Da,
// temperature in K, 1/K0 in V s / cm^2).
constexpr double masonSchampConstant = 18509.863216340458;

}  // namespace

// Needs refCharge and refMZ to be at least as long as refCCS; a shorter list makes at() throw.
std::vector<double> predictedOneOverK0(MobilityCalibrationParameters const& p) {
  std::vector<double> predicted;
  predicted.reserve(p.refCCS.size());
  for (std::size_t i = 0; i < p.refCCS.size(); ++i) {
    // The sign is dropped, so negative ions are treated like positive ones. A charge of 0 ends in
    // 0/0 below and gives NaN.
    double const charge = std::abs(static_cast<double>(p.refCharge.at(i)));
    double const mass = p.refMZ.at(i) * charge;
    double const reduced = mass * p.molWeightOfGas / (mass + p.molWeightOfGas);
    // For example, m/z 500, charge 2, CCS 400, gas weight 28 and 305 K give mass 1000, reduced
    // mass 27.24 and a 1/K0 of about 0.985.
    predicted.push_back(p.refCCS[i] * std::sqrt(reduced * p.temperature) / (masonSchampConstant * charge));
  }
  return predicted;
}

MobilityCalibration::MobilityCalibration(MobilityCalibrationParameters parameters) : parameters_(std::move(parameters)) {}

void MobilityCalibration::tryCalibration(Peaks const& peaks, CalibrationCharacteristicsMobility& characteristics,
                                         calibration::tims::ITransformator const& oldTrafo,
                                         std::shared_ptr<calibration::tims::ITransformator>& newTrafo) const {
  std::vector<double> const predicted = predictedOneOverK0(parameters_);
  LoggerStream(calibrationLog(), Level::DEBUG) << "number of mobilogram peaks = " << peaks.size();
  if (calibrationLog().isEnabled(Level::TRACE)) {
    for (auto const& [key, peak] : peaks) {
      LoggerStream(calibrationLog(), Level::TRACE) << key << ": " << parameters_.refCCS.at(key) << " CCS, "
                                                    << predicted.at(key) << " 1/k0: "
                                                    << " MobilityPeak 1/k0 = " << peak.oneOverK0;
    }
  }
  // On this path newTrafo stays as passed in and characteristics gets no calibrant rows.
  if (peaks.size() < parameters_.minNumberOfCalibrants) {
    LoggerStream(calibrationLog(), Level::TRACE) << "tims calibration not possible, not enough (>="
                                                  << parameters_.minNumberOfCalibrants << ") calibrants found";
    characteristics.events.push_back(Events::NotEnoughCalibrants);
    return;
  }
  std::vector<double> references;
  std::vector<double> scans;
  // One loop fills both vectors, so equal positions belong to the same peak, as the fit needs.
  for (auto const& [key, peak] : peaks) {
    references.push_back(predicted.at(key));
    scans.push_back(peak.scanNumber);
  }
  try {
    std::unique_ptr<calibration::tims::ILinearVoltageRampBasedTransformator> fitted =
        calibration::tims::calibrateVoltageBasedLinear(oldTrafo, references, scans);
    // Must run before the test below, since it sets successfulCalibration. It only ever sets the
    // flag to true, so the caller has to pass it in as false.
    updateCharacteristics(characteristics, peaks, oldTrafo, *fitted, predicted);
    if (characteristics.successfulCalibration) {
      // Read before the move, after which fitted is null.
      std::vector<double> const c = fitted->getCoefficients();
      newTrafo = std::move(fitted);
      LoggerStream(calibrationLog(), Level::TRACE) << "New transformator: c0 = " << c.at(0) << ", c1 = " << c.at(1)
                                                    << ", vmin = " << c.at(2) << ", vmax = " << c.at(3);
    }
  } catch (calibration::tims::WeirdInputData const& e) {
    characteristics.events.push_back(Events::WeirdCalibrationData);
    LoggerStream(calibrationLog(), Level::DEBUG) << "tims calibration not possible, " << e.what();
    // Data that the fit refuses yield a copy of the old transformation, whereas a fit judged too
    // bad leaves newTrafo untouched. Exceptions of types not caught here reach the caller.
    newTrafo = calibration::tims::clone(oldTrafo);
  } catch (std::invalid_argument const& e) {
    characteristics.events.push_back(Events::WeirdCalibrationData);
    LoggerStream(calibrationLog(), Level::DEBUG) << "tims calibration not possible, " << e.what();
    newTrafo = calibration::tims::clone(oldTrafo);
  }
}

void MobilityCalibration::updateCharacteristics(CalibrationCharacteristicsMobility& characteristics,
                                                Peaks const& peaks, calibration::tims::ITransformator const& oldTrafo,
                                                calibration::tims::ILinearVoltageRampBasedTransformator const& newTrafo,
                                                std::vector<double> const& predicted) const {
  std::vector<CalibrationCharacteristicsMobility::MobilityCalibrant> rows;
  rows.reserve(predicted.size());
  // References without a peak get a row too; it keeps found = false and zeros.
  for (std::size_t i = 0; i < predicted.size(); ++i)
    rows.push_back({predicted[i], parameters_.refMZ.at(i), parameters_.refCharge.at(i), false, 0.0, 0.0, 0.0});
  std::vector<double> references;
  std::vector<double> scans;
  for (auto const& [key, peak] : peaks) {
    // at() rejects a key beyond the reference lists, which also covers predicted[key] below, as
    // both vectors have the same length.
    auto& row = rows.at(key);
    row.found = true;
    // Old and corrected values come from the same scan number, so they differ only through the
    // transformation.
    row.oldOneOverK0 = oldTrafo.scanNumberToOneOverK0(peak.scanNumber);
    row.corrOneOverK0 = newTrafo.scanNumberToOneOverK0(peak.scanNumber);
    row.intensity = peak.intensity;
    references.push_back(predicted[key]);
    scans.push_back(peak.scanNumber);
  }
  std::optional<double> const deviation = calibration::tims::calcStdDev(newTrafo, references, scans);
  if (deviation) characteristics.standardDeviation = *deviation;
  // Stored before the verdict, so the rows and the deviation of a rejected fit can still be read.
  characteristics.calibrants = std::move(rows);
  // With checkStdDev on and a maxStdDev of 0.005, a deviation of 0.004 or exactly 0.005 passes,
  // and 0.006 adds FitTooBad.
  if (!parameters_.checkStdDev) {
    characteristics.successfulCalibration = true;
  } else if (!deviation) {
    LoggerStream(calibrationLog(), Level::DEBUG) << "a standard deviation could not be determined, accepting this calibration";
    characteristics.successfulCalibration = true;
  } else if (*deviation > parameters_.maxStdDev) {
    LoggerStream(calibrationLog(), Level::DEBUG) << "actual stddev (" << *deviation
                                                  << ") larger than maximum acceptable value (" << parameters_.maxStdDev
                                                  << ")";
    characteristics.events.push_back(Events::FitTooBad);
  } else {
    characteristics.successfulCalibration = true;
  }
}

}  // namespace qarn::algorithm::detail
