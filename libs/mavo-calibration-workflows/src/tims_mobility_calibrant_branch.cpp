/*
 * Gathers a table of mobility calibrant peaks while frames are being read, then selects a run of
 * its rows and calibrates mobility on the merged raw frames behind them. Frames come in through
 * submit first; calibrate then takes row indices from findBestRange, turns them into a
 * retention-time window with mergeWindow and reads that window again from disk. The table links
 * the two phases: its retention-time column is what maps row indices back to frames, so rows have
 * to be in reading order. Settings and logger are held by reference and must outlive the object.
 */
#include "tims_mobility_calibrant_branch.hpp"

#include <lcms-calibration/detail/calibrant_windows.hpp>
#include <lcms-calibration/lcms_calibration_configuration.hpp>
#include <lcms-calibration/mass_tolerance_unit.hpp>
#include <sequential-frame-reader/sequential_frame_reader_tdf.hpp>

#include <calibration-core/interfaces/clone.hpp>
#include <mavo/nodes/processing_event.hpp>
#include <parameters/parameter_set.hpp>
#include <process-frames/index_ranges_from_mz.hpp>
#include <process-frames/raw_peak.hpp>
#include <process-frames/simple_filter_frame.hpp>
#include <process-frames/triple_based_accumulator.hpp>
#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <boost/pointer_cast.hpp>

#include <limits>
#include <stdexcept>

namespace qarn::io::mavo {

namespace {

using qarn::algorithm::ClosedInterval;
using qarn::algorithm::LCMSMap;
using qarn::logging::Level;
using qarn::logging::LoggerStream;

constexpr std::int32_t kMs1 = 0;

tims::RtWindowRow windowRow(ClosedInterval<double> const& range) {
  tims::RtWindowRow row;
  row.get<qarn::algorithm::tags::RT>() = range;
  return row;
}

}  // namespace

TimsMobilityCalibrantBranch::TimsMobilityCalibrantBranch(ReadTimsCalibrantsSettings const& settings,
                                                         qarn::mavo::IAlgorithmCallback* callback,
                                                         qarn::logging::Logger& logger)
    : settings_(settings), callback_(callback), logger_(logger) {
  // The definitions are loaded into the set before values are assigned by name, and the set is
  // handed over once it is complete. The mobility set below follows the same order.
  qarn::mavo::ParameterSet extraction("MobilityCalibrantExtraction");
  decltype(extraction_)::getParameterDefinition(extraction);
  extraction.setParameterValue("rawMassTolerance", settings.rawMassTolerance);
  extraction.setParameterValue("rawMassToleranceUnit", settings.rawMassToleranceUnit);
  // The extraction takes a list of reference lists, so the masses are wrapped as its single inner
  // list; the mobility calibration below takes the same masses as a flat list.
  extraction.setParameterValue("refMZ", std::vector<std::vector<double>>{settings.referenceMobilityMassList});
  extraction.setParameterValue("resolution", settings.resolution);
  extraction_.setParameters(extraction);
  LoggerStream(logger_, Level::INFO) << "Mobility calibration enabled.";

  qarn::mavo::ParameterSet mobility("MobilityCalibration");
  decltype(calibration_)::getParameterDefinition(mobility);
  mobility.setParameterValue("rawMassTolerance", settings.rawMassTolerance);
  mobility.setParameterValue("rawMassToleranceUnit", settings.rawMassToleranceUnit);
  mobility.setParameterValue("refMZ", settings.referenceMobilityMassList);
  mobility.setParameterValue("refCCS", settings.referenceMobilityCCSList);
  mobility.setParameterValue("refCharge", settings.referenceMobilityChargeList);
  mobility.setParameterValue("intensityThreshold", settings.mobilityIntensityThreshold);
  mobility.setParameterValue("minNumConsecutiveFrames", settings.minNumConsecutiveFrames);
  mobility.setParameterValue("relativeOneOverK0Tolerance", settings.relativeOneOverK0Tolerance);
  calibration_.setParameters(mobility);
  // A null callback is replaced by the member silent_, which is declared before calibration_ and
  // therefore outlives it. The stored address ties the calibration to this object.
  calibration_.setCallback(callback != nullptr ? static_cast<qarn::mavo::IAlgorithmCallback const*>(callback)
                                               : &silent_);
}

void TimsMobilityCalibrantBranch::submit(Frame const& frame, qarn::algorithm::TrafoPtr const& transformator, float rt,
                                         std::uint64_t frameId) {
  extraction_.submit(frame, transformator, rt, calibrants_);
  // Must follow the extraction: back() reads the row just appended for this frame. The level check
  // spares the column lookup when tracing is off.
  if (logger_.isEnabled(Level::TRACE)) {
    LoggerStream(logger_, Level::TRACE) << "Found "
                                        << calibrants_.getColumn<qarn::algorithm::tags::Peaklist>().back().size()
                                        << " mobility calibrant peaks in frame #" << frameId << ", rt=" << rt << "s";
  }
}

// Runs on a locally configured selection, so it needs no instance and leaves no state behind. The
// retention-time limits set here are the ones for mobility calibrants, separate from the reader's
// limits that mergeWindow falls back on.
std::pair<std::int32_t, std::int32_t> TimsMobilityCalibrantBranch::findBestRange(
    ReadTimsCalibrantsSettings const& settings, qarn::mavo::IAlgorithmCallback* callback, LCMSMap const& calibrants) {
  qarn::algorithm::LCMSCalibrationConfiguration selection;
  qarn::mavo::ParameterSet p("Calibration");
  qarn::algorithm::LCMSCalibrationConfiguration::getParameterDefinition(p);
  p.setParameterValue("calibrationModels", std::vector<std::string>{"Linear Minimal Peaks"});
  p.setParameterValue("rawMassTolerance", settings.rawMassTolerance);
  p.setParameterValue("rawMassToleranceUnit", settings.rawMassToleranceUnit);
  p.setParameterValue("refMZ", std::vector<std::vector<double>>{settings.referenceMobilityMassList});
  p.setParameterValue("retentionTimeInSecondsStart", settings.rtMinMobilityCalibrantsInSeconds);
  p.setParameterValue("retentionTimeInSecondsEnd", settings.rtMaxMobilityCalibrantsInSeconds);
  p.setParameterValue("intensityThreshold", settings.mobilityIntensityThreshold);
  selection.setParameters(p);
  selection.setAlgorithmCallbackInfo(callback);
  // Filled in by the selection. If it stays at (0, 0) it denotes row 0 alone, which mergeWindow
  // rejects when the table is empty.
  std::pair<std::int32_t, std::int32_t> range(0, 0);
  selection.determineCalibrantSpectra(calibrants, range);
  return range;
}

// Example: with rows at 1, 2, 3 and 4 s, first = 1 and last = 2 give 1.5 to 3.5 s, which takes in
// the frames at 2 and 3 s and leaves out both neighbours. With first = 0 the lower bound is
// rtMinInSeconds instead.
ClosedInterval<double> TimsMobilityCalibrantBranch::mergeWindow(ReadTimsCalibrantsSettings const& settings,
                                                                LCMSMap const& calibrants, std::int32_t first,
                                                                std::int32_t last) {
  auto const& rt = calibrants.getColumn<qarn::algorithm::tags::RT>();
  auto const n = static_cast<std::int64_t>(rt.size());
  // These three tests together put both indices inside the table, so the accesses below need no
  // further checks. An empty table has n = 0 and fails for every range.
  if (first < 0 || last < first || last >= n) {
    QARN_THROW(std::invalid_argument("calibrant range [" + std::to_string(first) + "," + std::to_string(last) +
                                     "] outside the " + std::to_string(n) + " frames read"));
  }
  auto const at = [&](std::int64_t i) { return static_cast<double>(rt[static_cast<std::size_t>(i)]); };
  double const lower = first > 0 ? 0.5 * (at(first - 1) + at(first)) : settings.rtMinInSeconds;
  double const upper = last + 1 < n ? 0.5 * (at(last) + at(last + 1)) : settings.rtMaxInSeconds;
  return ClosedInterval<double>(lower, upper);
}

TimsMobilityCalibrantBranch::Frame TimsMobilityCalibrantBranch::readMergedDataFrame(
    ReadTimsCalibrantsSettings const& settings, std::string const& directory, ClosedInterval<double> const& rtRange) {
  using qarn::algorithm::MassToleranceUnit;
  using Ranges = qarn::algorithm::utils::MZRangesFromReferenceLists;
  Frame merged;
  tims::SequentialFrameReaderTDF reader(directory, std::nullopt, kMs1, windowRow(rtRange));

  MassToleranceUnit::Type const unit = MassToleranceUnit::fromString(settings.rawMassToleranceUnit);
  // Points must be refused here, because the choice below treats every unit other than ppm as
  // absolute.
  if (unit == MassToleranceUnit::points) QARN_THROW(std::runtime_error("points not supported for mzRangeUnit"));
  std::vector<std::pair<double, double>> mzWindows;
  // The width passed on is twice the configured tolerance: a setting of 10 goes in as 20.
  Ranges::mz_ranges_from_reference_lists(unit == MassToleranceUnit::ppm ? Ranges::ppm : Ranges::absolute,
                                         2.0 * settings.rawMassTolerance, {settings.referenceMobilityMassList},
                                         mzWindows);

  qarn::algorithm::TripleBasedAccumulator<qarn::algorithm::RawPeak<int, int>> accumulator;
  // These buffers are declared outside the loop and reused for each frame.
  Frame frame;
  std::vector<std::pair<int, int>> indexWindows;
  std::vector<Frame> filtered;
  while (!reader.eof()) {
    reader.getFrame(frame);
    auto const transformator = reader.getTransformator(true);
    // A frame without a transformation aborts the whole merge rather than being skipped, since its
    // m/z windows could not be expressed as indices.
    if (!transformator) {
      QARN_THROW(std::runtime_error("Frame #" + std::to_string(reader.getFrameId()) + " has no m/z transformation."));
    }
    // The clone's ownership passes through release() into the shared pointer, which deletes it at
    // the end of the iteration.
    boost::shared_ptr<qarn::calibration::ICalibrationTransformator const> const copy(
        qarn::calibration::clone<qarn::calibration::ICalibrationTransformator>(*transformator).release());
    // The m/z windows are fixed, but their index ranges are computed anew for each frame from that
    // frame's own transformation.
    helper::indexRangesFromMZ<int>(mzWindows, copy, indexWindows);
    qarn::algorithm::SimpleFilterFrame<Frame>::simpleFilterFrameByRanges(frame, filtered, indexWindows);
    for (Frame const& part : filtered) accumulator.addFrame(part);
    // Advancing comes last, as the frame, its transformation and its id above all belong to the
    // reader's current position; without it the loop would not reach the end.
    reader.next();
  }
  // Merging has to precede the peaks() call that builds the resulting frame.
  accumulator.merge(qarn::algorithm::tbmc_detail::sequential_execution_policy{});
  qarn::algorithm::getAsAFrame(qarn::algorithm::tbmc_detail::sequential_execution_policy{}, merged,
                               accumulator.peaks(), 0, true);
  return merged;
}

void TimsMobilityCalibrantBranch::calibrate(std::string const& directory, std::string const& filePath,
                                            std::vector<ScanMetaData>& metaData,
                                            std::optional<qarn::algorithm::CalibrationCharacteristicsMobility>& outcome) {
  LoggerStream(logger_, Level::TRACE)
      << "Determining best mobility calibrant range..., mobilityCalibrantMap.size() = " << calibrants_.size();
  // The indices refer to calibrants_, so the same table is passed on with them.
  auto const [first, last] = findBestRange(settings_, callback_, calibrants_);
  calibrateRange(directory, filePath, calibrants_, first, last, metaData, outcome);
}

void TimsMobilityCalibrantBranch::calibrateRange(
    std::string const& directory, std::string const& filePath, LCMSMap const& rows, std::int32_t first,
    std::int32_t last, std::vector<ScanMetaData>& metaData, std::optional<qarn::algorithm::CalibrationCharacteristicsMobility>& outcome) {
  // An invalid range or a failed read throws before outcome is assigned, so the caller's previous
  // value is then kept.
  ClosedInterval<double> const window = mergeWindow(settings_, rows, first, last);
  LoggerStream(logger_, Level::DEBUG) << "Converted index range [" << first << "," << last << "] to rt range ["
                                      << window.lower << "," << window.upper << "] s.";
  LoggerStream(logger_, Level::TRACE) << "Merging data frames...";
  Frame const merged = readMergedDataFrame(settings_, directory, window);
  LoggerStream(logger_, Level::TRACE) << "Doing mobility calibration...";
  // A fresh result is created first because the calibration writes into *outcome. Rows 3 to 5, for
  // example, are then passed as (3, 6), and metaData serves as both input and output.
  outcome = qarn::algorithm::CalibrationCharacteristicsMobility();
  // The mobility calibration reads its range as [lower, one past the last frame).
  calibration_.process(merged, ClosedInterval<int>(first, last + 1), metaData, metaData, *outcome);
  LoggerStream(logger_, Level::INFO) << "Mobility recalibration result for '" << filePath << "': \n"
                                     << outcome->toString();
}

}  // namespace qarn::io::mavo
