#pragma once

#include <calibration-reader/calibration_state_selector.hpp>
#include <calibration-writer/essential_calibration_information.hpp>

#include <calibration-core/transformation/i_calibration_transformator.hpp>
#include <sqlite/cppsqlite3.hpp>
#include <tims-calibration/i_transformator.hpp>

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::io::calibration {

class CalibrationReaderSqliteImpl;

/// Opening a calibration reader found a usable calibration database without the state that the
/// selector asks for (the selector did not resolve, or the key it gave has no state). Every other
/// opening failure (no file, no calibration database, an unsupported schema, SQLite errors) is
/// another error, so that callers can tell "nothing matches" from "cannot be read".
class CalibrationStateNotFoundError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

/// The m/z model code of a coefficient row unchanged when it is one of 1 (time of flight), 2 (time
/// of flight with HPC correction), 3 (ion trap), 4 (FTMS04) and 5 (FTMS1356); any other throws
/// std::invalid_argument "Unknown m / z calibration model <code>".
int supportedCalibrationModelsFromInt(int code);

/// Reads one calibration state of the calibration database "calibration.sqlite" of an acquisition
/// directory: per-frame m/z transformations (the state's own, or the reference of the frame's
/// polarity compensated to the frame's temperatures), per-frame mobility transformations, the
/// state's key, its information values and its lock-mass diagnostics. The file is opened read-only
/// and never written; the reader sees the states committed when it opened.
///
/// Errors the reader raises itself carry the calibration file path (boost::errinfo_file_name);
/// stored data that cannot be interpreted (unknown model codes, SQLite errors of the information
/// and diagnostics queries) is CorruptDataError; other SQLite errors pass as CppSQLite3Exception.
/// After a failed request the reader stays usable.
///
/// One thread at a time, except getReferenceMzTrafo and getMzTrafo on a state without frame
/// transformations, which may run from several threads at once: each polarity's reference is
/// loaded once (a failed load is tried again by the next call) and then only read.
class CalibrationReaderSqlite {
public:
  /// The reader, or nothing when it cannot be opened for any reason (the caller then uses the
  /// acquisition's own calibration); what failed was logged by the constructor.
  static std::unique_ptr<CalibrationReaderSqlite> getCalibrationReaderSqlite(boost::filesystem::path const& directory,
                                                                            CalibrationStateSelector const& selector);

  /// Opens the calibration file of `directory` read-only and resolves `selector` against it.
  /// Errors, each with its own text: "Specified analysis directory does not exist", "Specified
  /// path is not a directory" (logged at ERROR); "<file> doesn't exist" (INFO); "Schema type
  /// '<type>' not supported" (ERROR); "No matching calibration state found, reason <message of
  /// getUUID>" (INFO) and "Requested calibration state <key> does not exist" (INFO), both
  /// CalibrationStateNotFoundError; "calibration
  /// schema version <major>.<minor> not supported." (a major version above 1); SQLite errors (a
  /// file that is no database, a missing table or identification row).
  CalibrationReaderSqlite(boost::filesystem::path const& directory, CalibrationStateSelector const& selector);
  ~CalibrationReaderSqlite();
  CalibrationReaderSqlite(CalibrationReaderSqlite&&) noexcept;
  CalibrationReaderSqlite& operator=(CalibrationReaderSqlite&&) noexcept;
  CalibrationReaderSqlite(CalibrationReaderSqlite const&) = delete;
  CalibrationReaderSqlite& operator=(CalibrationReaderSqlite const&) = delete;

  /// The connection, shared: it stays open while a caller holds it.
  std::shared_ptr<CppSQLite3DB> getSQLiteDb() const;
  /// Whether the state holds per-frame m/z transformations.
  bool hasFrameMzTrafos() const;
  /// The key of the resolved state.
  std::string getCalibrationStateId() const;

  /// The m/z transformation of a frame with its two temperatures and polarity (true: negative).
  /// A state with frame transformations gives the frame's own; with `attachTemperatures` a
  /// time-of-flight one carries the temperatures {t1, t2} as its temperature-compensation
  /// information (mode 3, no correction factors). A state without gives the polarity's reference
  /// compensated to {t1, t2}; with both correction factors 0 the reference itself, carrying {t1, t2}.
  /// Errors: "No m/z trafo for id [<frame>] available", "Missing digitizer constants, unable to load
  /// tof m/z transformators" (also "... tof hpc ..."), "no reference calibration available for
  /// negative|positive polarity", the reference's loading errors, CorruptDataError "Unknown m / z
  /// calibration model <code>".
  std::unique_ptr<qarn::calibration::ICalibrationTransformator> getMzTrafo(std::int64_t frame, bool negative, double t1,
                                                                           double t2, bool attachTemperatures) const;
  /// The frame's stored m/z transformation, nothing attached; "No frame m/z trafos available" for a
  /// state without frame transformations.
  std::unique_ptr<qarn::calibration::ICalibrationTransformator> getMzTrafo(std::int64_t frame) const;
  /// The polarity's reference transformation (time of flight with its temperature-compensation
  /// information, or ion trap), loaded on first use. Errors: "no reference calibration available for
  /// negative|positive polarity", "No m/z trafo for id [<id>] available", "Missing digitizer
  /// constants, unable to load tof m/z transformators", "FTMS04 as reference trafo is not
  /// supported.", "FTMS1356 as reference trafo is not supported.", CorruptDataError for an unknown
  /// model code.
  qarn::calibration::ICalibrationTransformatorConstPtr getReferenceMzTrafo(bool negative) const;
  /// The frame's mobility transformation. Errors: "Missing TimsCalibrator mapping for Frame
  /// [<frame>]" (logged at ERROR), "No mobility trafo for id [<id>] available", CorruptDataError
  /// "Unknown TIMS calibration model <code>", the row reader's errors.
  std::unique_ptr<qarn::calibration::tims::ITransformator> getMobTrafo(std::int64_t frame) const;

  /// The information value of a key and polarity as text (empty text for an empty value); nothing
  /// when the key has no row or its value is NULL.
  std::optional<std::string> getCalibrationInfoString(bool negative, std::string const& keyName) const;
  /// The same as bytes (a zero-length blob gives an empty vector).
  std::optional<std::vector<unsigned char>> getCalibrationInfoBlob(bool negative, std::string const& keyName) const;
  /// The state's lock-mass diagnostics in the order the database returns them; a list blob whose
  /// length is no multiple of 8 throws "Blob length not a multiple of double-type size.".
  std::vector<LockMassCalibrationDiagnostic> getLockMassCalibrationDiagnostics() const;

private:
  std::unique_ptr<CalibrationReaderSqliteImpl> impl_;
};

}  // namespace qarn::io::calibration
