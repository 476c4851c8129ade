#pragma once

#include <calibration-reader/calibration_reader_sqlite.hpp>
#include <calibration-table-reader/calibration_table_reader.hpp>

#include <qarn/logging/logger.hpp>

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace qarn::io::calibration {

namespace details {

/// The reference temperatures T1, T2 of a reference calibration and their correction factors dC1,
/// dC2, as stored in RefMzCalibration.
struct MzCalibTemperatureInfo {
  double t1 = 0.0;
  double t2 = 0.0;
  double dC1 = 0.0;
  double dC2 = 0.0;
};

}  // namespace details

/// A loaded reference transformation with its stored temperature information.
using RefTrafoTuple = std::pair<qarn::calibration::ICalibrationTransformatorConstPtr, details::MzCalibTemperatureInfo>;

/// The work behind CalibrationReaderSqlite: the read-only connection, the resolved state, the three
/// coefficient-table readers, the prepared frame-mapping statement and the reference caches.
class CalibrationReaderSqliteImpl {
public:
  CalibrationReaderSqliteImpl(boost::filesystem::path const& directory, CalibrationStateSelector const& selector);
  CalibrationReaderSqliteImpl(CalibrationReaderSqliteImpl const&) = delete;
  CalibrationReaderSqliteImpl& operator=(CalibrationReaderSqliteImpl const&) = delete;

  std::shared_ptr<CppSQLite3DB> getSQLiteDb() const { return db_; }
  bool hasFrameMzTrafos() const { return hasFrameMzTrafos_; }
  std::string const& getCalibrationStateId() const { return stateKey_; }

  std::unique_ptr<qarn::calibration::ICalibrationTransformator> getMzTrafo(std::int64_t frame, bool negative, double t1,
                                                                           double t2, bool attachTemperatures) const;
  std::unique_ptr<qarn::calibration::ICalibrationTransformator> getMzTrafo(std::int64_t frame) const;
  qarn::calibration::ICalibrationTransformatorConstPtr getReferenceMzTrafo(bool negative) const;
  std::unique_ptr<qarn::calibration::tims::ITransformator> getMobTrafo(std::int64_t frame) const;
  std::optional<std::string> getCalibrationInfoString(bool negative, std::string const& keyName) const;
  std::optional<std::vector<unsigned char>> getCalibrationInfoBlob(bool negative, std::string const& keyName) const;
  std::vector<LockMassCalibrationDiagnostic> getLockMassCalibrationDiagnostics() const;

private:
  /// The polarity's reference, loaded under its once-flag.
  RefTrafoTuple const& getRefMzTrafo(bool negative) const;
  std::optional<RefTrafoTuple> loadRefMzTrafo(bool negative) const;
  /// The frame's stored transformation and whether it is a time-of-flight model.
  std::pair<std::unique_ptr<qarn::calibration::ICalibrationTransformator>, bool> loadFrameMzTrafo(std::int64_t frame) const;
  /// Runs the information query and hands its cursor, positioned on a non-NULL value, to `take`.
  template <class T, class Take>
  std::optional<T> getCalibrationInfoValue(bool negative, std::string const& keyName, Take take) const;

  /// The error with the calibration file attached, thrown with a stack trace.
  template <class E>
  [[noreturn]] void fail(E const& error) const;

  mutable qarn::logging::Logger logger_;
  std::string file_;
  std::shared_ptr<CppSQLite3DB> db_;
  std::int64_t stateId_ = 0;
  std::string stateKey_;
  int schemaVersionMajor_ = 0;
  int schemaVersionMinor_ = 0;
  bool hasFrameMzTrafos_ = false;
  /// (time base, time delay) of the state's time-of-flight calibrations.
  std::optional<std::pair<double, double>> digitizerConstants_;
  std::unique_ptr<CalibrationTableReader> referenceTable_;
  std::unique_ptr<CalibrationTableReader> frameTable_;
  std::unique_ptr<CalibrationTableReader> mobilityTable_;
  mutable CppSQLite3Statement frameMapping_;
  /// Index 0 positive, 1 negative.
  mutable std::array<std::once_flag, 2> referenceOnce_;
  mutable std::array<std::optional<RefTrafoTuple>, 2> references_;
};

}  // namespace qarn::io::calibration
