/*
 * Prepares temperature compensation and carries it out: temperatures and correction factors are
 * read from transformators, averaged over chosen spectra and used to derive compensated
 * transformators. The temperatures come from the individual spectra, but the correction factors
 * are those of the reference. A compensation that is merely unavailable is logged and reported as
 * false, whereas an unknown mode or inconsistent records for averaging throw.
 */
#include <lcms-calibration/detail/temperature_steps.hpp>

#include <calibration-core/interfaces/constants/functional_temperaturecompensation.hpp>
#include <calibration-core/transformation/temperature_compensation.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <boost/pointer_cast.hpp>

#include <exception>
#include <sstream>
#include <stdexcept>
#include <string>

namespace qarn::algorithm {

using namespace qarn::calibration;
using qarn::logging::Level;
using qarn::logging::LoggerStream;

namespace {

// Null covers both a missing transformator and one whose functional constants are of another kind,
// so callers need a single test.
ICalibrationConstantsFunctionalTemperatureCompensationPtr compensationConstantsOf(
    ICalibrationTransformatorPtr const& transformator) {
  if (!transformator) return {};
  return boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTemperatureCompensation>(
      transformator->GetFunctionalConstants());
}

}  // namespace

namespace detail_segment_free_calibration {

// Without compensation constants the record comes back empty, and its two vectors then still agree
// in size.
TemperatureCompensationValues getTcFromRefTrafo(ICalibrationTransformatorPtr const& transformator) {
  auto const constants = compensationConstantsOf(transformator);
  if (!constants) return {};
  return {constants->GetTemperatures(), constants->GetCorrectionFactors()};
}

}  // namespace detail_segment_free_calibration

namespace details_lcmscalibration {

// Appends one record per transformator, so values has to start out empty for record i to belong to
// spectrum i. After a false return it may hold records for part of the spectra and should not be
// used.
bool getTemperatureCompensationCoefficientsForSpectra(std::vector<ICalibrationTransformatorPtr> const& spectrumTransformators,
                                                      ICalibrationTransformatorPtr const& reference,
                                                      std::vector<TemperatureCompensationValues>& values,
                                                      qarn::logging::Logger& logger) {
  if (!reference) {
    LoggerStream(logger, Level::INFO) << "no reference transformator available, no temperature compensation possible";
    return false;
  }
  auto const referenceConstants = compensationConstantsOf(reference);
  if (!referenceConstants) {
    LoggerStream(logger, Level::INFO)
        << "reference transformator carries no temperature compensation information, no temperature compensation possible";
    return false;
  }
  int const mode = referenceConstants->GetCompensationMode();
  // Checked before any spectrum is read; a value outside 0 to 3 throws instead of returning false.
  if (mode < 0 || mode > 3)
    QARN_THROW(std::runtime_error(
        "ICalibrationConstantsFunctionalTemperatureCompensation::compensationModeFromInt: No such compensation mode: " +
        std::to_string(mode)));
  // Taken once from the reference and copied into each complete record; factors stored with the
  // spectra are not consulted.
  std::vector<double> const factors = referenceConstants->GetCorrectionFactors();
  for (ICalibrationTransformatorPtr const& row : spectrumTransformators) {
    auto const rowConstants = compensationConstantsOf(row);
    if (!rowConstants) {
      // The empty record holds the place of a spectrum without compensation constants, which keeps
      // the later positions aligned.
      values.emplace_back();
      continue;
    }
    TemperatureCompensationValues record{rowConstants->GetTemperatures(), factors};
    // Mode 0 ends the search at the first spectrum that has constants; if none has any, the loop
    // runs through and the result is true.
    if (mode == 0) {
      values.emplace_back();
      LoggerStream(logger, Level::TRACE) << "no temperature compensation due to mode from instrument";
      return false;
    }
    // Temperatures and factors are paired by position, so unequal counts leave no valid pairing.
    if (record.temperatures.size() != record.correctionFactors.size() || record.temperatures.empty()) {
      values.emplace_back();
      LoggerStream(logger, Level::INFO) << "number of instrument temperatures = " << record.temperatures.size()
                                        << " doesn't match number of compensation factors "
                                        << record.correctionFactors.size()
                                        << " (or is zero), no temperature compensation possible";
      return false;
    }
    values.push_back(std::move(record));
  }
  return true;
}

// Writes the plain mean of each sensor over the selected spectra into result. Temperatures of 20
// and 22 in two spectra add up as 20 / 2 + 22 / 2 = 21. An index listed twice counts twice, and
// with no records or no indices result stays unchanged.
void getAveragedTemperatures(std::vector<TemperatureCompensationValues> const& values, std::vector<std::uint64_t> indices,
                             TemperatureCompensationValues& result) {
  if (values.empty() || indices.empty()) return;
  // Every selected index is checked (not only the first and the last), so that indices out of
  // order never read past the records.
  for (std::uint64_t const j : indices) {
    if (j >= values.size()) {
      std::ostringstream text;
      text << "either index for first spectrum " << indices.front() << " or last spectrum " << indices.back()
           << " is >= " << values.size();
      QARN_THROW(std::runtime_error(text.str()));
    }
  }
  // The first record sets the number of sensors and supplies the factors, even if its spectrum is
  // not selected. If it is empty, the average has no temperatures either.
  TemperatureCompensationValues const& first = values.front();
  if (first.temperatures.size() != first.correctionFactors.size()) {
    std::ostringstream text;
    text << "number of temperatures " << first.temperatures.size() << " not consistent with number of coefficients "
         << first.correctionFactors.size();
    QARN_THROW(std::runtime_error(text.str()));
  }
  std::size_t const sensors = first.temperatures.size();
  TemperatureCompensationValues averaged{std::vector<double>(sensors, 0.0), first.correctionFactors};
  double const count = static_cast<double>(indices.size());
  for (std::uint64_t const j : indices) {
    std::vector<double> const& temperatures = values[j].temperatures;
    // More temperatures than expected are tolerated and the extra ones ignored; fewer would be
    // read past their end.
    if (temperatures.size() < sensors) {
      std::ostringstream text;
      text << "spectrum " << j << " has " << temperatures.size() << " temperatures, fewer than the " << sensors
           << " of the first spectrum: averaged temperatures cannot be determined";
      QARN_THROW(std::runtime_error(text.str()));
    }
    for (std::size_t i = 0; i < sensors; ++i) averaged.temperatures[i] += temperatures[i] / count;
  }
  // Assigned only at the end, so an exception above leaves the caller's result untouched.
  result = std::move(averaged);
}

// Fills corrected with one transformator per entry of spectra, in the same order, each going from
// the reference temperatures to that entry's. When it returns false, corrected may still hold
// those made before the failure, so the return value has to be checked first.
bool getTemperatureCorrectedTransformators(qarn::logging::Logger& logger, ICalibrationTransformatorPtr const& transformator,
                                           TemperatureCompensationValues const& reference,
                                           std::vector<TemperatureCompensationValues> const& spectra,
                                           std::vector<ICalibrationTransformatorPtr>& corrected) {
  corrected.clear();
  // Nothing to compensate counts as success, even with a null transformator or an inconsistent
  // reference.
  if (spectra.empty()) return true;
  if (reference.temperatures.size() != reference.correctionFactors.size()) {
    LoggerStream(logger, Level::INFO) << "number of instrument reference temperatures = " << reference.temperatures.size()
                                      << " doesn't match number of compensation factors "
                                      << reference.correctionFactors.size();
    return false;
  }
  for (TemperatureCompensationValues const& spectrum : spectra) {
    // Both temperature lists are matched sensor by sensor, hence the counts must agree.
    if (spectrum.temperatures.size() != reference.temperatures.size()) {
      LoggerStream(logger, Level::INFO) << "number of instrument temperatures = " << spectrum.temperatures.size()
                                        << " doesn't match number of compensation factors "
                                        << reference.correctionFactors.size();
      return false;
    }
    // A compensation that cannot be made (no temperatures at all, constants of another model, no
    // transformation) means the run keeps its uncompensated calibration, not that it fails.
    try {
      // Thrown inside the try block on purpose of the handler below, which turns it into a log
      // entry and a false return.
      if (!transformator) QARN_THROW(std::invalid_argument("no transformator to compensate"));
      corrected.emplace_back(performTemperatureCompensation(*transformator, reference.temperatures,
                                                            reference.correctionFactors, spectrum.temperatures,
                                                            ICalibrationConstantsPhysicalPtr())
                                 .release());
    } catch (std::exception const& e) {
      LoggerStream(logger, Level::INFO) << "temperature compensation failed: " << e.what()
                                        << ", no temperature compensation possible";
      return false;
    }
  }
  return true;
}

}  // namespace details_lcmscalibration

}  // namespace qarn::algorithm
