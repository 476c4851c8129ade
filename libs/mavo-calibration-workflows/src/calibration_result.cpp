/*
 * Renders a CalibrationResult as text for the log: a header line with the flags and the state key,
 * then the mass part, then the mobility part. Each part that is absent gets a sentence of its own,
 * so a reader can tell a recalibration that didn't run from one that ran without calibrants.
 */
#include <mavo-calibration-workflows/calibration_result.hpp>

#include <sstream>

namespace qarn::mavo_calibration {

namespace {

char const* yesNo(bool value) { return value ? "yes" : "no"; }

/// The state key the selector asks for; empty without a selector or for a selector by mode.
std::string requestedKey(std::optional<qarn::io::calibration::CalibrationStateSelector> const& selector) {
  if (!selector) return {};
  // A selector without a uuid yields an empty key, which the header shows as {}.
  return selector->getRequestedCalibrationStateInformation().uuid.value_or(std::string());
}

// Without lcms diagnostics one sentence covers both recalibrations and the function ends.
// Otherwise the calibrants and the lock mass are reported independently, so a lock mass still
// appears when there were no calibrants.
void appendMassPart(std::ostringstream& text, std::optional<LcmsCalibrationDiagnostics> const& lcms) {
  if (!lcms) {
    text << "\tNo mass recalibration (lcms or lock mass)\n";
    return;
  }
  if (lcms->calibrationCharacteristics.referenceMz.empty())
    text << "No mass calibrants.\n";
  else
    text << lcms->calibrationCharacteristics.logCalibrationCharacteristics("") << '\n';
  if (lcms->lockMassDiagnostics) {
    // The coverage is a single-precision fraction, widened before it becomes a percentage.
    double const percent = static_cast<double>(lcms->lockMassDiagnostics->getCoverage(0)) * 100.0;
    // A coverage of 0.75 is printed as 75 %.
    text << "LockMassCalibration { mz = " << lcms->lockMassDiagnostics->getLockMz(0) << ", coverage = " << percent << " %}\n";
  } else {
    text << "\tNo lock mass recalibration.\n";
  }
}

void appendMobilityPart(std::ostringstream& text,
                        std::optional<qarn::algorithm::CalibrationCharacteristicsMobility> const& mobility) {
  // The null test has to come first, since the next branch already dereferences the optional.
  if (!mobility)
    text << "\tNo mobility recalibration.\n";
  else if (mobility->calibrants.empty())
    text << "No mobility calibrants.";
  else
    text << mobility->toString() << '\n';
}

}  // namespace

std::string CalibrationResult::toString() const {
  std::ostringstream text;
  text << "CalibrationResult {usedInstrumentCalibration: " << yesNo(usedInstrumentCalibration)
       << ", recalibrationRequested: " << yesNo(recalibrationRequested)
       << ", usedExistingCalibrationState: " << yesNo(usedExistingCalibrationState) << ", calibration state UUID = {"
       << requestedKey(calibrationStateSelector) << "}\n";
  appendMassPart(text, lcmsDiagnostics);
  appendMobilityPart(text, mobilityCharacteristics);
  return text.str();
}

}  // namespace qarn::mavo_calibration
