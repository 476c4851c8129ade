#pragma once

#include <calibration-core/transformation/i_calibration_transformator.hpp>
#include <tims-calibration/i_transformator.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qarn::io::tims {

/// Where the m/z and mobility calibration of an opened store's frames comes from: a calibration
/// state of the acquisition's calibration database, or the calibration the instrument stored in
/// the store itself. Polarities are given as "negative" (true for negative frames).
class ICalibrationProvider {
 public:
  virtual ~ICalibrationProvider();

  /// A calibration information value of the source in use, as text or as bytes; nothing when the
  /// key has no value.
  virtual std::optional<std::string> getCalibrationInfoString(bool negative, const std::string& key) const = 0;
  virtual std::optional<std::vector<unsigned char>> getCalibrationInfoBlob(bool negative,
                                                                           const std::string& key) const = 0;
  /// The reference m/z transformation of a polarity, shared and read-only.
  virtual qarn::calibration::ICalibrationTransformatorConstPtr getReferenceMzTrafo(bool negative) const = 0;
  /// The frame's mobility transformation of the source in use; nothing when the store's own
  /// calibration has no row for the frame.
  virtual std::unique_ptr<qarn::calibration::tims::ITransformator> getMobTrafo(std::int64_t frameId) const = 0;
  /// The frame's m/z transformation of the source in use. `withTemperatureInfo` asks for it with
  /// the frame's temperature-compensation information, as a new calibration starts from it.
  virtual std::unique_ptr<qarn::calibration::ICalibrationTransformator> getUnapproximatedMzTrafo(
      std::int64_t frameId, bool withTemperatureInfo) const = 0;
  /// The frame's m/z transformation of the store's own calibration, compensated to the frame's
  /// temperatures, whatever the source in use; the flag is not used.
  virtual std::unique_ptr<qarn::calibration::ICalibrationTransformator> getRawMzTrafo(std::int64_t frameId,
                                                                                      bool withTemperatureInfo) const = 0;
  /// The key of the calibration state in use; nothing for the store's own calibration.
  virtual std::optional<std::string> getCalibrationStateId() const = 0;
  virtual bool usingStateFromCalibrationFile() const = 0;
};

}  // namespace qarn::io::tims
