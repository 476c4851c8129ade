/*
 * Recalibrates a table of LC-MS spectra against reference masses, either from one calibration
 * segment or from masses with their own retention time windows. Both paths collect calibrant
 * peaks, average them, fit a model, describe the fit in the record, derive one transformation per
 * spectrum and compare its errors with those of the stored calibrations before writing the output.
 * Most failures first copy the input to the output, then record an event and throw it, so the
 * stored calibration stays usable. The order matters: the collection holds the stored
 * transformations until the last step replaces them. A cancellation simply returns.
 */
#include <lcms-calibration/lcms_calibration_processing.hpp>

#include <lcms-calibration/detail/calibrant_selection.hpp>
#include <lcms-calibration/detail/calibrant_windows.hpp>
#include <lcms-calibration/detail/primary_calibration.hpp>
#include <lcms-calibration/detail/recalibration_check.hpp>
#include <lcms-calibration/detail/stored_calibration_drift.hpp>
#include <lcms-calibration/detail/temperature_steps.hpp>

#include <calibration-core/transformation/i_calibration_transformator_ftms.hpp>

#include <mavo/nodes/processing_event.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

namespace qarn::algorithm::lcms_calibration_detail {

using qarn::logging::Level;
using qarn::logging::Logger;
using qarn::logging::LoggerStream;
using Events = CalibrationCharacteristicsEnums::ProcessingEvents;
using Model = CalibrationCharacteristicsEnums::CalibrationModel;
using Constraints = CalibrationCharacteristicsEnums::PeakMatchingConstraints;

namespace {

// Marks a reference mass without a usable calibrant in the averaged table; the loops below
// recognise such rows with isnan.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

/// Records the event and throws it as a processing event.
[[noreturn]] void raise(CalibrationCharacteristicsLCMS& record, Events::events event) {
  // Recorded before the throw, so a caller that catches the exception still finds the event in the
  // record.
  record.processingEvents.push_back(event);
  QARN_THROW(qarn::mavo::ProcessingEvent(Events::toString(event), ""));
}

// Polled after the longer steps. A missing callback means that the run cannot be cancelled; a true
// result is already logged, so callers only need to return.
bool cancelled(LCMSCalibrationConfiguration const& configuration) {
  auto* callback = configuration.algorithmCallback();
  if (callback == nullptr || !callback->cancellationRequested()) return false;
  LoggerStream(configuration.logger(), Level::DEBUG) << "lcms-calibration cancelled.";
  return true;
}

// The column holds float values while the transformation collection is built with double, hence
// the element-wise copy.
std::vector<double> retentionTimes(LCMSSpectrumTable const& in) {
  auto const& rt = in.getColumn<tags::RT>();
  return std::vector<double>(rt.begin(), rt.end());
}

/// The common start of both modes; false when there is nothing to calibrate against (the output
/// is then a copy of the input).
bool start(LCMSCalibrationConfiguration const& configuration, LCMSSpectrumTable const& in, TrafoCollection& collection,
           LCMSSpectrumTable& out, CalibrationCharacteristicsLCMS& record) {
  // Begins with the stored transformations, so that an early exit can hand the collection to
  // copyInputToOutput unchanged.
  collection = TrafoCollection(in.getColumn<tags::Trafo>(), retentionTimes(in));
  record.successfulCalibration = false;
  record.temperatureCompensated = false;
  if (!configuration.referenceMassLists().empty()) return true;
  copyInputToOutput(in, out, collection);
  LoggerStream(configuration.logger(), Level::INFO)
      << "no calibration possible because no reference m/z values have been defined";
  // This event is recorded without being thrown: running without reference masses is a normal end,
  // and the caller returns when it sees false.
  record.processingEvents.push_back(Events::NoReferenceMZLists);
  return false;
}

[[noreturn]] void failedFit(LCMSCalibrationConfiguration const& configuration, LCMSSpectrumTable const& in,
                            LCMSSpectrumTable& out, TrafoCollection& collection, CalibrationCharacteristicsLCMS& record,
                            bool notEnough) {
  // Output and record are brought into their final state first, because the raise below does not
  // return.
  copyInputToOutput(in, out, collection);
  record.successfulCalibration = false;
  LoggerStream(configuration.logger(), Level::INFO) << "no calibration possible";
  // The fit itself reports which case applies: too few usable calibrants, or enough of them but no
  // numerically acceptable solution.
  raise(record, notEnough ? Events::NotEnoughCalibrants : Events::CalibrationNotPossibleForNumericalReasons);
}

[[noreturn]] void tooFewCalibrants(LCMSCalibrationConfiguration const& configuration, LCMSSpectrumTable const& in,
                                   LCMSSpectrumTable& out, TrafoCollection& collection,
                                   CalibrationCharacteristicsLCMS& record, std::uint64_t found, std::uint64_t minimum) {
  // Copying has to precede the raise, so that the output is complete when the exception reaches
  // the caller.
  copyInputToOutput(in, out, collection);
  LoggerStream(configuration.logger(), Level::INFO) << "no calibration possible because only " << found
                                                    << " instead of at least " << minimum
                                                    << " calibrants have been found";
  raise(record, Events::NotEnoughCalibrants);
}

// Holds one transformation per spectrum and how they came about. At most one flag is set; if
// neither is, the compensation could not be made, and finish reports that as an event.
struct Transformations {
  std::vector<TrafoPtr> perSpectrum;
  bool fourierTransform = false;
  bool compensated = false;
};

/// One transformation per spectrum: temperature-corrected copies of the new transformation when
/// the spectra and the reference carry temperatures, else the new transformation for all.
/// `calibrantSpectra` selects the calibration-segment variant (reference temperatures averaged over
/// the calibrant spectra); without it the reference transformation's own temperatures are used.
Transformations temperatureStep(Logger& logger, LCMSSpectrumTable const& in, TrafoPtr const& reference,
                                TrafoPtr const& calibrated, std::vector<std::uint64_t> const* calibrantSpectra) {
  Transformations result;
  std::size_t const n = in.size();
  // A Fourier-transform calibration skips the compensation entirely. The flag keeps finish from
  // reporting the missing compensation as a failure.
  if (dynamic_cast<qarn::calibration::ICalibrationTransformatorFTMS const*>(calibrated.get()) != nullptr) {
    result.perSpectrum.assign(n, calibrated);
    result.fourierTransform = true;
    return result;
  }
  // A runtime_error in here is not fatal: control falls through to the uncompensated result at the
  // end of the function.
  try {
    std::vector<TemperatureCompensationValues> values;
    std::optional<TemperatureCompensationValues> referenceValues;
    if (details_lcmscalibration::getTemperatureCompensationCoefficientsForSpectra(in, reference, values, logger)) {
      if (calibrantSpectra != nullptr) {
        // Caught separately so that the log names the real cause. referenceValues then stays
        // empty, which makes the condition below fail and leads to the uncompensated result.
        try {
          TemperatureCompensationValues averaged;
          details_lcmscalibration::getAveragedTemperatures(values, *calibrantSpectra, averaged);
          referenceValues = std::move(averaged);
        } catch (std::runtime_error const&) {
          LoggerStream(logger, Level::INFO) << "average temperature for calibrant spectra can not be determined";
        }
      } else {
        referenceValues = detail_segment_free_calibration::getTcFromRefTrafo(reference);
      }
    }
    std::vector<TrafoPtr> corrected;
    // The operands run in order: the optional is dereferenced only when filled, and the corrected
    // list counts only if it has one entry per spectrum, as the later steps index it by spectrum.
    if (referenceValues &&
        details_lcmscalibration::getTemperatureCorrectedTransformators(logger, calibrated, *referenceValues, values,
                                                                       corrected) &&
        corrected.size() == n) {
      result.perSpectrum = std::move(corrected);
      result.compensated = true;
      return result;
    }
  } catch (std::runtime_error const& e) {
    // An unknown compensation mode of the reference: the compensation cannot be made.
    LoggerStream(logger, Level::INFO) << "temperature compensation failed: " << e.what();
  }
  LoggerStream(logger, Level::INFO) << "no temperature compensation possible";
  // Both flags stay false here, which allows the drift correction afterwards and makes finish
  // raise its event.
  result.perSpectrum.assign(n, calibrated);
  return result;
}

/// Writes the recalibrated output; a transformation that could not be temperature-compensated
/// raises its event after the output is complete.
void finish(LCMSSpectrumTable const& in, Transformations const& transformations, TrafoCollection& collection,
            LCMSSpectrumTable& out, CalibrationCharacteristicsLCMS& record) {
  // From here on the collection describes the new calibration, so nothing that relies on the
  // stored transformations may follow.
  collection = TrafoCollection(transformations.perSpectrum, retentionTimes(in));
  recalibratePeaks(in, transformations.perSpectrum, out);
  if (!transformations.fourierTransform && !transformations.compensated)
    raise(record, Events::TemperatureCompensationNotPossible);
  // Set only at the end, so a record reports compensation only for output that has actually been
  // written.
  if (transformations.compensated) record.temperatureCompensated = true;
}

/// Spectra whose own calibrations drift against those of the calibrant spectra keep the drift:
/// without per-spectrum temperature compensation, the fitted correction is carried onto each
/// spectrum's own calibration instead of replacing it. Spectra that share one calibration, and
/// compensated or Fourier-transform results, are left as they are.
void carryOntoDriftingCalibrations(Logger& logger, LCMSSpectrumTable const& in, TrafoPtr const& calibrated,
                                   std::vector<std::uint64_t> const& calibrantSpectra,
                                   AveragedCalibrantTable const& averaged, Transformations& transformations) {
  // A compensated result already differs per spectrum, so carrying the drift on top would correct
  // it a second time.
  if (transformations.fourierTransform || transformations.compensated) return;
  std::vector<double> const scales =
      details_lcmscalibration::storedCalibrationScales(in, calibrantSpectra, details_lcmscalibration::calibrantProbeIndices(averaged));
  // No scales means there is no drift to keep, and the shared transformation stays in place.
  if (scales.empty()) return;
  auto carried = details_lcmscalibration::carryOntoStoredCalibrations(logger, calibrated, scales);
  // If the correction cannot be carried over, the transformations from the temperature step remain
  // as they were.
  if (!carried) return;
  // A scale is a ratio near 1, logged as its distance from 1 in ppm: 1.000002 appears as 2. The
  // iterators may be dereferenced because scales is not empty here.
  auto const [low, high] = std::minmax_element(scales.begin(), scales.end());
  LoggerStream(logger, Level::INFO) << "the spectra carry calibrations of their own (from " << (*low - 1.0) * 1e6 << " to "
                                    << (*high - 1.0) * 1e6
                                    << " ppm against the calibrant spectra): the fitted correction is carried onto each";
  transformations.perSpectrum = std::move(*carried);
}

/// False, with a WARN giving the figures, when the new transformations read the calibrant peaks
/// they were fitted to, or the calibrants found outside the spectra [first, last], with a larger
/// median m/z error than the stored calibrations; the output is then a copy of the input, and the
/// record no longer reports a successful calibration, so that the stored calibrations stay.
bool noWorseThanStored(LCMSCalibrationConfiguration const& configuration, LCMSSpectrumTable const& in,
                       std::vector<CalibrantPeakTable> const& tables, std::vector<double> const& referenceList,
                       std::pair<std::uint64_t, std::uint64_t> const& segment, fixedSelectionCriteria const& criteria,
                       Transformations const& transformations, LCMSSpectrumTable& out, TrafoCollection& collection,
                       CalibrationCharacteristicsLCMS& record) {
  Logger& logger = configuration.logger();
  // The errors on the fitted peaks come first, because the tolerance for identifying calibrants
  // outside the segment is derived from them.
  auto const fitted =
      details_lcmscalibration::fittedCalibrantErrors(in, tables, referenceList, transformations.perSpectrum);
  double const identifyPpm = details_lcmscalibration::identificationTolerancePpm(fitted);
  auto const outer = details_lcmscalibration::outerCalibrantErrors(in, segment.first, segment.second, referenceList,
                                                                   criteria, configuration.massTolerance(), identifyPpm,
                                                                   transformations.perSpectrum);
  // Both comparisons have to pass: a fit that improves its own peaks but worsens the calibrants
  // outside the segment is turned down.
  if (fitted.noWorse() && outer.noWorse()) {
    // The hint makes sense only if spectra exist outside the segment. With 100 spectra and a
    // segment of 0 to 99, 99 + 1 is not below 100 and nothing is logged.
    if (outer.peaks == 0 && (segment.first > 0 || segment.second + 1 < in.size()))
      LoggerStream(logger, Level::INFO)
          << "no calibrant is identified outside the calibration segment (within " << identifyPpm
          << " ppm of a reference mass): the segment's correction is carried to the whole run";
    return true;
  }
  LoggerStream warning(logger, Level::WARN);
  warning << "the recalibration reads the calibrants with a larger median m/z error than the stored calibration, "
             "which is kept: on the "
          << fitted.peaks << " calibrant peaks it was fitted to " << fitted.recalibrated << " ppm (stored calibration "
          << fitted.stored << " ppm)";
  if (outer.peaks > 0)
    warning << ", on the " << outer.peaks << " calibrant peaks outside the calibration segment " << outer.recalibrated
            << " ppm (stored calibration " << outer.stored << " ppm)";
  // finish has not run yet, so the collection still holds the stored transformations that belong
  // to the copied spectra.
  copyInputToOutput(in, out, collection);
  // Takes back the success that the callers set after the fit. No event is added, so this flag and
  // the warning are the only signs of the rejection.
  record.successfulCalibration = false;
  return false;
}

// A view of the table's own column without a copy, so it may be used only as long as the table
// lives.
std::span<float const> rtColumn(LCMSSpectrumTable const& in) {
  auto const& rt = in.getColumn<tags::RT>();
  return {rt.data(), rt.size()};
}

}  // namespace

// Calibrates from one segment of the run. Besides the output, range receives the first and last
// spectrum index of the calibrants' retention time span; it keeps the caller's value if the run
// ends before that step or the span matches no spectra.
void processWithTrafoAndRangeOutput(LCMSCalibrationConfiguration const& configuration, LCMSSpectrumTable const& in,
                                    TrafoPtr const& reference, TrafoCollection& collection, LCMSSpectrumTable& out,
                                    CalibrationCharacteristicsLCMS& record, std::pair<std::int32_t, std::int32_t>& range) {
  Logger& logger = configuration.logger();
  if (!start(configuration, in, collection, out, record)) return;
  auto const& referenceLists = configuration.referenceMassLists();
  auto const& groupIds = configuration.referenceGroupIds();
  if (!groupIds.empty()) {
    bool mismatch = groupIds.size() != referenceLists.size();
    // The loop stops on the first difference and does not start when the outer sizes differ, which
    // keeps groupIds[i] within bounds.
    for (std::size_t i = 0; !mismatch && i < referenceLists.size(); ++i)
      mismatch = groupIds[i].size() != referenceLists[i].size();
    if (mismatch) {
      // The run goes on with its old transformations, as on every other failure.
      copyInputToOutput(in, out, collection);
      raise(record, Events::ReferenceMZListsGroupIDMismatch);
    }
  }

  std::pair<std::uint64_t, std::uint64_t> window{0, 0};
  // The search result is kept until cancellation has been checked, so that a cancelled run does
  // not raise a window event.
  bool const found = details_lcmscalibration::indicesOfCalibrantWindow(
      logger, rtColumn(in), {configuration.retentionTimeStart(), configuration.retentionTimeEnd()}, window);
  if (cancelled(configuration)) return;
  if (!found) {
    copyInputToOutput(in, out, collection);
    LoggerStream(logger, Level::INFO)
        << "no calibration possible because RT window for calibrants is outside the RT range of the data set";
    raise(record, Events::CalibrantSpectraRTWindowInvalid);
  }

  fixedSelectionCriteria const criteria = configuration.selectionCriteria();
  std::uint64_t const minimum = criteria.minimalNumberOfCalibrants;
  if (logger.isEnabled(Level::TRACE))
    LoggerStream(logger, Level::TRACE) << "Set the minimum number of calibrants to " << minimum;

  std::vector<CalibrantPeakTable> tables;
  std::vector<std::uint64_t> calibrantSpectra;
  std::int32_t level = 0;
  // Tries the reference lists on the spectra of the window and returns the position of the best
  // one. level reports which matching constraints were in force and goes into the record below.
  std::uint64_t const best = details_lcmscalibration::checkRefMZListsForPrimaryCalibrationWithDifferentConstraints(
      logger, in, window.first, window.second, referenceLists, tables, calibrantSpectra, criteria,
      configuration.massTolerance(), level);
  if (cancelled(configuration)) return;
  std::uint64_t const calibrants = details_lcmscalibration::numberOfCalibrants(tables);
  // A position past the end means that no list qualified. The call does not return, so best is a
  // valid index from here on.
  if (best >= referenceLists.size() || calibrants < minimum)
    tooFewCalibrants(configuration, in, out, collection, record, calibrants, minimum);
  record.bestReferencePeakListIndex = static_cast<std::int32_t>(best);
  record.peakMatchingConstraints = static_cast<Constraints::constraints>(level);

  AveragedCalibrantTable averaged;
  // Reduces the peaks of the individual spectra to one averaged row per reference mass, which is
  // what the fit works on.
  details_lcmscalibration::averagePeaksForPrimaryCalibration(tables, averaged);
  if (cancelled(configuration)) return;

  TrafoPtr calibrated, linear;
  std::uint64_t count = 0;
  Model::model model = Model::HPCDegree10;
  bool notEnough = false;
  // The stored transformation of the first spectrum is the starting point of the fit. The fit
  // fills the transformations, the count and the model, which the characterisation then needs.
  bool const fitted = details_lcmscalibration::primaryCalibration(
      logger, referenceLists[best], averaged, configuration.calibrationModels(), in.getColumn<tags::Trafo>().front(),
      calibrated, linear, count, model, notEnough);
  if (cancelled(configuration)) return;
  // Checked after the cancellation, so that an interrupted fit is not reported as a numerical
  // failure.
  if (!fitted) failedFit(configuration, in, out, collection, record, notEnough);

  // The shape check above guarantees that a list exists at this position with one id per mass; a
  // null pointer stands for no groups.
  std::vector<std::int32_t> const* groups = groupIds.empty() ? nullptr : &groupIds[best];
  details_lcmscalibration::characterizeCalibration(logger, referenceLists[best], groups, tables, averaged, calibrated,
                                                   linear, count, model, record);
  // Provisional: noWorseThanStored withdraws it if the new calibration reads the calibrants worse
  // than the stored one.
  record.successfulCalibration = true;

  Transformations transformations = temperatureStep(logger, in, reference, calibrated, &calibrantSpectra);
  // Must follow the temperature step, since it acts only on transformations that step left
  // uncompensated, and precede the comparison, which has to judge the transformations that would
  // really be written.
  carryOntoDriftingCalibrations(logger, in, calibrated, calibrantSpectra, averaged, transformations);
  if (cancelled(configuration)) return;

  // The record has to be characterised before this, as it supplies the time span. Computing the
  // range ahead of the comparison lets the caller have it even if the new calibration is rejected.
  std::pair<double, double> const rtRange = record.getRTRangeOfCalibrants();
  std::pair<std::uint64_t, std::uint64_t> calibrantRange{0, 0};
  if (details_lcmscalibration::indicesOfCalibrantWindow(logger, rtColumn(in), rtRange, calibrantRange))
    range = {static_cast<std::int32_t>(calibrantRange.first), static_cast<std::int32_t>(calibrantRange.second)};

  // On rejection the output already holds a copy of the input, so returning here without finish is
  // the complete handling.
  if (!noWorseThanStored(configuration, in, tables, referenceLists[best], window, criteria, transformations, out,
                         collection, record))
    return;
  finish(in, transformations, collection, out, record);
}

// Calibrates with reference masses that each have their own retention time window. A first
// quadratic fit serves to find calibrants that scatter too much; the remaining ones go into the
// final fit with the configured models, with a quadratic fit as the fallback.
void processWithRtSegments(LCMSCalibrationConfiguration const& configuration, LCMSSpectrumTable const& in,
                           TrafoPtr const& reference, TrafoCollection collection, LCMSSpectrumTable& out,
                           CalibrationCharacteristicsLCMS& record) {
  Logger& logger = configuration.logger();
  if (!start(configuration, in, collection, out, record)) return;
  // Only the first reference list is used in this mode, together with the first lists of windows
  // and group ids.
  std::vector<double> const& referenceList = configuration.referenceMassLists().front();
  auto const& lower = configuration.lowerRtBoundaries();
  auto const& upper = configuration.upperRtBoundaries();
  // Emptiness is tested before front is called. The sizes must agree because mass i is paired with
  // window i throughout this function.
  if (lower.empty() || upper.empty() || lower.front().size() != referenceList.size() ||
      upper.front().size() != referenceList.size())
    QARN_THROW(std::invalid_argument(
        "segmentFreeLowerRtBoundaries, segmentFreeUpperRtBoundaries: the first lists need one retention time per mass "
        "of the first refMZ list"));

  auto const windows = configuration.getSpectraIndicesFromRtRanges(logger, rtColumn(in));
  // An empty result means the windows could not be resolved to spectra. Excluding an empty table
  // here also makes the later front call and in.size() - 1 valid.
  if (windows.empty() || windows.size() != lower.size() || in.empty()) {
    copyInputToOutput(in, out, collection);
    raise(record, Events::CalibrantSpectraRTWindowInvalid);
  }

  // A local copy of the shared limits, completed with the two values that apply to this mode only.
  fixedSelectionCriteria criteria = configuration.selectionCriteria();
  criteria.segmentFreePeakIntensityCutoff = configuration.peakIntensityCutoff();
  criteria.segmentFreeMedianFilterMultiplicator = configuration.medianFilterMultiplicator();
  std::uint64_t const minimum = criteria.minimalNumberOfCalibrants;
  if (logger.isEnabled(Level::TRACE))
    LoggerStream(logger, Level::TRACE) << "Set the minimum number of calibrants to " << minimum;

  std::vector<CalibrantPeakTable> tables;
  std::vector<std::vector<std::uint64_t>> spectrumLists;
  detail_segment_free_calibration::findPrimaryCalibrationPeaksForOneReferenceList(
      logger, in, windows.front(), referenceList, tables, spectrumLists, criteria, configuration.massTolerance());
  std::uint64_t count = details_lcmscalibration::numberOfCalibrants(tables);
  LoggerStream(logger, Level::DEBUG) << "Found " << count
                                     << " peaks for primary calibration in specific rt ranges, with normal tolerance";
  auto level = Constraints::NoBasePeakCalibrantAndNormalMZTolerance;
  // A second search with three times the tolerance, for instance 0.03 instead of 0.01. The
  // tolerance is a copy, so the comparison at the end still uses the configured one, and level
  // notes which search supplied the peaks.
  if (count < minimum) {
    LoggerStream(logger, Level::INFO) << "not enough calibrants found, doing it again with 3*mz-tolerance";
    MassTolerance<double> wider = configuration.massTolerance();
    wider.value *= 3.0;
    detail_segment_free_calibration::findPrimaryCalibrationPeaksForOneReferenceList(
        logger, in, windows.front(), referenceList, tables, spectrumLists, criteria, wider);
    count = details_lcmscalibration::numberOfCalibrants(tables);
    LoggerStream(logger, Level::DEBUG) << "Found " << count
                                       << " peaks for primary calibration in specific rt ranges, with enlarged mz tolerance";
    level = Constraints::NoBasePeakCalibrantAndEnlargedMZTolerance;
  }

  // Drops peaks that are weak by the configured share of the maximum intensity. The unfiltered
  // tables serve only the count for the log from here on.
  std::vector<CalibrantPeakTable> const filtered =
      detail_segment_free_calibration::filterCalibrantPeakList(tables, configuration.peakIntensityCutoff());
  std::uint64_t const kept = details_lcmscalibration::numberOfCalibrants(filtered);
  LoggerStream(logger, Level::DEBUG) << "Number of matched peaks after filtering= " << kept << ", before= " << count;
  // The decision rests on the peaks left after filtering: 8 found but 2 kept fails a minimum of 3.
  if (kept < minimum) tooFewCalibrants(configuration, in, out, collection, record, kept, minimum);
  // Needed because the loop below dereferences the reference transformation for each mass.
  if (!reference)
    QARN_THROW(std::invalid_argument("segment-free calibration needs the reference transformation of the run"));

  std::size_t const masses = referenceList.size();
  // Rows match referenceList by index. Starting with NaN lets a mass without peaks keep its row
  // and still be recognised as absent.
  AveragedCalibrantTable averaged(std::vector<double>(masses, kNaN), std::vector<double>(masses, kNaN),
                                  std::vector<double>(masses, kNaN),
                                  std::vector<float>(masses, std::numeric_limits<float>::quiet_NaN()));
  // Zero stands for no measured time; the loop that builds the interval lists skips such entries.
  std::vector<double> measuredTimes(masses, 0.0);
  for (std::size_t i = 0; i < masses; ++i) {
    // A mass without a spectrum list gets an empty one, which keeps the access within bounds.
    auto const transformators = detail_segment_free_calibration::averageCalibrantSegmentTemperatures(
        logger, in, reference, i < spectrumLists.size() ? spectrumLists[i] : std::vector<std::uint64_t>{});
    LoggerStream(logger, Level::DEBUG) << "Size of 'calibrantTransformators' = " << transformators.size();
    // A borrowed pointer: transformators owns the object and lives until the end of this
    // iteration, which covers its use below.
    qarn::calibration::ICalibrationTransformator const* measuredUnder =
        transformators.empty() ? nullptr : transformators.front().get();
    if (measuredUnder == nullptr && !filtered[i].empty()) {
      // No temperature compensation applies (no compensation constants, or an FTMS calibration): as
      // in segment mode, the calibrant's mean m/z stands as measured, carried over through the
      // reference transformation itself.
      LoggerStream(logger, Level::DEBUG) << "No temperature compensation for reference Nr. " << i
                                         << ", its peaks' m/z are taken as measured";
      measuredUnder = reference.get();
    }
    if (measuredUnder == nullptr && logger.isEnabled(Level::TRACE))
      LoggerStream(logger, Level::TRACE) << "No peaks found for reference Nr. " << i
                                         << " from the provided reference list, setting everything to NaN";
    // Also called when the mass has no peaks; measuredUnder is then normally null, which tells the
    // callee that there is nothing to average.
    detail_segment_free_calibration::setAverageReferenceAt(filtered[i], measuredUnder, *reference, averaged,
                                                           measuredTimes, i);
  }
  LoggerStream(logger, Level::DEBUG) << "Supplied reference list contains " << kept << " peaks.";
  record.bestReferencePeakListIndex = 0;
  record.peakMatchingConstraints = level;
  if (cancelled(configuration)) return;

  // From here on this local name hides the helper function start. Both fits and the fallback begin
  // from this same stored transformation, not from each other's result.
  TrafoPtr const& start = in.getColumn<tags::Trafo>().front();
  // The preliminary fit is limited to the quadratic model; its job is to provide figures for
  // judging the calibrants, and the final fit replaces its result.
  std::vector<Model::model> const quadratic{Model::Quadratic};
  TrafoPtr calibrated, linear;
  std::uint64_t fitCount = 0;
  Model::model model = Model::HPCDegree10;
  bool notEnough = false;
  bool fitted = details_lcmscalibration::primaryCalibration(logger, referenceList, averaged, quadratic, start,
                                                            calibrated, linear, fitCount, model, notEnough);
  if (cancelled(configuration)) return;
  if (!fitted) failedFit(configuration, in, out, collection, record, notEnough);

  auto const& groupIds = configuration.referenceGroupIds();
  std::vector<std::int32_t> const* groups = groupIds.empty() ? nullptr : &groupIds.front();
  // Has to run before the scatter filter, which reads the standard deviations that this call puts
  // into the record.
  details_lcmscalibration::characterizeCalibration(logger, referenceList, groups, filtered, averaged, calibrated,
                                                   linear, fitCount, model, record);

  // Calibrants whose mean m/z scatters well above the median scatter leave the fit.
  std::vector<bool> const accepted =
      acceptedByMedianScatter(record.stdDevAvgCalibrantMz, configuration.medianFilterMultiplicator());
  // References into the averaged table, so that the changes in the loop take effect in the next
  // fit.
  auto& sd = averaged.getColumn<tags::StandardDeviation<tags::Mean<tags::MZ>>>();
  auto& mz = averaged.getColumn<tags::MZ>();
  auto& index = averaged.getColumn<tags::Index>();
  auto& intensity = averaged.getColumn<tags::Intensity>();
  // accepted has entries only for rows with a calibrant, so mark counts those while r counts all
  // rows. With m/z {500, NaN, 700} and accepted {true, false}, row 0 is kept, row 1 is skipped
  // without advancing mark, and row 2 is removed.
  std::size_t mark = 0, acceptedRows = 0;
  for (std::size_t r = 0; r < averaged.size(); ++r) {
    if (std::isnan(mz[r])) continue;
    // A row beyond the end of accepted counts as rejected.
    bool const keep = mark < accepted.size() && accepted[mark];
    ++mark;
    if (keep) {
      ++acceptedRows;
      continue;
    }
    // Makes a rejected row look like a mass that was never found, so the fit passes over it. Its
    // time is cleared as well, so that it also leaves the interval lists below.
    sd[r] = mz[r] = index[r] = kNaN;
    intensity[r] = std::numeric_limits<float>::quiet_NaN();
    measuredTimes[r] = 0.0;
  }
  LoggerStream(logger, Level::DEBUG) << "Number of matched peaks after median - filtering = " << acceptedRows
                                     << ", before= " << count;

  std::vector<ClosedInterval<float>> expected;
  std::vector<double> measured;
  for (std::size_t i = 0; i < masses; ++i) {
    // Skips the zero entries. Both vectors are extended together, so an expected interval and a
    // measured time at the same position belong to the same mass, although positions no longer
    // match referenceList.
    if (std::abs(measuredTimes[i]) <= 1e-5) continue;
    measured.push_back(measuredTimes[i]);
    expected.emplace_back(lower.front()[i], upper.front()[i]);
  }

  model = Model::HPCDegree10;
  // The final fit, now with the configured models and only the calibrants that passed the scatter
  // filter.
  fitted = details_lcmscalibration::primaryCalibration(logger, referenceList, averaged, configuration.calibrationModels(),
                                                       start, calibrated, linear, fitCount, model, notEnough);
  if (cancelled(configuration)) return;
  if (!fitted) {
    LoggerStream(logger, Level::INFO)
        << "Bad calibrants for enhanced and HPC calibration models. Redoing quadratic calibration. "
        << "Consider decreasing the value of 'segmentFreeMedianFilterMultiplicator' = "
        << configuration.medianFilterMultiplicator() << " to remove ill-fitting reference peaks.";
    model = Model::HPCDegree10;
    // The fallback uses the reduced set of calibrants, not the full set of the preliminary fit.
    fitted = details_lcmscalibration::primaryCalibration(logger, referenceList, averaged, quadratic, start, calibrated,
                                                         linear, fitCount, model, notEnough);
    if (cancelled(configuration)) return;
    // A failed last fit must not become the stored calibration.
    if (!fitted) failedFit(configuration, in, out, collection, record, notEnough);
  }
  // Describes the transformation that will really be used; the earlier call described the
  // preliminary fit.
  details_lcmscalibration::characterizeCalibration(logger, referenceList, groups, filtered, averaged, calibrated,
                                                   linear, fitCount, model, record);
  // The vectors are not needed afterwards, so they are moved. They are stored only after a
  // successful fit.
  record.expectedRetentionTimeInterval = std::move(expected);
  record.measuredRetentionTime = std::move(measured);
  record.successfulCalibration = true;

  // The null pointer selects the reference transformation's own temperatures, since this mode has
  // no common block of calibrant spectra to average over.
  Transformations const transformations = temperatureStep(logger, in, reference, calibrated, nullptr);
  if (cancelled(configuration)) return;
  // Every spectrum may hold calibrants here: none lies outside the fitted ones.
  std::pair<std::uint64_t, std::uint64_t> const everySpectrum{0, in.size() - 1};
  // Judges the fit on the peaks left by the intensity filter, including those of calibrants that
  // the scatter filter took out.
  if (!noWorseThanStored(configuration, in, filtered, referenceList, everySpectrum, criteria, transformations, out,
                         collection, record))
    return;
  finish(in, transformations, collection, out, record);
}

// Entry point that picks the mode from the configuration. Results reach the caller through out and
// record, while the transformation collection stays local. Processing events are not caught here
// and pass through to the caller.
void process(LCMSCalibrationConfiguration const& configuration, LCMSSpectrumTable const& in, TrafoPtr const& reference,
             LCMSSpectrumTable& out, CalibrationCharacteristicsLCMS& record) {
  TrafoCollection collection;
  if (configuration.segmentFreeCalibration()) {
    LoggerStream(configuration.logger(), Level::INFO) << "Using calibration with RT-distributed reference masses.";
    processWithRtSegments(configuration, in, reference, collection, out, record);
    return;
  }
  LoggerStream(configuration.logger(), Level::INFO) << "Using calibration RT range for calibration.";
  // Required by the call but not used afterwards; callers interested in the range call that
  // function directly.
  std::pair<std::int32_t, std::int32_t> range{0, 0};
  processWithTrafoAndRangeOutput(configuration, in, reference, collection, out, record, range);
  // Reached when the call returns normally, including after a cancellation or a rejected fit, but
  // not when an event was thrown.
  record.logCalibrationCharacteristics(configuration.logger(), Level::TRACE, "LcmsCalibration: ");
}

}  // namespace qarn::algorithm::lcms_calibration_detail
