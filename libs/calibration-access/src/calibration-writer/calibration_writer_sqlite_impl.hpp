#pragma once

#include <calibration-table-writer/calibration_table_writer.hpp>
#include <calibration-table-writer/tims_calibrations.hpp>
#include <calibration-table-writer/trafo_data.hpp>
#include <calibration-writer/essential_calibration_information.hpp>

#include <calibration-core/transformation/i_calibration_transformator.hpp>
#include <qarn/logging/logger.hpp>
#include <sqlite/cppsqlite3.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qarn::io::calibration {

/// The database work of CalibrationWriterSqlite on one connection: opening (and, for a database
/// without tables, creating) the file, the new state's row, the rows of every write, and the
/// transactions. Mobility calibrations arrive in their blob form.
///
/// Every write happens inside the writer's immediate transaction: a write while no transaction is
/// open (a renewed BEGIN failed, or SQLite ended the transaction itself after an I/O error) fails
/// with "Not inside transaction". A rollback returns every mark (frame marks, digitizer constants,
/// essential-information marks, lock-mass count, mobility Ids) to its value at the last commit and
/// forgets the mobility calibrations written since; the next BEGIN writes the state row anew inside
/// the new transaction when it was never committed.
class CalibrationWriterSqliteImpl {
public:
  /// Opens `file` (which must exist; the public class creates a missing one empty), gives a database
  /// without tables the pragmas and schema of a new calibration file, checks the schema of any other
  /// ("Invalid sqlite format in <file>"), compiles the statements, begins the transaction and writes
  /// the state row.
  CalibrationWriterSqliteImpl(std::string file, std::string source, std::optional<int> busyTimeoutMs,
                              std::function<bool()> stopRequested = {});
  ~CalibrationWriterSqliteImpl();
  CalibrationWriterSqliteImpl(CalibrationWriterSqliteImpl const&) = delete;
  CalibrationWriterSqliteImpl& operator=(CalibrationWriterSqliteImpl const&) = delete;

  void setEssentialCalibrationInformation(bool negative, EssentialCalibrationInformation const& info);
  void addCalibrationInformation(bool negative, std::string const& key, std::string const& value);
  void addCalibrationInformation(bool negative, std::string const& key, std::vector<std::string> const& values);
  void addCalibrationInformation(bool negative, std::string const& key, std::vector<double> const& values);
  void addLockMassDiagnostics(LockMassCalibrationDiagnostic const& diagnostic);

  /// The frame's own m/z calibration (after filling the gap behind the last own frame when asked);
  /// returns the frame.
  std::int64_t addFrameMzTransformator(std::int64_t frame, qarn::calibration::ICalibrationTransformator const& transformator,
                                       bool fillGaps);
  /// The frame's mobility calibration; returns its TimsCalibration Id.
  std::int64_t addMobilityTransformator(std::int64_t frame, std::vector<unsigned char> const& blob, bool fillGaps);
  /// One mobility calibration for frames 1 to `numberOfFrames`; returns its Id.
  std::int64_t addMobilityTransformatorForAllFrames(std::vector<unsigned char> const& blob, std::int64_t numberOfFrames);
  /// Returns the reference Id: -2 for negative, -1 for positive polarity.
  std::int64_t addReferenceMzTransformator(bool negative, qarn::calibration::ICalibrationTransformator const& transformator);
  void checkAndAddDigitizerConstants(DigitizerConstants const& constants);
  void cloneFrameMzTransformator(std::int64_t source, std::int64_t first, std::int64_t last);
  void cloneMobilityTransformator(std::int64_t source, std::int64_t first, std::int64_t last);

  void beginTransaction();
  void commitTransaction();
  /// `final`: the writer is going away; nothing is prepared for a next transaction.
  void rollbackTransaction(bool final);
  bool insideTransaction() const { return insideTransaction_; }

  /// True when the file holds a calibration state other than this writer's (also when that cannot
  /// be read).
  bool holdsOtherStates() noexcept;

  std::string const& getCalibrationStateId() const { return key_; }
  std::int64_t stateId() const { return stateId_; }
  std::string const& file() const { return file_; }
  /// The connection, for tests that reach behind the writer.
  CppSQLite3DB& connection() { return *db_; }

private:
  enum Statement : std::size_t {
    Information,
    MobilityMapping,
    MobilityMappingCopy,
    State,
    LockMass,
    Digitizer,
    MzMapping,
    MzMappingCopy,
    StatementCount
  };

  /// What a rollback returns to its value at the last commit.
  struct Marks {
    bool hasFrameCalibrators = false;
    std::int64_t lastOwnMzFrame = -1;
    std::int64_t lastFilledMzFrame = -1;
    std::int64_t lastMobilityFrame = -1;
    bool digitizerWritten = false;
    DigitizerConstants digitizer;
    bool essentialWrittenNegative = false;
    bool essentialWrittenPositive = false;
    std::int64_t lockMassCount = 0;
    /// Ids handed out by the mobility-calibration cache.
    std::int64_t mobilityIds = 0;
  };

  void trace(char const* message);
  bool databaseIsEmpty();
  void createSchemaUnlessPresent();
  bool checkSchema();
  void compileStatements();
  void beginImmediate();
  /// Fails when the file's path no longer names the file this connection opened.
  void verifyFileIdentity();
  void restoreAfterRollback();
  void rollbackQuietly() noexcept;
  void requireTransaction();
  void writeStateRow();
  void writeInformation(bool negative, char const* key, std::string const& value);
  void writeInformation(bool negative, char const* key, std::vector<unsigned char> const& blob);
  std::int64_t mobilityIdFor(std::vector<unsigned char> const& blob);
  void insertMapping(Statement statement, std::int64_t frame, std::int64_t id);
  void copyMapping(Statement statement, std::int64_t source, std::int64_t first, std::int64_t last, char const* failure);
  void updateState(char const* sql, std::int64_t const* value);

  qarn::logging::Logger logger_;
  std::shared_ptr<CppSQLite3DB> db_;
  std::string file_;
  /// Ends a wait for another connection's lock (see CalibrationWriterOptions).
  std::function<bool()> stopRequested_;
  std::optional<std::pair<unsigned long long, unsigned long long>> fileIdentity_;
  bool insideTransaction_ = false;
  std::array<CppSQLite3Statement, StatementCount> statements_;
  std::unique_ptr<CalibrationTableWriter> referenceTable_;
  std::unique_ptr<CalibrationTableWriter> frameTable_;
  std::unique_ptr<CalibrationTableWriter> mobilityTable_;
  Marks current_;
  Marks committed_;
  bool stateCommitted_ = false;
  /// Set by a non-final rollback: the next BEGIN recounts the table columns and rewrites the state
  /// row when it was never committed.
  bool restorePending_ = false;
  TimsCalibrations mobilityCache_;
  std::string key_;
  std::int64_t stateId_ = 0;
  std::string source_;
};

}  // namespace qarn::io::calibration
