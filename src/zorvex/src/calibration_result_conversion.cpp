/*
 * Converts the result of a calibration into the records handed to the result adapter. The
 * top-level conversion delegates the LC-MS, lock-mass and mobility parts to a function each and
 * combines their success flags into one. A failed LC-MS or mobility calibration yields a record
 * with the names of its events and NaN deviations; a successful one yields the model name, the
 * calibrants and their statistics. Input lists that belong together but differ in length are cut
 * to the shortest with a warning, not rejected. The functions share no state, so they can be
 * called on their own and in any order.
 */
#include <zorvex/algos/calibration_result_conversion.hpp>

#include <pelorin/calibration_model_names.hpp>

#include <qarn/logging/logger.hpp>
#include <qarn/logging/logger_stream.hpp>
#include <qarn/sys/unicode.hpp>

#include <algorithm>
#include <cstddef>
#include <iomanip>
#include <limits>

namespace qarn::io {

namespace records = qarn::pelorin::processing::medivar::common::calibration;
namespace enums = qarn::algorithm::CalibrationCharacteristicsEnums;
using ModelNames = qarn::pelorin::processing::medivar::common::enumeration::calibration::CalibrationModel;
using qarn::logging::Level;
using qarn::logging::LoggerStream;

namespace {

// Stands for a deviation that does not exist because the calibration failed. NaN compares unequal
// even to itself, so a reader has to test for it with std::isnan.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Puts the calling function's name at the end of the logger name, so the messages of each
// conversion can be told apart. The temporary string lives until the end of the full expression,
// long enough for getLogger to read it.
qarn::logging::Logger converterLogger(char const* function) {
  return qarn::logging::Logger::getLogger((std::string("qarn.io.result-adapter-type-mapping.") + function).c_str());
}

std::wstring wide(std::string const& text) { return qarn::sys::utf8_to_utf16(text.data(), text.data() + text.size()); }

/// The names of the events, concatenated in list order without separator.
std::wstring concatenatedNames(std::vector<enums::ProcessingEvents::events> const& events) {
  // An empty list gives an empty text, and a single event gives exactly its name. The top-level
  // conversion relies on the latter when it compares the text with one event name.
  std::string names;
  for (auto const event : events) names += enums::ProcessingEvents::toString(event);
  return wide(names);
}

// The mobility events are an enumeration of their own with their own toString, hence a second
// function of the same form.
std::wstring concatenatedMobilityNames(std::vector<enums::ProcessingEventsMobility::events> const& events) {
  std::string names;
  for (auto const event : events) names += enums::ProcessingEventsMobility::toString(event);
  return wide(names);
}

// Pairs each calibration mass with the deviation at the same index. With 5 masses and 4 deviations
// it warns, stores 4 pairs and drops the fifth mass.
void convertCalibrationFunction(qarn::logging::Logger& logger, qarn::algorithm::CalibrationCharacteristicsLCMS const& c,
                                records::LcMsCalibrationStatisticsInfo& info) {
  std::size_t const masses = c.calibrationMasses.size();
  std::size_t const deviations = c.calibrationFunctionDeviation.size();
  if (masses != deviations) {
    LoggerStream(logger, Level::WARN) << "Sizes of calibration function deviation (" << deviations << ") and calibration masses ("
                                      << masses << ") list don't match. Truncating the longer list.";
  }
  // Bounds the index for both lists. If one of them is empty, n is 0 and no pair is stored.
  std::size_t const n = std::min(masses, deviations);
  info.calibrationFunctionDeviations.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    info.calibrationFunctionDeviations.push_back({c.calibrationMasses[i], c.calibrationFunctionDeviation[i]});
  }
}

// Turns parallel lists, where index i means the same calibrant in each, into one entry per
// calibrant.
void convertMassCalibrationData(qarn::logging::Logger& logger, qarn::algorithm::CalibrationCharacteristicsLCMS const& c,
                                records::LcMsCalibrationStatisticsInfo& info) {
  // The averaged mass of a calibrant is its averaged measured m/z: the same list as its old m/z.
  std::vector<double> const& averaged = c.oldPeakMz;
  // The order of the sizes matters: the warning below picks them by position. A list added here
  // needs its own position in that text too.
  std::size_t const sizes[] = {c.largestPeakIntensity.size(), c.newPeakMz.size(), c.newPeakMzDeviationALC.size(),
                               c.oldPeakMz.size(),           c.refPeakMz.size(), averaged.size()};
  // The sizes are all equal exactly when the smallest equals the largest. Sizes 6, 6, 5, 6, 6, 6
  // give n = 5 and a largest of 6, so the warning is logged and the sixth calibrant is dropped.
  std::size_t const n = *std::min_element(std::begin(sizes), std::end(sizes));
  if (*std::max_element(std::begin(sizes), std::end(sizes)) != n) {
    LoggerStream(logger, Level::WARN) << "Sizes of mass calibration data vectors don't match! Sizes are: largest intensities: "
                                      << sizes[0] << ", newMasses: " << sizes[1] << ", newDeviations: " << sizes[2]
                                      << ", oldMasses: " << sizes[3] << ", refMasses: " << sizes[4]
                                      << ", averagedMasses: " << sizes[5]
                                      << ". Truncated calibration data while converting mass calibration to database model!";
  }
  info.massCalibrationData.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    records::MassCalibrationDataInfo& data = info.massCalibrationData.emplace_back();
    // averagedMass and oldMass receive the same number, since both are read from oldPeakMz.
    data.averagedMass = averaged[i];
    data.referenceMass = c.refPeakMz[i];
    data.oldMass = c.oldPeakMz[i];
    data.newMass = c.newPeakMz[i];
    data.newDeviation = c.newPeakMzDeviationALC[i];
    data.largestIntensity = c.largestPeakIntensity[i];
  }
}

}  // namespace

// Optional parts of the result stay unset in the record when the source lacks them, so a reader
// can tell "not done" from "done and failed".
records::CalibrationResult convertCalibrationResultToAdapterType(qarn::mavo_calibration::CalibrationResult const& result) {
  records::CalibrationResult record;
  record.usedInstrumentCalibration = result.usedInstrumentCalibration;
  record.recalibrationRequested = result.recalibrationRequested;
  record.usedExistingCalibrationState = result.usedExistingCalibrationState;
  if (result.calibrationStateSelector) {
    auto const requested = result.calibrationStateSelector->getRequestedCalibrationStateInformation();
    // The id is stored only if the selector was asked for a particular state; a selector without a
    // uuid leaves the field as it was constructed.
    if (requested.uuid) record.calibrationStateId = wide(*requested.uuid);
  }
  // Becomes true as soon as one of the LC-MS, lock-mass or mobility calibrations succeeded. If
  // LC-MS fails and lock mass succeeds, the record as a whole counts as successful while its LC-MS
  // statistics still say false.
  bool successful = false;
  if (result.lcmsDiagnostics) {
    auto const& diagnostics = *result.lcmsDiagnostics;
    successful = diagnostics.calibrationCharacteristics.successfulCalibration;
    // The check below compares the whole concatenated text. If another event occurred besides the
    // missing lists, the text is longer, the comparison differs and the statistics are kept. The
    // flag above is read from the characteristics, so it does not depend on whether the statistics
    // are stored.
    records::LcMsCalibrationStatisticsInfo statistics =
        convertLcmsCalibrationResultToAdapterType(diagnostics.calibrationCharacteristics);
    // A calibration that failed only for want of reference lists was not attempted: no statistics.
    if (statistics.failureEvents != L"NoReferenceMZLists") record.lcmsStatistics = std::move(statistics);
    // Lock-mass diagnostics are part of the LC-MS diagnostics and are reached only through them.
    // Their traces are converted whether or not the lock-mass calibration succeeded.
    if (diagnostics.lockMassDiagnostics) {
      successful = successful || diagnostics.lockMassDiagnostics->getSuccessfulCalibration();
      record.lockMassCalibrations = convertLockmassCalibrationResultToAdapterType(*diagnostics.lockMassDiagnostics);
    }
  }
  // Independent of the LC-MS part: a result may carry mobility characteristics alone.
  if (result.mobilityCharacteristics) {
    successful = successful || result.mobilityCharacteristics->successfulCalibration;
    record.mobilityStatistics = convertMobilityCalibrationResultToAdapterType(*result.mobilityCharacteristics);
  }
  record.recalibrationSuccessful = successful;
  return record;
}

records::LcMsCalibrationStatisticsInfo convertLcmsCalibrationResultToAdapterType(
    qarn::algorithm::CalibrationCharacteristicsLCMS const& characteristics) {
  qarn::logging::Logger logger = converterLogger("convertLcmsCalibrationResultToAdapterType");
  records::LcMsCalibrationStatisticsInfo info;
  // The early return leaves range, model and both calibrant lists untouched, so a failed record
  // holds only its events, the NaN deviations and the flag.
  if (!characteristics.successfulCalibration) {
    LoggerStream(logger, Level::DEBUG) << "Creating transfer object for unsuccessful lcms calibration.";
    info.failureEvents = concatenatedNames(characteristics.processingEvents);
    info.standardDeviationPpm = kNaN;
    info.standardDeviationDa = kNaN;
    info.successful = false;
    return info;
  }
  LoggerStream(logger, Level::DEBUG) << "Converting successful lcms calibration result object to data transfer object.";
  info.standardDeviationPpm = characteristics.standardDeviationPpm;
  info.standardDeviationDa = characteristics.standardDeviationDa;
  info.calibrantRtRange = characteristics.getRTRangeOfCalibrants();
  // The index -1 means that no list was chosen, and the field then stays unset. Index 0 is a valid
  // choice and is stored.
  if (characteristics.bestReferencePeakListIndex != -1) info.bestReferenceListIndex = characteristics.bestReferencePeakListIndex;
  info.calibrationModel = convertCalibrationModel(characteristics.calibrationModel);
  info.successful = true;
  // Both helpers append to lists of the fresh record, so each must run just once per record.
  convertCalibrationFunction(logger, characteristics, info);
  convertMassCalibrationData(logger, characteristics, info);
  return info;
}

records::MobilityCalibrationStatisticsInfo convertMobilityCalibrationResultToAdapterType(
    qarn::algorithm::CalibrationCharacteristicsMobility const& characteristics) {
  qarn::logging::Logger logger = converterLogger("convertMobilityCalibrationResultToAdapterType");
  records::MobilityCalibrationStatisticsInfo info;
  if (!characteristics.successfulCalibration) {
    LoggerStream(logger, Level::DEBUG) << "Creating transfer object for unsuccessful mobility calibration.";
    info.failureEvents = concatenatedMobilityNames(characteristics.events);
    info.standardDeviation = kNaN;
    info.successful = false;
    return info;
  }
  LoggerStream(logger, Level::DEBUG) << "Converting successful mobility calibration result object to data transfer object.";
  info.standardDeviation = characteristics.standardDeviation;
  info.calibrantRtRange = std::make_pair(characteristics.rtBegin, characteristics.rtEnd);
  // The mobility characteristics are not asked for a list index or a model: the record gets the
  // first index and the linear model for every successful calibration.
  info.bestReferenceListIndex = 0;
  info.calibrationModel = convertCalibrationModel(enums::CalibrationModel::Linear);
  info.successful = true;
  for (auto const& calibrant : characteristics.calibrants) {
    // Calibrants that were not found are left out, so positions in the record need not match those
    // in the source. Found flags true, false, true give two entries, the second from source index
    // 2.
    if (!calibrant.found) continue;
    records::MobilityCalibrationDataInfo& data = info.mobilityCalibrationData.emplace_back();
    data.referenceOneOverK0 = calibrant.refOneOverK0;
    data.oldOneOverK0 = calibrant.oldOneOverK0;
    data.correctedOneOverK0 = calibrant.corrOneOverK0;
    data.intensity = calibrant.intensity;
    // Repeats the reference mobility next to m/z and charge, so that the reference is complete
    // without its surrounding entry.
    data.reference = records::MobilityReferenceInfo{calibrant.refMz, calibrant.refOneOverK0, calibrant.refCharge};
  }
  return info;
}

// Gives one entry per lock-mass trace in index order, and an empty vector if there are no traces.
std::vector<records::LockMassCalibrationInfo> convertLockmassCalibrationResultToAdapterType(
    qarn::algorithm::LockMassDiagnostics const& diagnostics) {
  qarn::logging::Logger logger = converterLogger("convertLockmassCalibrationResultToAdapterType");
  std::vector<records::LockMassCalibrationInfo> traces;
  for (std::uint32_t i = 0; i < diagnostics.getNumTraces(); ++i) {
    records::LockMassCalibrationInfo& trace = traces.emplace_back();
    trace.lockMz = diagnostics.getLockMz(i);
    // The coverage is a fraction: 0.25 becomes 25.0 percent.
    trace.percentFound = static_cast<double>(diagnostics.getCoverage(i)) * 100.0;
    // Ten significant digits keep the decimals of the m/z: 1221.990637 would appear as 1221.99
    // with the usual six.
    LoggerStream(logger, Level::DEBUG) << "Lock mass diagnostics : " << std::setprecision(10) << trace.percentFound
                                       << "% coverage on lock mass mz = " << trace.lockMz;
    records::MassPositionChromatogram& chromatogram = trace.chromatogram.emplace();
    // The deviation is signed and in m/z units, not ppm: a peak found at 500.002 for a lock mass
    // of 500.000 gives about +0.002. The retention times come from one list common to all traces
    // and are copied into each chromatogram, narrowed to float.
    for (double const found : diagnostics.getFoundLockMz(i)) chromatogram.massDeviations.push_back(found - trace.lockMz);
    for (double const rt : diagnostics.getRetentionTimes()) chromatogram.retentionTimes.push_back(static_cast<float>(rt));
  }
  return traces;
}

// Names the model for both the LC-MS and the mobility records. The switch has no default, so a
// compiler that checks switches over enumerations can point out a model added without a name.
std::wstring convertCalibrationModel(enums::CalibrationModel::model model) {
  switch (model) {
    case enums::CalibrationModel::LinearMinimalPeaks:
      return L"linearMinimalPeaks";
    case enums::CalibrationModel::Linear:
      return L"linear";
    case enums::CalibrationModel::QuadraticMinimalPeaks:
      return L"quadraticMinimalPeaks";
    case enums::CalibrationModel::Quadratic:
      return L"quadratic";
    case enums::CalibrationModel::EnhancedQuadraticMinimalPeaks:
      return L"enhancedQuadraticMinimalPeaks";
    case enums::CalibrationModel::EnhancedQuadratic:
      return ModelNames::enhancedQuadratic();
    case enums::CalibrationModel::EnhancedCubic:
      return ModelNames::enhancedCubic();
    case enums::CalibrationModel::HPCDegree6:
      return ModelNames::hpc6();
    case enums::CalibrationModel::HPCDegree7:
      return ModelNames::hpc7();
    case enums::CalibrationModel::HPCDegree8:
      return ModelNames::hpc8();
    case enums::CalibrationModel::HPCDegree9:
      return ModelNames::hpc9();
    case enums::CalibrationModel::HPCDegree10:
      return ModelNames::hpc10();
  }
  // Reached only for a value that matches none of the cases; the model name is then empty and no
  // exception is thrown.
  return std::wstring();
}

}  // namespace qarn::io
