/*
 * Turns a single-row INSERT text into statements of several VALUES groups and sends buffered
 * values through them. compile has to run first, as it sets the text and the column count by which
 * the flat buffer is cut into rows: row r starts at value r * columns. flush then works through
 * the buffer in chunks and leaves it empty, whether it succeeds or throws.
 */
#include "multi_row_insert.hpp"

#include <qarn/diag/throw.hpp>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qarn::io::timsfeature {

void MultiRowInsert::compile(CppSQLite3DB& db, char const* singleRowSql, int columns) {
  std::string_view const sql(singleRowSql);
  std::size_t const group = sql.rfind('(');
  // The last opening parenthesis has to start the VALUES group, since statementFor repeats the
  // text from there to its end.
  if (columns < 1 || group == std::string_view::npos || sql.substr(group).find(')') == std::string_view::npos) {
    QARN_THROW(std::logic_error("MultiRowInsert: not a single-row insert: " + std::string(sql)));
  }
  for (auto& statement : statements_) statement.finalize();
  compiled_.fill(false);
  singleRowSql_ = sql;
  valuesGroup_ = group;
  columns_ = columns;
  // The two sizes every writer needs at once; the others follow on demand. Compiling them here
  // also fails a statement the connection cannot prepare before any row is pending.
  statementFor(db, 1);
  statementFor(db, kRowsPerStatement);
  values_.reserve(static_cast<std::size_t>(columns) * kRowsPerStatement);
}

CppSQLite3Statement& MultiRowInsert::statementFor(CppSQLite3DB& db, std::size_t rows) {
  std::size_t const index = rows - 1;
  if (!compiled_[index]) {
    // For three rows, "VALUES (?,?)" becomes "VALUES (?,?),(?,?),(?,?)".
    std::string_view const values = std::string_view(singleRowSql_).substr(valuesGroup_);
    std::string text = singleRowSql_;
    text.reserve(singleRowSql_.size() + (values.size() + 1) * index);
    for (std::size_t row = 1; row < rows; ++row) {
      text += ',';
      text += values;
    }
    statements_[index] = db.compileStatement(text.c_str());
    compiled_[index] = true;
  }
  return statements_[index];
}

void MultiRowInsert::bindRow(CppSQLite3Statement& statement, int firstIndex, Value const* row, int columns) {
  for (int c = 0; c < columns; ++c) {
    Value const& v = row[c];
    switch (v.kind) {
      case Kind::real: statement.bind(firstIndex + c, v.real); break;
      case Kind::integer: statement.bind(firstIndex + c, v.integer); break;
      case Kind::null: statement.bindNull(firstIndex + c); break;
    }
  }
}

std::int64_t MultiRowInsert::flush(CppSQLite3DB& db) {
  std::size_t const rows = pendingRows();
  if (rows == 0) return 0;
  std::int64_t first = 0;
  try {
    std::size_t done = 0;
    while (done < rows) {
      // 150 pending rows go out as 64, 64 and 22.
      std::size_t const n = std::min(rows - done, static_cast<std::size_t>(kRowsPerStatement));
      CppSQLite3Statement& statement = statementFor(db, n);
      Value const* row = values_.data() + done * static_cast<std::size_t>(columns_);
      // SQLite numbers parameters from 1, so with 5 columns the third row of a statement binds 11
      // to 15.
      for (std::size_t r = 0; r < n; ++r) bindRow(statement, static_cast<int>(r) * columns_ + 1, row + r * columns_, columns_);
      statement.execDML();
      // lastRowId is that of the chunk's last row: after 64 rows ending at id 164, the first is
      // 101.
      if (done == 0) first = db.lastRowId() - static_cast<std::int64_t>(n) + 1;
      done += n;
    }
  } catch (...) {
    values_.clear();
    throw;
  }
  values_.clear();
  return first;
}

void MultiRowInsert::finalize() {
  for (auto& statement : statements_) statement.finalize();
  compiled_.fill(false);
  values_.clear();
}

}  // namespace qarn::io::timsfeature
