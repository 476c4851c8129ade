#pragma once

#include <calibration-reader/calibration_state_selector.hpp>

#include <qarn/logging/logger.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <optional>

namespace qarn::io::mavo {

/// The calibration state that every reader of an acquisition uses once `reader` has opened it.
/// A request for the first or last state becomes a request for the key of the state the reader
/// actually opened, so that later readers open the very same state even when another state is
/// added meanwhile; when the reader opened none, the request stays as it is (with a WARN line).
/// Any other request, and no request, stay unchanged.
///
/// `Reader` is any reader whose getCalibrationStateId() returns an optional key text.
template <class Reader>
std::optional<qarn::io::calibration::CalibrationStateSelector> translateCalibrationStateSelector(
    std::optional<qarn::io::calibration::CalibrationStateSelector> const& selector, Reader const& reader,
    qarn::logging::Logger& logger) {
  using qarn::io::calibration::CalibrationStateMode;
  using qarn::io::calibration::CalibrationStateSelector;
  using qarn::logging::Level;
  using qarn::logging::LoggerStream;
  if (!selector) return std::nullopt;
  CalibrationStateMode const mode = selector->getRequestedCalibrationStateInformation().mode;
  if (mode != CalibrationStateMode::first && mode != CalibrationStateMode::last) return selector;
  auto const key = reader.getCalibrationStateId();
  if (key) {
    LoggerStream(logger, Level::INFO) << "first/last calibration state selected, uuid = " << *key;
    return CalibrationStateSelector::useByUUID(*key);
  }
  LoggerStream(logger, Level::WARN)
      << "first/last calibration state selected, unknown uuid. 'last' state may change when opening the reader again!";
  return selector;
}

}  // namespace qarn::io::mavo
