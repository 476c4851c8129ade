#pragma once

#include <sqlite/cppsqlite3.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qarn::io::calibration {

class CalibrationTableReader;

/// The compiled row queries of one reader that no row holds. Rows refer to it weakly, so a row
/// that outlives its reader finalizes its statement instead of handing it back.
struct IdleStatements {
  std::mutex mutex;
  std::vector<CppSQLite3Statement> statements;
};

/// One fetched row of a coefficient table: the statement that fetched it and the cursor on the
/// row. Filled by CalibrationTableReader::getCalibratorCoefficients; the cursor stays valid while
/// the row object lives and until the next fetch into it. The statement goes back to its reader
/// for the next fetch when the row goes or is fetched into again (when the reader is gone, it is
/// finalized instead); the connection must outlive the row.
class CoefficientRow {
public:
  CoefficientRow() = default;
  CoefficientRow(CoefficientRow const&) = delete;
  CoefficientRow& operator=(CoefficientRow const&) = delete;
  ~CoefficientRow();

  /// Column 0 Id, column 1 ModelType, then the table's extra columns, then C0, C1 ...
  CppSQLite3Query const& query() const { return query_; }

private:
  friend class CalibrationTableReader;

  /// Hands the statement back to the reader that fetched the row (none, or gone: nothing to do).
  void release() noexcept;

  std::weak_ptr<IdleStatements> owner_;
  // The cursor refers to the statement: declared after it, so it goes first.
  CppSQLite3Statement statement_;
  CppSQLite3Query query_;
};

/// Reads rows of one coefficient table (Id, ModelType, optional extra columns, then the untyped
/// columns C0, C1 ... whose count differs between files). The constructor counts the table's
/// columns once and builds the row query; each fetch binds the Id (and the calibration state, when
/// the reader is restricted to one) as statement parameters.
///
/// The table name and the extra-column list are the program's own identifiers, never text from a
/// file. The connection is not owned and must outlive the reader. Each fetch uses a statement of
/// its own, compiled once and reused by later fetches once its row has gone, so readers of one
/// connection may fetch from several threads when the connection allows it (SQLite's serialized
/// mode), and a reader that fetches row after row compiles its query once.
class CalibrationTableReader {
public:
  /// `extraColumns` as it goes into the select list: each column prefixed with "c." and followed
  /// by ", ", as "c.T1, c.T2, c.dC1, c.dC2, "; empty for none. With `stateId` only rows of that
  /// calibration state are read and the table's CalibrationState column counts as a key column.
  ///
  /// A table with fewer columns than its key columns, the extra columns and one C column (a table
  /// that does not exist has none) throws std::runtime_error "Too few columns in table <table>".
  CalibrationTableReader(CppSQLite3DB& db, std::string const& table, std::size_t numExtraColumns,
                         std::string const& extraColumns, std::optional<std::int64_t> stateId);

  /// "c.C0, c.C1, ..., c.C<count-1>".
  static std::string getCalibCoeffColumnList(std::size_t count);

  /// Fetches the row with Id `id` into `row`, positioned on it. True when a row came back and its
  /// Id is not NULL; false for an absent row (also one of another calibration state). SQLite
  /// errors pass as CppSQLite3Exception.
  bool getCalibratorCoefficients(std::int64_t id, CoefficientRow& row) const;

  /// The number of C columns of the table.
  std::size_t numCoefficientColumns() const { return numCoefficients_; }
  /// The result column of C0: 2 + the number of extra columns.
  int firstCoefficientColumn() const { return static_cast<int>(2 + numExtra_); }
  /// The row query; "?" stands for the state (when restricted) and then the Id.
  std::string const& statementText() const { return statement_; }

private:
  friend class CoefficientRow;

  /// A compiled row query: an idle one, else a new one.
  CppSQLite3Statement takeStatement() const;

  CppSQLite3DB& db_;
  std::optional<std::int64_t> stateId_;
  std::size_t numCoefficients_ = 0;
  std::size_t numFixed_ = 0;
  std::size_t numExtra_ = 0;
  std::string statement_;
  std::shared_ptr<IdleStatements> idle_ = std::make_shared<IdleStatements>();
};

}  // namespace qarn::io::calibration
