#pragma once

#include <sqlite/cppsqlite3.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qarn::io::timsfeature {

/// One INSERT of fixed SQL run for many rows with few statement executions: the rows are
/// collected and sent through statements of 64, 16, 8, 4, 2 or 1 VALUES groups, the largest that the
/// pending rows fill. SQLite inserts the rows of a statement in order, so the rows
/// get the same row ids, in the same order, as with one statement per row: consecutive ids
/// from the first row of a flush on (no other row enters the table in between).
class MultiRowInsert {
public:
  static constexpr int kRowsPerStatement = 64;
  /// The statement sizes, largest first.
  static constexpr std::array<int, 6> kStatementRows = {kRowsPerStatement, 16, 8, 4, 2, 1};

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

  std::array<CppSQLite3Statement, kStatementRows.size()> statements_;
  int columns_ = 1;
  std::vector<Value> values_;
};

}  // namespace qarn::io::timsfeature
