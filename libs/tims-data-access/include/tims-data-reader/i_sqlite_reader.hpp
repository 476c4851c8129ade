#pragma once

#include <calibration-core/transformation/i_calibration_transformator.hpp>

#include <sqlite/cppsqlite3.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qarn::io::tims {

/// What readers of SQLite-based acquisition stores share: the database handle, calibration access
/// and the global metadata.
class ISqliteReader {
 public:
  virtual ~ISqliteReader();

  virtual std::shared_ptr<CppSQLite3DB> getSQLiteDb() const = 0;
  virtual std::optional<std::string> getCalibrationInfoString(bool negative, const std::string& key) const = 0;
  virtual std::optional<std::vector<unsigned char>> getCalibrationInfoBlob(bool negative,
                                                                           const std::string& key) const = 0;
  /// The m/z transformation in use for the frame.
  virtual qarn::calibration::ICalibrationTransformatorConstPtr getMzTrafo(std::int64_t frameId,
                                                                           bool withTemperatureInfo) const = 0;
  /// The frame's m/z transformation of the store's own calibration.
  virtual qarn::calibration::ICalibrationTransformatorConstPtr getRawMzTrafo(std::int64_t frameId,
                                                                              bool withTemperatureInfo) const = 0;
  virtual qarn::calibration::ICalibrationTransformatorConstPtr getReferenceMzTrafo(bool negative) const = 0;
  virtual bool usingStateFromCalibrationFile() const = 0;
  virtual std::optional<std::string> getCalibrationStateId() const = 0;

  /// The GlobalMetadata value of `key` (bound into the query) as text; nothing for no row or a
  /// NULL value. An SQLite failure throws CorruptDataError "SQLite error retrieving global
  /// metadatum <key>: <message>".
  std::optional<std::string> getGlobalMetadatum(const std::string& key) const;
  /// As getGlobalMetadatum; nothing throws CorruptDataError "Global metadatum
  /// <key> not set but required.".
  std::string getGlobalMetadatumRequiredString(const std::string& key) const;
};

/// The required global metadatum converted to T (std::int32_t or std::uint32_t): the whole text
/// must be an optional sign and decimal digits within T's range; a minus sign is refused for the
/// unsigned type (it would wrap to a huge count). Otherwise CorruptDataError "Global metadatum
/// <key> not interpretable as desired type.".
template <class T>
T getGlobalMetadatumRequired(const ISqliteReader& reader, const std::string& key);

/// Converts an m/z computed with the store's own calibration of the frame into the calibration
/// in use for it: current.DIndexToMass(raw.MassToDIndex(mz)).
double recalibrateMz(const ISqliteReader& reader, std::int64_t frameId, double mz);
/// The same for every value of `mz`, in place.
void recalibrateMz(const ISqliteReader& reader, std::int64_t frameId, std::vector<double>& mz);
/// The same with the frame's two transformations already at hand (getRawMzTrafo and getMzTrafo
/// of the frame, without temperature information); CorruptDataError "No m/z calibration for
/// frame <id>." when either is missing.
double recalibrateMz(const qarn::calibration::ICalibrationTransformatorConstPtr& raw,
                     const qarn::calibration::ICalibrationTransformatorConstPtr& current, std::int64_t frameId, double mz);

}  // namespace qarn::io::tims
