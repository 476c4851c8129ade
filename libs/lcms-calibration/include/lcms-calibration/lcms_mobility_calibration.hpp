#pragma once

#include <lcms-calibration/calibration_characteristics_mobility.hpp>
#include <lcms-calibration/detail/lcms_mobility_calibration_process.hpp>

#include <datastructures/closed_interval.hpp>
#include <mavo/nodes/i_algorithm_callback.hpp>
#include <mavo/nodes/processing_event.hpp>
#include <parameters/i_parameterset.hpp>
#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>
#include <tims-calibration/transformators.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm {

namespace mobilitycalibration_internal {
/// Unit of the m/z window half width when none is configured.
extern std::string const defaultRawMassToleranceUnit;
}  // namespace mobilitycalibration_internal

/// The configured values of the mobility calibration node.
struct LcmsMobilityCalibrationSettings {
  double rawMassTolerance = 5.0;
  std::string rawMassToleranceUnit = "ppm";
  std::vector<double> refMZ;
  std::vector<double> refCCS;
  double relativeOneOverK0Tolerance = 0.1;
  std::vector<int> refCharge;
  double intensityThreshold = 0.0;
  std::uint64_t minNumConsecutiveFrames = 2;
  double temperature = 305.0;
  double molWeightOfGas = 28.0134;
};

namespace detail {
/// Declares the node's parameters (keys, descriptions, defaults, required flags, constraints).
void declareMobilityCalibrationParameters(mavo::IParameterSet& definition);
/// Reads them; a negative frame count throws std::invalid_argument.
LcmsMobilityCalibrationSettings readMobilityCalibrationSettings(mavo::IParameterSet const& parameters);
/// The process step's parameters from the settings (the unit text is parsed here).
LcmsMobilityCalibrationProcessParameters makeProcessParameters(LcmsMobilityCalibrationSettings const& settings);
logging::Logger& mobilityNodeLog();
}  // namespace detail

/// The mobility calibration node body: recalibrates the mobility transformation of the frames of
/// an acquisition from the calibrant mobilograms of one merged frame of the calibrant region.
///
/// MetaData is the per-frame record: `rt` (retention time, s), `mzTrafo` (shared m/z
/// transformation) and `mobTrafo` (shared mobility transformation, assignable from a
/// std::shared_ptr<tims::ITransformator>).
template <class Frame, class MetaData>
class LcmsMobilityCalibration {
public:
  using Events = CalibrationCharacteristicsEnums::ProcessingEventsMobility;

  static void getParameterDefinition(mavo::IParameterSet& definition) {
    detail::declareMobilityCalibrationParameters(definition);
  }

  void setParameters(mavo::IParameterSet const& parameters) {
    settings_ = detail::readMobilityCalibrationSettings(parameters);
  }

  /// The receiver of the events of a failed calibration; not owned.
  void setCallback(mavo::IAlgorithmCallback const* callback) { callback_ = callback; }

  LcmsMobilityCalibrationSettings const& settings() const { return settings_; }

  /// Calibrates on `frame`, the merge of the frames [lower, upper) of `metaIn`. On success every
  /// entry of `metaOut` (a copy of `metaIn`; it may be the same vector) shares the new mobility
  /// transformation; `characteristics` (a fresh record) tells what happened. The transformation of
  /// the calibrant frame in the middle of the range (at most the range's last frame) is the one
  /// recalibrated.
  void process(Frame const& frame, ClosedInterval<int> const& calibrantRange, std::vector<MetaData> const& metaIn,
               std::vector<MetaData>& metaOut, CalibrationCharacteristicsMobility& characteristics) const {
    using logging::Level;
    using logging::LoggerStream;
    auto& log = detail::mobilityNodeLog();
    if (metaIn.empty()) return;
    int const lower = calibrantRange.lower;
    int const upper = calibrantRange.upper;
    LoggerStream(log, Level::DEBUG) << "Mobility calibrant index region: [" << lower << "," << upper << "]";

    for (std::size_t i = 0; i < metaIn.size(); ++i)
      if (!metaIn[i].mobTrafo) QARN_THROW(std::invalid_argument("frame without mobility transformator"));
    for (std::size_t i = 1; i < metaIn.size(); ++i) {
      if (*metaIn[i].mobTrafo != *metaIn[0].mobTrafo) {
        LoggerStream(log, Level::WARN)
            << "There are different transformators for the input frames. Will not do the mobility calibration.";
        characteristics.successfulCalibration = false;
        characteristics.events.push_back(Events::MultipleMobilityTrafosUnsupported);
        return;
      }
    }

    if (upper == lower) {
      LoggerStream(log, Level::ERROR) << "Empty calibrant range!";
      QARN_THROW(std::invalid_argument("Empty calibrant range!"));
    }
    if (lower < 0 || upper < lower) {
      LoggerStream(log, Level::ERROR) << "Invalid calibrant range!";
      QARN_THROW(std::invalid_argument("Invalid calibrant range!"));
    }
    auto const first = static_cast<std::size_t>(lower);
    auto const n = static_cast<std::size_t>(upper) - first;
    if (settings_.minNumConsecutiveFrames > n) {
      LoggerStream(log, Level::WARN) << "Calibrant range smaller than minimalConsecutiveFrames parameter.";
      characteristics.successfulCalibration = false;
      characteristics.events.push_back(Events::CalibrantRegionTooSmall);
      return;
    }
    // The frame in the middle of the range, never past its last frame.
    std::size_t const last = first + n - 1;
    std::size_t const mid =
        std::min(first + static_cast<std::size_t>(std::floor(static_cast<double>(n) * 0.5 + 0.5)), last);
    if (last >= metaIn.size()) {
      std::string const text = "FrameMetaData input object too small: " + std::to_string(metaIn.size()) + " frames.";
      LoggerStream(log, Level::ERROR) << text;
      QARN_THROW(std::invalid_argument(text));
    }

    characteristics.rtBegin = static_cast<double>(metaIn[first].rt);
    characteristics.rtEnd = static_cast<double>(metaIn[last].rt);
    LoggerStream(log, Level::DEBUG) << "Mobility calibrant RT region: [" << characteristics.rtBegin << ","
                                    << characteristics.rtEnd << "] s, using trafos @ " << metaIn[mid].rt
                                    << " s (idx = " << mid << ")";
    if (callback_ == nullptr) QARN_THROW(std::runtime_error("non-null IAlgorithmCallback required"));

    detail::LcmsMobilityCalibrationProcess const step(detail::makeProcessParameters(settings_), callback_);
    LoggerStream(log, Level::TRACE) << "Starting MobilityCalibration::process(...)";
    std::shared_ptr<calibration::tims::ITransformator> newTrafo;
    step.process(frame, metaIn[mid].mzTrafo, *metaIn[mid].mobTrafo, characteristics, newTrafo);

    if (&metaOut != &metaIn) metaOut = metaIn;
    if (characteristics.successfulCalibration) {
      LoggerStream(log, Level::TRACE) << "Replacing mobility trafos in MetaData objects...";
      for (auto& meta : metaOut) meta.mobTrafo = newTrafo;
      LoggerStream(log, Level::DEBUG) << "MobilityCalibration successful.";
      return;
    }
    LoggerStream(log, Level::DEBUG) << "MobilityCalibration failed";
    // Every recorded event reaches the callback once: those the step reported already are skipped.
    std::vector<Events::events> alreadyReported = step.reportedEvents();
    for (auto const event : characteristics.events) {
      auto const seen = std::find(alreadyReported.begin(), alreadyReported.end(), event);
      if (seen != alreadyReported.end()) {
        alreadyReported.erase(seen);
        continue;
      }
      callback_->reportEvent(mavo::ProcessingEvent(Events::toString(event), ""));
    }
  }

private:
  LcmsMobilityCalibrationSettings settings_;
  mavo::IAlgorithmCallback const* callback_ = nullptr;
};

}  // namespace qarn::algorithm
