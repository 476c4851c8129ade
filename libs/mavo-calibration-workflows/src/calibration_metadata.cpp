/*
 * Turns the outcome of a mass recalibration and an optional mobility recalibration into the
 * metadata record kept with a calibration. makeCalibrationMetadata sets the general fields first,
 * then fills one block for each of the two that succeeded; the helpers above it turn number lists,
 * models and retention-time ranges into the text and codes stored there. A recalibration that
 * failed leaves its fields as the record was constructed.
 */
#include <mavo-calibration-workflows/calibration_metadata.hpp>

#include <calibration-writer/calibration_database.hpp>

#include <qarn/logging/logger_stream.hpp>

#include <charconv>
#include <utility>

namespace qarn::mavo_calibration {

namespace {

using Model = qarn::algorithm::CalibrationCharacteristicsEnums::CalibrationModel;

}  // namespace

// Values are joined by commas with none at the end: {622.5, 922.25} gives "622.5,922.25", and an
// empty list gives an empty string. std::to_chars ignores the locale, so a decimal comma can't get
// mixed up with the separator.
std::string doubleVectorToString(std::vector<double> const& values) {
  std::string text;
  char buffer[64];
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i != 0) text += ',';
    // Ten significant digits are kept, so 1221.99063712 becomes 1221.990637. to_chars writes no
    // terminating zero, hence the append up to result.ptr.
    auto const result = std::to_chars(buffer, buffer + sizeof buffer, values[i], std::chars_format::general, 10);
    text.append(buffer, result.ptr);
  }
  return text;
}

// The variants with minimal peaks share the code of their plain model, and the five HPC degrees
// share 7, so the stored number alone doesn't tell them apart.
std::int32_t convertToIOCalibrationMode(Model::model model) {
  switch (model) {
    case Model::LinearMinimalPeaks:
    case Model::Linear:
      return 1;
    case Model::QuadraticMinimalPeaks:
    case Model::Quadratic:
      return 3;
    case Model::EnhancedQuadraticMinimalPeaks:
    case Model::EnhancedQuadratic:
      return 4;
    case Model::EnhancedCubic:
      return 6;
    case Model::HPCDegree6:
    case Model::HPCDegree7:
    case Model::HPCDegree8:
    case Model::HPCDegree9:
    case Model::HPCDegree10:
      return 7;
  }
  // Reached by a model that no case names.
  return 0;
}

std::string fixedSixDecimals(double value) {
  // Room for the largest double in fixed notation.
  char buffer[400];
  // The longest result has a sign, 309 digits, a point and 6 decimals, 317 characters in all, so
  // the buffer can't run out. 12.5 becomes "12.500000".
  auto const result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  return std::string(buffer, result.ptr);
}

std::string describeCalibrantRange(double first, double last) {
  return "lcms-calibration {RT range = [" + fixedSixDecimals(first) + "," + fixedSixDecimals(last) + "] s";
}

qarn::io::calibration::EssentialCalibrationInformation makeCalibrationMetadata(
    LcmsCalibrationDiagnostics const& diagnostics,
    std::optional<qarn::algorithm::CalibrationCharacteristicsMobility> const& mobility,
    std::vector<double> referenceMobilityList, qarn::logging::Logger& logger) {
  using qarn::logging::Level;
  using qarn::logging::LoggerStream;
  qarn::io::calibration::EssentialCalibrationInformation info;
  // Read once, so the general and the mobility time stamps of one record are identical.
  std::string const now = qarn::io::calibration::getCurrentTimeTalvekIso8601();
  info.calibrationDateTime = now;
  info.calibrationSoftware = "mavo-calibration-workflows";
  info.calibrationSoftwareVersion = "2.8.0.3";
  info.calibrationUser = "mavo";
  info.mobilityCalibrationUser = "mavo";

  auto const& mass = diagnostics.calibrationCharacteristics;
  // Only the calibrant fit counts here; lockMassDiagnostics isn't consulted.
  if (mass.successfulCalibration) {
    LoggerStream(logger, Level::DEBUG) << "Writing meta data for mass recalibration.";
    info.mzCalibrationMode = convertToIOCalibrationMode(mass.calibrationModel);
    info.mzStandardDeviationPPM = mass.standardDeviationPpm;
    info.referenceMassList = doubleVectorToString(mass.referenceMz);
    auto const [first, last] = mass.getRTRangeOfCalibrants();
    info.mzCalibrationSpectrumDescription = describeCalibrantRange(first, last);
    info.referencePeakMasses = mass.refPeakMz;
    info.measuredMassPeakIntensities = mass.largestPeakIntensity;
    info.massesPreviousCalibration = mass.oldPeakMz;
    info.massesCorrectedCalibration = mass.newPeakMz;
  }

  // The optional is tested before it is dereferenced; a map without mobility data skips the whole
  // block.
  if (mobility && mobility->successfulCalibration) {
    LoggerStream(logger, Level::DEBUG) << "Writing meta data for mobility recalibration.";
    info.mobilityCalibrationDateTime = now;
    info.calibrationMobilogramDescription = describeCalibrantRange(mobility->rtBegin, mobility->rtEnd);
    info.mobilityStandardDeviationPercent = mobility->standardDeviation;
    if (!referenceMobilityList.empty()) info.referenceMobilityList = doubleVectorToString(referenceMobilityList);
    for (auto const& calibrant : mobility->calibrants) {
      // Skipping the calibrant before the first push_back keeps the four lists parallel. With
      // three calibrants and the second not found, each list grows by two and the last entry of
      // each belongs to the third calibrant.
      if (!calibrant.found) continue;
      info.referencePeakMobilities.push_back(calibrant.refOneOverK0);
      info.measuredMobilityPeakIntensities.push_back(calibrant.intensity);
      info.mobilitiesPreviousCalibration.push_back(calibrant.oldOneOverK0);
      info.mobilitiesCorrectedCalibration.push_back(calibrant.corrOneOverK0);
    }
  }
  return info;
}

}  // namespace qarn::mavo_calibration
