#pragma once

#include <calibration-table-writer/trafo_data.hpp>

#include <qarn/logging/logger.hpp>
#include <sqlite/cppsqlite3.hpp>

#include <cstdint>
#include <string>

namespace qarn::io::calibration {

/// Writes TrafoData records into one coefficient table: key columns (CalibrationState when the table
/// has it, Id, ModelType), a fixed list of value columns, then the untyped columns C0, C1 ...
/// A record's values fill the fixed columns and then the C columns in order; the C columns behind
/// its last value get NULL. Columns the record needs beyond the table's are added with
/// "ALTER TABLE <table> ADD COLUMN C<k>" (inside the caller's transaction), so the count of C columns
/// only grows. The insert statement is prepared once and rebuilt only when columns change.
///
/// The table name and the fixed columns are identifiers of the program (checked to be plain
/// identifiers), never text from outside. The connection is not owned and must outlive the writer.
class CalibrationTableWriter {
public:
  /// `fixedColumns`: each name followed by a comma, as "T1,T2,dC1,dC2,", `numFixed` names; empty for
  /// none. Counts the table's C columns at once: a table that does not exist, or that has fewer
  /// columns than its key and fixed columns, throws std::runtime_error naming the table.
  CalibrationTableWriter(CppSQLite3DB& db, std::string table, int numFixed, std::string fixedColumns,
                         bool hasStateColumn);
  ~CalibrationTableWriter();
  CalibrationTableWriter(CalibrationTableWriter const&) = delete;
  CalibrationTableWriter& operator=(CalibrationTableWriter const&) = delete;

  /// Makes sure the table has at least `n` C columns and that the insert statement covers all of them.
  void ensureNumColumns(int n);

  /// Inserts (stateId, id, record) into a table with the CalibrationState column. A record with fewer
  /// values than fixed columns and a NaN value (SQLite would store NULL) throw std::invalid_argument;
  /// database errors pass unchanged. A failed insert leaves the columns it added.
  void insert(std::int64_t stateId, std::int64_t id, TrafoData const& record);
  /// Inserts (id, record) into a table without the CalibrationState column; on a table with it throws
  /// std::runtime_error "Unsupported operation, calibration state id is required!".
  void insert(std::int64_t id, TrafoData const& record);

  /// Counts the C columns again after the caller's transaction was rolled back (columns added inside
  /// it are gone) and drops the insert statement, which may name such columns; the next insert
  /// prepares it anew.
  void handleRollback();

  /// The number of C columns the table has now: its column count minus key and fixed columns.
  int getNumberOfAnonymousColumns();
  /// "C0,C1,...,C<count-1>".
  static std::string getCalibCoeffColumnList(int count);
  /// `count` question marks joined by ",".
  static std::string getCalibCoeffQuestionMarks(int count);

  /// The number of C columns as last counted or added.
  int numCoefficients() const { return numCoefficients_; }
  std::string const& table() const { return table_; }

private:
  void buildStatement();
  void insertRow(std::int64_t const* stateId, std::int64_t id, TrafoData const& record);

  qarn::logging::Logger logger_;
  CppSQLite3DB& db_;
  std::string table_;
  bool hasStateColumn_;
  int keyColumns_;
  CppSQLite3Statement statement_;
  bool statementBuilt_ = false;
  int numFixed_;
  std::string fixedColumns_;
  int numCoefficients_ = 0;
};

}  // namespace qarn::io::calibration
