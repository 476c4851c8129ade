#pragma once

#include <sqlite/cppsqlite3.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qarn::io::timsfeature {

/// One INSERT of fixed SQL run for many rows with few statement executions: the rows are
/// collected and sent through statements of 64 VALUES groups while 64 or more are pending, and
/// the rest through one statement of exactly their number (each size compiled on its first use
/// and kept). SQLite inserts the rows of a statement in order, so the rows get the same row ids,
/// in the same order, as with one statement per row: consecutive ids from the first row of a
/// flush on (no other row enters the table in between). A flush of a few rows (the peaks or
/// charge states of one MS/MS spectrum) so costs one statement execution, not one per power of
/// two.
class MultiRowInsert {
public:
  static constexpr int kRowsPerStatement = 64;

  MultiRowInsert() = default;
  MultiRowInsert(MultiRowInsert const&) = delete;
  MultiRowInsert& operator=(MultiRowInsert const&) = delete;

  /// `singleRowSql` is "INSERT INTO ... VALUES (?,...,?)" with `columns` parameters.
  void compile(CppSQLite3DB& db, char const* singleRowSql, int columns);

  void add(double value) { values_.push_back(Value{value, 0, Kind::real}); }
  void add(long long value) { values_.push_back(Value{0.0, value, Kind::integer}); }
  void addNull() { values_.push_back(Value{0.0, 0, Kind::null}); }

  std::size_t pendingRows() const { return values_.size() / static_cast<std::size_t>(columns_); }
  bool full() const { return pendingRows() >= static_cast<std::size_t>(kRowsPerStatement); }

  /// Inserts every pending row and returns the row id of the first (0 when none was pending).
  /// After a failure the pending rows are dropped (the writer rolls back anyway).
  std::int64_t flush(CppSQLite3DB& db);
  /// Drops the pending rows.
  void clear() { values_.clear(); }
  void finalize();

private:
  enum class Kind : unsigned char { real, integer, null };
  struct Value {
    double real;
    long long integer;
    Kind kind;
  };

  static void bindRow(CppSQLite3Statement& statement, int firstIndex, Value const* row, int columns);
  /// The statement of `rows` VALUES groups (1 to kRowsPerStatement), compiled on first use.
  CppSQLite3Statement& statementFor(CppSQLite3DB& db, std::size_t rows);

  /// Index r - 1 holds the statement of r rows; `compiled_` tells which exist.
  std::array<CppSQLite3Statement, kRowsPerStatement> statements_;
  std::array<bool, kRowsPerStatement> compiled_{};
  std::string singleRowSql_;
  std::size_t valuesGroup_ = 0;  ///< where the "(?,...,?)" group starts in singleRowSql_
  int columns_ = 1;
  std::vector<Value> values_;
};

}  // namespace qarn::io::timsfeature
