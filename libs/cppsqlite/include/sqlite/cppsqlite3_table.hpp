#pragma once

#include <sqlite/cppsqlite3_exception.hpp>

/// An in-memory result table filled in one call (CppSQLite3DB::getTable) and read by row and
/// column; every value is text, or a null pointer for NULL. Copying transfers the results: the
/// source is left empty and then throws "Null Results pointer".
class CppSQLite3Table {
 public:
  CppSQLite3Table();
  /// Takes ownership of an array from sqlite3_get_table.
  CppSQLite3Table(char** results, int rows, int columns);
  CppSQLite3Table(const CppSQLite3Table& other);
  CppSQLite3Table& operator=(const CppSQLite3Table& other);
  virtual ~CppSQLite3Table();

  void finalize();

  int numFields() const;
  int numRows() const;
  void setRow(int row);

  const char* fieldName(int column) const;
  const char* fieldValue(int column) const;
  const char* fieldValue(const char* name) const;
  bool fieldIsNull(int column) const;
  bool fieldIsNull(const char* name) const;

  /// Decimal conversion by atoi rules (leading blanks and sign, stops at the first non-digit).
  int getIntField(int column, int nullValue = 0) const;
  int getIntField(const char* name, int nullValue = 0) const;
  double getFloatField(int column, double nullValue = 0.0) const;
  double getFloatField(const char* name, double nullValue = 0.0) const;
  const char* getStringField(int column, const char* nullValue = "") const;
  const char* getStringField(const char* name, const char* nullValue = "") const;

 private:
  void checkResults() const;
  int columnOf(const char* name) const;
  const char* valueAt(int column) const;

  // Mutable so that copying can take the results over from its source.
  mutable int mnCols;
  mutable int mnRows;
  mutable int mnCurrentRow;
  mutable char** mpaszResults;
};
