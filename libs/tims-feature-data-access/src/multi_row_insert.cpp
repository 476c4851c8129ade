#include "multi_row_insert.hpp"

#include <qarn/diag/throw.hpp>

#include <stdexcept>
#include <string_view>

namespace qarn::io::timsfeature {

void MultiRowInsert::compile(CppSQLite3DB& db, char const* singleRowSql, int columns) {
  std::string_view const sql(singleRowSql);
  std::size_t const group = sql.rfind('(');
  if (columns < 1 || group == std::string_view::npos || sql.substr(group).find(')') == std::string_view::npos) {
    QARN_THROW(std::logic_error("MultiRowInsert: not a single-row insert: " + std::string(sql)));
  }
  std::string_view const values = sql.substr(group);
  columns_ = columns;
  for (std::size_t size = 0; size < kStatementRows.size(); ++size) {
    std::string text(sql);
    for (int row = 1; row < kStatementRows[size]; ++row) {
      text += ',';
      text += values;
    }
    statements_[size] = db.compileStatement(text.c_str());
  }
  values_.reserve(static_cast<std::size_t>(columns) * kRowsPerStatement);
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
      std::size_t size = 0;
      while (static_cast<std::size_t>(kStatementRows[size]) > rows - done) ++size;
      std::size_t const n = static_cast<std::size_t>(kStatementRows[size]);
      CppSQLite3Statement& statement = statements_[size];
      Value const* row = values_.data() + done * static_cast<std::size_t>(columns_);
      for (std::size_t r = 0; r < n; ++r) bindRow(statement, static_cast<int>(r) * columns_ + 1, row + r * columns_, columns_);
      statement.execDML();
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
  values_.clear();
}

}  // namespace qarn::io::timsfeature
