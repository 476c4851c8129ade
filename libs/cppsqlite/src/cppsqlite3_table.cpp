/*
 * Gives access to a whole result set held in memory as one flat array of strings from
 * sqlite3_get_table. The array starts with the column names and continues row by row; setRow picks
 * the row that the field readers use, starting at row 0. Numbers are parsed from the text at each
 * read. One object at a time owns the array, and copying hands it over.
 */
#include <sqlite/cppsqlite3_table.hpp>

#include <sqlite3.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

/// atoi's rules without its undefined behaviour: values outside int are clamped.
int toInt(const char* text) {
  // Parsing stops at the first character that does not fit: "12abc" gives 12 and "abc" gives 0.
  // "3000000000" becomes 2147483647.
  const long value = std::strtol(text, nullptr, 10);
  return value > INT_MAX ? INT_MAX : (value < INT_MIN ? INT_MIN : static_cast<int>(value));
}

}  // namespace

CppSQLite3Table::CppSQLite3Table() : mnCols(0), mnRows(0), mnCurrentRow(0), mpaszResults(nullptr) {}

// Takes over the array, which must come from sqlite3_get_table; rows does not count the row of
// column names.
CppSQLite3Table::CppSQLite3Table(char** results, int rows, int columns)
    : mnCols(columns), mnRows(rows), mnCurrentRow(0), mpaszResults(results) {}

// A copy takes the array away from its source, const or not, so that it is freed once. The source
// keeps its counts, but its accessors throw from then on.
CppSQLite3Table::CppSQLite3Table(const CppSQLite3Table& other)
    : mnCols(other.mnCols),
      mnRows(other.mnRows),
      mnCurrentRow(other.mnCurrentRow),
      mpaszResults(std::exchange(other.mpaszResults, nullptr)) {}

CppSQLite3Table& CppSQLite3Table::operator=(const CppSQLite3Table& other) {
  if (this != &other) {
    // The old array is freed before its pointer is replaced, otherwise it would leak.
    finalize();
    mnCols = other.mnCols;
    mnRows = other.mnRows;
    mnCurrentRow = other.mnCurrentRow;
    mpaszResults = std::exchange(other.mpaszResults, nullptr);
  }
  return *this;
}

CppSQLite3Table::~CppSQLite3Table() {
  finalize();
}

void CppSQLite3Table::finalize() {
  if (mpaszResults != nullptr) {
    // The array and its strings are allocated by SQLite as a unit and need this call; every
    // pointer handed out by the readers ends with it.
    sqlite3_free_table(mpaszResults);
    mpaszResults = nullptr;
  }
}

void CppSQLite3Table::checkResults() const {
  if (mpaszResults == nullptr) {
    throw CppSQLite3Exception(CPPSQLITE_ERROR, "Null Results pointer");
  }
}

int CppSQLite3Table::numFields() const {
  checkResults();
  return mnCols;
}

int CppSQLite3Table::numRows() const {
  checkResults();
  return mnRows;
}

// Rows count from 0. A refused index leaves the current row as it was.
void CppSQLite3Table::setRow(int row) {
  checkResults();
  if (row < 0 || row >= mnRows) {
    throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid row index requested");
  }
  mnCurrentRow = row;
}

const char* CppSQLite3Table::fieldName(int column) const {
  checkResults();
  if (column < 0 || column >= mnCols) {
    throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid field index requested");
  }
  // The first mnCols entries are the names, so no row offset is added.
  return mpaszResults[column];
}

// Compares with case and returns the first of several equal names. An unknown or null name throws,
// so callers can use the index directly.
int CppSQLite3Table::columnOf(const char* name) const {
  checkResults();
  if (name != nullptr) {
    for (int column = 0; column < mnCols; ++column) {
      if (mpaszResults[column] != nullptr && std::strcmp(name, mpaszResults[column]) == 0) {
        return column;
      }
    }
  }
  throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid field name requested");
}

const char* CppSQLite3Table::valueAt(int column) const {
  checkResults();
  if (column < 0 || column >= mnCols) {
    throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid field index requested");
  }
  // A table without rows has no current row to read.
  if (mnCurrentRow >= mnRows) {
    throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid row index requested");
  }
  // The added 1 skips the names: with 3 columns, column 2 of row 1 is entry (1 + 1) * 3 + 2 = 8.
  // An SQL NULL is stored as a null pointer.
  return mpaszResults[(mnCurrentRow + 1) * mnCols + column];
}

const char* CppSQLite3Table::fieldValue(int column) const {
  return valueAt(column);
}

const char* CppSQLite3Table::fieldValue(const char* name) const {
  return valueAt(columnOf(name));
}

bool CppSQLite3Table::fieldIsNull(int column) const {
  return valueAt(column) == nullptr;
}

bool CppSQLite3Table::fieldIsNull(const char* name) const {
  return valueAt(columnOf(name)) == nullptr;
}

// The default stands in for NULL alone; text that is not a number gives 0.
int CppSQLite3Table::getIntField(int column, int nullValue) const {
  const char* value = valueAt(column);
  return value == nullptr ? nullValue : toInt(value);
}

int CppSQLite3Table::getIntField(const char* name, int nullValue) const {
  return getIntField(columnOf(name), nullValue);
}

double CppSQLite3Table::getFloatField(int column, double nullValue) const {
  const char* value = valueAt(column);
  // As with integers, text without a leading number yields 0.
  return value == nullptr ? nullValue : std::atof(value);
}

double CppSQLite3Table::getFloatField(const char* name, double nullValue) const {
  return getFloatField(columnOf(name), nullValue);
}

// The text is not copied and lasts as long as the array does; an empty text is returned as it is,
// not replaced by the default.
const char* CppSQLite3Table::getStringField(int column, const char* nullValue) const {
  const char* value = valueAt(column);
  return value == nullptr ? nullValue : value;
}

const char* CppSQLite3Table::getStringField(const char* name, const char* nullValue) const {
  return getStringField(columnOf(name), nullValue);
}
