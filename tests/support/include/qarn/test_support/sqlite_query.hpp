#pragma once

// Reading back what a test wrote into an SQLite file, through a read-only connection per call.

#include <sqlite/cppsqlite3.hpp>

#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace qarn::test_support {

/// Result rows of a numeric query on a file, every field as a double (NaN for NULL).
inline std::vector<std::vector<double>> queryNumbers(std::string const& path, std::string const& sql) {
  CppSQLite3DB db;
  db.open(path, CppSQLite3DB::OpenMode::ReadOnly);
  std::vector<std::vector<double>> rows;
  CppSQLite3Query q = db.execQuery(sql);
  for (; !q.eof(); q.nextRow()) {
    std::vector<double> row;
    for (int i = 0; i < q.numFields(); ++i)
      row.push_back(q.fieldIsNull(i) ? std::numeric_limits<double>::quiet_NaN() : q.getFloatField(i));
    rows.push_back(std::move(row));
  }
  return rows;
}

/// The single number a query returns; -1 when it returns anything else.
inline double queryNumber(std::string const& path, std::string const& sql) {
  auto const rows = queryNumbers(path, sql);
  return rows.size() == 1 && rows[0].size() == 1 ? rows[0][0] : -1.0;
}

/// The first field of the first row as text; empty without rows.
inline std::string queryText(std::string const& path, std::string const& sql) {
  CppSQLite3DB db;
  db.open(path, CppSQLite3DB::OpenMode::ReadOnly);
  CppSQLite3Query q = db.execQuery(sql);
  return q.eof() ? std::string() : std::string(q.getStringField(0));
}

}  // namespace qarn::test_support
