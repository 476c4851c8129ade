/*
 * Declares, reads and checks the parameters of the LC-MS calibration and derives from them what
 * the calibration run needs. Parameter definitions and setParameters are tied together by the
 * parameter names, and setParameters must run before the other queries give meaningful results,
 * since they work on the members it fills. The segment-free flag decides how the reference lists
 * are treated: sorted and made unique for a calibration segment, or kept in order and paired with
 * retention time windows. Two queries turn retention times into spectrum indices, one for each
 * mode, and both poll the callback for cancellation.
 */
#include <lcms-calibration/lcms_calibration_configuration.hpp>

#include <lcms-calibration/detail/calibrant_selection.hpp>
#include <lcms-calibration/detail/calibrant_windows.hpp>
#include <lcms-calibration/detail/model_fits.hpp>
#include <lcms-calibration/reference_list_constraints.hpp>

#include <mavo/nodes/processing_event.hpp>
#include <parameters/bounds.hpp>
#include <parameters/vector_of_values_constraint.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <algorithm>
#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace qarn::algorithm {

using qarn::logging::Level;
using qarn::logging::LoggerStream;

namespace {

using DoubleLists = std::vector<std::vector<double>>;
using FloatLists = std::vector<std::vector<float>>;
using IntLists = std::vector<std::vector<int>>;
using Strings = std::vector<std::string>;

// Serves as the default for upper limits, so that an unset end time or saturation intensity
// excludes no finite value.
constexpr double kLargest = std::numeric_limits<double>::max();

}  // namespace

LCMSCalibrationConfiguration::LCMSCalibrationConfiguration()
    : logger_(qarn::logging::Logger::getLogger("qarn.algorithm.LcmsCalibration")) {}

// Registers each parameter with its description, default and constraint. setParameters looks
// values up by the same strings, so a renamed key has to change in both places.
void LCMSCalibrationConfiguration::getParameterDefinition(qarn::mavo::IParameterSet& definition) {
  namespace bounds = qarn::mavo::bounds;
  // Lower and upper boundaries share this constraint, which looks at one list at a time; that the
  // two lists have the same shape is checked in setParameters.
  auto const rtConstraint = bounds::allOf({std::make_shared<RefRtConstraint<FloatLists> const>(2),
                                           bounds::floats(0.0f, std::numeric_limits<float>::max())});
  definition.addParameter("rawMassTolerance", "m/z tolerance for matching uncalibrated peaks", 0.01, true,
                          bounds::real(0.0, bounds::kWidestMassTolerance));
  definition.addParameter("rawMassToleranceUnit", "m/z tolerance unit",
                          std::string(lcmscalibration_internal::defaultRawMassToleranceUnit), true);
  definition.addParameter(
      "segmentFreeLowerRtBoundaries",
      "vector of vector with lower rt boundaries for the reference peaks for segment-free calibration only",
      FloatLists{}, false, rtConstraint);
  definition.addParameter(
      "segmentFreeUpperRtBoundaries",
      "vector of vector with upper rt boundaries for the reference peaks for segment-free calibration only",
      FloatLists{}, false, rtConstraint);
  definition.addParameter("segmentFreeCalibration",
                          "flag indicating which algorithm to use: false = use calibration-segment, true = do not use "
                          "calibration-segment, default = false",
                          false, false);
  definition.addParameter("segmentFreePeakIntensityCutoff",
                          "Portion of max intensity a peak must have to be chosen for calibration", 0.2, false,
                          bounds::fraction());
  definition.addParameter("segmentFreeMedianFilterMultiplicator",
                          "Factor stretching the area around the median in which peaks are accepted, default = 0.3", 0.3,
                          false, bounds::nonNegative());
  definition.addParameter("refMZ", "vector of vectors with m/z of reference peaks used for both calibration algorithms",
                          DoubleLists{}, true,
                          bounds::allOf({std::make_shared<RefMZConstraint<DoubleLists> const>(2),
                                         bounds::reals(0.0, bounds::kLargestMz)}));
  // Group ids are labels, not counts, so the allowed range reaches down to the smallest int.
  definition.addParameter("refMZGroupID",
                          "vector of vectors with group ids of reference peaks, for calibration-segment calibration",
                          IntLists{}, false, bounds::integers(std::numeric_limits<int>::min(), bounds::kLargestInt));
  definition.addParameter("retentionTimeInSecondsStart", "begin (RT) of the calibration segment", 0.0, false,
                          bounds::nonNegative());
  definition.addParameter("retentionTimeInSecondsEnd", "end (RT) of the calibration segment", kLargest, false,
                          bounds::nonNegative());
  definition.addParameter("intensityThreshold", "minimal intensity of a calibrant", 5000.0, false, bounds::nonNegative());
  definition.addParameter("saturationIntensity", "maximum intensity of a calibrant", kLargest, false,
                          bounds::nonNegative());
  definition.addParameter("minimalNumberOfMatchingSpectra", "minimum size of the calibrant spectra block", 5, false,
                          bounds::integer(0, bounds::kLargestInt));
  definition.addParameter("minimalFrequencyOfCalibrants", "minimum frequency of a calibrant in the calibrant block", 4,
                          false, bounds::integer(0, bounds::kLargestInt));
  // Each permitted name is later passed to CalibrationModel::fromString, so a name added here must
  // be known there too. The default leaves out the linear, plain quadratic and minimal-peaks
  // models, which have to be asked for explicitly.
  definition.addParameter(
      "calibrationModels", "allowed calibration models",
      Strings{"Enhanced Quadratic", "Enhanced Cubic", "HPC Polynomial Degree 6", "HPC Polynomial Degree 7",
              "HPC Polynomial Degree 8", "HPC Polynomial Degree 9", "HPC Polynomial Degree 10"},
      false,
      std::make_shared<qarn::mavo::VectorOfValuesConstraint<std::string> const>(
          Strings{"Linear", "Linear Minimal Peaks", "Quadratic", "Quadratic Minimal Peaks", "Enhanced Quadratic",
                  "Enhanced Quadratic Minimal Peaks", "Enhanced Cubic", "HPC Polynomial Degree 6",
                  "HPC Polynomial Degree 7", "HPC Polynomial Degree 8", "HPC Polynomial Degree 9",
                  "HPC Polynomial Degree 10"}));
}

// Inserts into the caller's set without clearing it, so events already collected from elsewhere
// stay and duplicates collapse.
void LCMSCalibrationConfiguration::getEventList(std::set<std::string>& events) {
  using E = CalibrationCharacteristicsEnums::ProcessingEvents;
  for (E::events const e : {E::CalibrantSpectraRTWindowInvalid, E::NoReferenceMZLists, E::NotEnoughCalibrants,
                            E::CalibrationNotPossibleForNumericalReasons, E::TemperatureCompensationNotPossible,
                            E::ReferenceMZListsGroupIDMismatch})
    events.insert(E::toString(e));
}

namespace {

/// A count parameter that is widened to an unsigned count later: a negative value would select
/// nothing, so it is refused.
int nonNegativeCount(qarn::mavo::IParameterSet const& parameters, char const* key) {
  int const value = parameters.getParameterValue<int>(key);
  if (value < 0)
    QARN_THROW(std::invalid_argument(std::string("parameter '") + key + "' must not be negative, got " +
                                     std::to_string(value)));
  return value;
}

}  // namespace

// Copies the values into members, normalises the reference lists and then checks the shapes of the
// segment-free lists. The shape checks throw after the members have been overwritten, so the
// previous configuration does not survive a refused one.
void LCMSCalibrationConfiguration::setParameters(qarn::mavo::IParameterSet const& parameters) {
  massTolerance_.value = parameters.getParameterValue<double>("rawMassTolerance");
  massTolerance_.unit = MassToleranceUnit::fromString(parameters.getParameterValue<std::string>("rawMassToleranceUnit"));
  refMZ_ = parameters.getParameterValue<DoubleLists>("refMZ");
  refMZGroupID_ = parameters.getParameterValue<IntLists>("refMZGroupID");
  rtStart_ = parameters.getParameterValue<double>("retentionTimeInSecondsStart");
  rtEnd_ = parameters.getParameterValue<double>("retentionTimeInSecondsEnd");
  intensityThreshold_ = parameters.getParameterValue<double>("intensityThreshold");
  saturationIntensity_ = parameters.getParameterValue<double>("saturationIntensity");
  minimalSpectra_ = nonNegativeCount(parameters, "minimalNumberOfMatchingSpectra");
  minimalFrequency_ = nonNegativeCount(parameters, "minimalFrequencyOfCalibrants");

  // Clearing first makes a repeated call replace the models instead of appending to them.
  models_.clear();
  for (std::string const& name : parameters.getParameterValue<Strings>("calibrationModels"))
    models_.push_back(CalibrationModel::fromString(name));

  // Has to be read before the reference lists are normalised, because the flag decides whether
  // their order may change.
  segmentFree_ = parameters.getParameterValue<bool>("segmentFreeCalibration");
  medianFilterMultiplicator_ = parameters.getParameterValue<double>("segmentFreeMedianFilterMultiplicator");

  // Calibration-segment mode works on strictly increasing lists; the segment-free mode pairs each
  // mass with its RT window by position, so there the lists stay as given.
  if (!segmentFree_) {
    for (auto& list : refMZ_) {
      // unique removes only neighbouring duplicates, so the sort has to come first: {922, 622,
      // 922} becomes {622, 922}.
      std::sort(list.begin(), list.end());
      list.erase(std::unique(list.begin(), list.end()), list.end());
    }
  }

  // Logged after the sorting, so the text shows the masses as the calibration will use them. The
  // values read below are not part of that text.
  if (logger_.isEnabled(Level::DEBUG)) LoggerStream(logger_, Level::DEBUG) << parametersToString();

  peakIntensityCutoff_ = parameters.getParameterValue<double>("segmentFreePeakIntensityCutoff");
  lowerRt_ = parameters.getParameterValue<FloatLists>("segmentFreeLowerRtBoundaries");
  upperRt_ = parameters.getParameterValue<FloatLists>("segmentFreeUpperRtBoundaries");

  if (segmentFree_) {
    // Windows and masses are matched by list position, so the three outer sizes have to agree;
    // comparing lower with each of the other two covers this.
    if (lowerRt_.size() != refMZ_.size() || lowerRt_.size() != upperRt_.size()) {
      LoggerStream(logger_, Level::INFO)
          << "outer dimensions for reference m/z values and reference rt limits do not match";
      QARN_THROW(qarn::mavo::ProcessingEvent("ReferenceMzToRtMissmatch", ""));
    }
    // Compares only lower with upper boundaries. That the first list also has one window per mass
    // is checked by processWithRtSegments. The size check above makes indexing both lists by i
    // valid.
    for (std::size_t i = 0; i < lowerRt_.size(); ++i) {
      if (upperRt_[i].size() != lowerRt_[i].size()) {
        LoggerStream(logger_, Level::INFO) << "no calibration possible because reference rt limits (lower boundaries, "
                                              "upper boundaries) do not have the same dimensions";
        QARN_THROW(qarn::mavo::ProcessingEvent("ReferenceRtMissMatch", ""));
      }
    }
  }
}

// Builds the text for the debug log. The tolerance unit appears as its enum number while the
// models appear by name, and masses use the stream's default of six significant digits, so
// 1221.9906 prints as 1221.99.
std::string LCMSCalibrationConfiguration::parametersToString() const {
  std::ostringstream out;
  out << "parameters: {rawMassTolerance = " << massTolerance_.value
      << ", rawMassToleranceUnit = " << static_cast<int>(massTolerance_.unit)
      << ", referenceMassLists (mass calibrants): [";
  for (auto const& list : refMZ_) {
    out << '[';
    for (double const m : list) out << m << ',';
    out << ']';
  }
  out << "], GroupIds: [";
  for (auto const& list : refMZGroupID_) {
    out << '[';
    for (int const id : list) out << id << ',';
    out << ']';
  }
  out << "], retentionTimeInSecondsStart = " << rtStart_ << " s, retentionTimeInSecondsEnd = " << rtEnd_
      << " s, intensityThreshold = " << intensityThreshold_ << ", saturationIntensity = " << saturationIntensity_
      << ", minimalNumberOfMatchingSpectra = " << minimalSpectra_
      << ", minimalFrequencyOfCalibrants = " << minimalFrequency_ << ", calibrationModels = [";
  for (CalibrationModel::model const m : models_) out << CalibrationModel::toString(m) << ',';
  out << ']';
  return out.str();
}

// Element [r][k] of the result is the pair of spectrum indices for window k of reference list r.
// The result is all or nothing: a cancellation or a single window without spectra returns an empty
// outer vector, so callers test for emptiness before using an element.
std::vector<std::vector<std::pair<std::uint64_t, std::uint64_t>>> LCMSCalibrationConfiguration::getSpectraIndicesFromRtRanges(
    qarn::logging::Logger& logger, std::span<float const> rt) const {
  std::vector<std::vector<std::pair<std::uint64_t, std::uint64_t>>> result(lowerRt_.size());
  for (std::size_t r = 0; r < lowerRt_.size(); ++r) {
    for (std::size_t k = 0; k < lowerRt_[r].size(); ++k) {
      // The shapes are checked when configuring in segment-free mode; a boundary without its
      // partner is a window that cannot be formed.
      bool const paired = r < upperRt_.size() && k < upperRt_[r].size();
      std::pair<std::uint64_t, std::uint64_t> indices{0, 0};
      // The order of the operands matters: upperRt_ is indexed only once paired has confirmed that
      // the element exists.
      bool const found =
          paired && details_lcmscalibration::indicesOfCalibrantWindow(logger, rt, {lowerRt_[r][k], upperRt_[r][k]}, indices);
      // Tested before the window result, so that a cancelled run is logged as cancelled and not as
      // a window outside the data.
      if (callback_ != nullptr && callback_->cancellationRequested()) {
        LoggerStream(logger, Level::DEBUG) << "lcms-calibration cancelled.";
        return {};
      }
      if (!found) {
        LoggerStream(logger, Level::INFO)
            << "no calibration possible because RT window for calibrants is outside the RT range of the data";
        return {};
      }
      result[r].push_back(indices);
    }
  }
  return result;
}

// Bundles the limits that both modes share. The two segment-free fields are not set here;
// processWithRtSegments adds them to its own copy.
fixedSelectionCriteria LCMSCalibrationConfiguration::selectionCriteria() const {
  fixedSelectionCriteria criteria;
  criteria.intensityThreshold = intensityThreshold_;
  criteria.saturationIntensity = saturationIntensity_;
  // This minimum is not a parameter: it follows from the allowed models, so changing the model
  // list also changes how many calibrants a run needs.
  criteria.minimalNumberOfCalibrants = details_lcmscalibration::minimalNumberOfCalibrants(models_);
  criteria.minimalFrequencyOfCalibrants = minimalFrequency_;
  // nonNegativeCount has refused negative values, so the conversion to unsigned keeps the number
  // as it is.
  criteria.minimalNumberOfMatchingSpectra = static_cast<std::uint64_t>(static_cast<std::int64_t>(minimalSpectra_));
  return criteria;
}

// Finds the first and last calibrant spectrum for the calibration segment without fitting
// anything. On success the indices are written to range; failures throw a processing event, and a
// cancellation returns with range unchanged.
void LCMSCalibrationConfiguration::determineCalibrantSpectra(LCMSSpectrumTable const& spectra,
                                                             std::pair<std::int32_t, std::int32_t>& range) const {
  if (refMZ_.empty()) QARN_THROW(qarn::mavo::ProcessingEvent("NoReferenceMZLists", ""));
  // Group ids are optional: an empty outer list means none were given, otherwise there must be one
  // id per mass.
  if (!refMZGroupID_.empty()) {
    bool mismatch = refMZGroupID_.size() != refMZ_.size();
    // Testing mismatch first ends the loop at once when the outer sizes differ, so refMZGroupID_
    // is not indexed past its end.
    for (std::size_t i = 0; !mismatch && i < refMZ_.size(); ++i) mismatch = refMZGroupID_[i].size() != refMZ_[i].size();
    if (mismatch) QARN_THROW(qarn::mavo::ProcessingEvent("ReferenceMZListsGroupIDMismatch", ""));
  }
  std::pair<std::uint64_t, std::uint64_t> window{0, 0};
  bool const found = details_lcmscalibration::indicesOfCalibrantWindow(logger_, spectra.getColumn<tags::RT>(),
                                                                       {rtStart_, rtEnd_}, window);
  // Shared by the two checks below, each placed after a search over the spectra, so that a
  // cancelled search is not reported as a failed one.
  auto const cancelled = [this] {
    if (callback_ == nullptr || !callback_->cancellationRequested()) return false;
    LoggerStream(logger_, Level::DEBUG) << "lcms-calibration cancelled.";
    return true;
  };
  if (cancelled()) return;
  if (!found) QARN_THROW(qarn::mavo::ProcessingEvent("CalibrantSpectraRTWindowInvalid", ""));

  fixedSelectionCriteria const criteria = selectionCriteria();
  std::vector<CalibrantPeakTable> tables;
  std::vector<std::uint64_t> calibrantSpectra;
  std::int32_t level = 0;
  // The return value is the position of the chosen reference list; a value not below refMZ_.size()
  // means that no list qualified, which the condition below tests. The peaks, spectra and
  // constraint level come back through the reference arguments.
  std::uint64_t const position = details_lcmscalibration::checkRefMZListsForPrimaryCalibrationWithDifferentConstraints(
      logger_, spectra, window.first, window.second, refMZ_, tables, calibrantSpectra, criteria, massTolerance_, level);
  if (cancelled()) return;
  std::uint64_t const calibrants = details_lcmscalibration::numberOfCalibrants(tables);
  // The count is compared with the library's fixed minimum here, while the criteria given to the
  // search carry the minimum derived from the models.
  if (!calibrantSpectra.empty() && position < refMZ_.size() &&
      calibrants >= lcmscalibration_internal::minimalNumberOfCalibrants) {
    // front and back are read only because the condition above has ruled out an empty list.
    range = {static_cast<std::int32_t>(calibrantSpectra.front()), static_cast<std::int32_t>(calibrantSpectra.back())};
    return;
  }
  LoggerStream(logger_, Level::INFO) << "no calibration possible because only " << calibrants << " instead of at least "
                                     << lcmscalibration_internal::minimalNumberOfCalibrants
                                     << " calibrants have been found";
  QARN_THROW(qarn::mavo::ProcessingEvent("NotEnoughCalibrants", ""));
}

}  // namespace qarn::algorithm
