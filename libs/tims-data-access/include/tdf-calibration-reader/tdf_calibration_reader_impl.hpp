#pragma once

#include <calibration-table-reader/calibration_table_reader.hpp>

#include <calibration-core/transformation/i_calibration_transformator.hpp>
#include <qarn/logging/logger.hpp>
#include <sqlite/cppsqlite3.hpp>
#include <tims-calibration/i_transformator.hpp>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qarn::io::tims_calibration {

/// One CalibrationInfo value fetched by key and polarity: the statement and the cursor on the
/// value row. The cursor stays valid while the object lives.
struct CalibrationInfoRow {
  CppSQLite3Statement statement;
  // Declared after the statement it steps, so it goes first.
  CppSQLite3Query query;
};

/// The calibration the instrument stored in a frame store (or spectra store) itself: per-frame
/// m/z transformations from "MzCalibration" with their temperature compensation, per-frame
/// mobility transformations from "TimsCalibration", the reference m/z transformation of a
/// polarity and the "CalibrationInfo" values.
///
/// Nothing is cached and no lock is taken: every call runs its own statements on the shared
/// connection, so calls may come from several threads as far as the connection allows them
/// (SQLite's serialized mode). When the database path is given, errors raised here carry it as
/// FilePathInfo.
class TdfCalibrationReaderImpl {
 public:
  /// Reads the columns of "MzCalibration" (and of "TimsCalibration" when `isTdf`); a table with
  /// too few columns (a missing one has none) throws "Too few columns in table <table>".
  TdfCalibrationReaderImpl(std::shared_ptr<CppSQLite3DB> db, bool isTdf, std::string databasePath = {});
  TdfCalibrationReaderImpl(const TdfCalibrationReaderImpl&) = delete;
  TdfCalibrationReaderImpl& operator=(const TdfCalibrationReaderImpl&) = delete;

  const std::shared_ptr<CppSQLite3DB>& getSQLiteDb() const { return db_; }

  /// The frame's m/z transformation: the time-of-flight model of its MzCalibration row (model 1,
  /// or model 2 with the HPC correction) on the row's digitizer delay and time base, carrying the
  /// row's reference temperatures and coefficients (mode 3) as temperature-compensation
  /// information.
  /// - `compensateTemperature` false: not compensated, with the measurement mode (acquisition
  ///   mode 2, the frame's polarity, scan mode 0, MS/MS level 0);
  /// - true with dC1 or dC2 not 0: compensated to the frame's T1 and T2;
  /// - true with both 0: the same m/z scale, its constants carrying the frame's T1, T2, mode 3.
  /// Errors: "Frame <id> does not exists or is missing MzCalibration/Polarity" (also logged at
  /// ERROR); "Polarity has wrong format in TDF." for a polarity other than "+" and "-";
  /// CorruptDataError "Foreign-key violation: expected MzCalibration entry with Id = <id>.",
  /// "Unknown m/z calibration model <type>" and the C1 refusal of requireUsableTofC1 (naming the
  /// table, the row and the frame); the row readers' and the framework's errors.
  std::unique_ptr<qarn::calibration::ICalibrationTransformator> getMzTrafo(std::int64_t frameId,
                                                                     bool compensateTemperature) const;

  /// The uncompensated transformation of the first frame (storage order) of the polarity, when
  /// all its frames share one m/z calibration. Errors: "Multiple m/z calibrations available for
  /// specified polarity, no reference calibrator available."; "No m/z calibration available for
  /// specified polarity."; those of getMzTrafo.
  qarn::calibration::ICalibrationTransformatorConstPtr getReferenceMzTrafo(bool negative) const;

  /// The frame's mobility transformation (voltage ramp, model 2), or nothing when its
  /// TimsCalibration row is missing. Errors: "Mobility calibration is not supported." for a
  /// spectra store; "Frame [<id>] does not exist or is missing TimsCalibration" (also logged at
  /// ERROR); CorruptDataError "Unknown TIMS calibration model <type>"; the row reader's errors.
  std::unique_ptr<qarn::calibration::tims::ITransformator> getMobTrafo(std::int64_t frameId) const;

  /// The CalibrationInfo row of the polarity and key (both bound), positioned on its value;
  /// nothing for no row or a NULL value. An SQLite error throws CorruptDataError "SQLite error
  /// retrieving calibration info <key> / <+|->: <SQLite message>".
  std::optional<CalibrationInfoRow> getCalibrationInfoValue(bool negative, const std::string& key) const;
  /// The value as text (every byte of it).
  std::optional<std::string> getCalibrationInfoString(bool negative, const std::string& key) const;
  /// The value's bytes (an empty value gives an empty vector).
  std::optional<std::vector<unsigned char>> getCalibrationInfoBlob(bool negative, const std::string& key) const;

 private:
  template <class F>
  decltype(auto) withPath(F&& f) const;

  mutable logging::Logger logger_;
  // The table readers refer to the connection: it is declared first, so it goes last.
  std::shared_ptr<CppSQLite3DB> db_;
  std::string databasePath_;
  io::calibration::CalibrationTableReader mzTable_;
  std::unique_ptr<io::calibration::CalibrationTableReader> mobilityTable_;
  /// The frame row query of getMzTrafo, compiled on its first use and kept: a reader that walks
  /// the precursors asks for one parent frame's calibration after the other. The mutex keeps
  /// calls from several threads apart, as the connection's own mutex would.
  mutable std::mutex frameRowMutex_;
  mutable std::optional<CppSQLite3Statement> frameRow_;
  /// The frame's mobility calibration query of getMobTrafo, kept in the same way (same mutex).
  mutable std::optional<CppSQLite3Statement> mobilityRow_;
};

/// The first frame (storage order) of the polarity when all frames of the polarity share one m/z
/// calibration; nothing when the polarity has no frame. Several calibrations throw
/// "Multiple m/z calibrations available for specified polarity, no reference calibrator
/// available.".
std::optional<std::int64_t> readRefMzTrafoId(CppSQLite3DB& db, bool negative);

/// The query of a frame's TimsCalibration id, with the frame id as its parameter.
inline constexpr char const* kMobilityRowSql = "SELECT TimsCalibration FROM Frames WHERE Id=?";

/// The frame's TimsCalibration id, read with `mobilityRow` (compiled from kMobilityRowSql). Any
/// failure (no row, NULL, not an integer, SQLite error) is logged at ERROR and throws
/// "Frame [<id>] does not exist or is missing TimsCalibration".
std::int64_t getMobCalibId(std::int64_t frameId, CppSQLite3Statement& mobilityRow, logging::Logger& logger);

/// The mobility transformation of a TimsCalibration row, nothing when the id has no row;
/// CorruptDataError "Unknown TIMS calibration model <type>" for a model other than 2.
std::unique_ptr<qarn::calibration::tims::ITransformator> readMobilityTrafo(std::int64_t mobilityCalibrationId,
                                                                     const io::calibration::CalibrationTableReader& table);

}  // namespace qarn::io::tims_calibration
