/*
 * Walks the rows of a statement that has already been stepped once, so the first row can be read
 * before nextRow is called. The usual loop tests eof, reads fields by index or name, then calls
 * nextRow. mbOwnVM decides whether the statement is finalized here or left to the object that lent
 * it. Once the statement has been released or moved away, the checks make every accessor throw.
 */
#include <sqlite/cppsqlite3_query.hpp>

#include <sqlite3.h>

#include <cstring>
#include <utility>

CppSQLite3Query::CppSQLite3Query() : mpDB(nullptr), mpVM(nullptr), mbEof(true), mnCols(0), mbOwnVM(false) {}

// The caller passes the outcome of the first step as eof: true for SQLITE_DONE, false when a row
// is waiting. The column count is read once and serves as the bound for index checks.
CppSQLite3Query::CppSQLite3Query(sqlite3* db, sqlite3_stmt* statement, bool eof, bool ownsStatement)
    : mpDB(db),
      mpVM(statement),
      mbEof(eof),
      mnCols(statement ? sqlite3_column_count(statement) : 0),
      mbOwnVM(ownsStatement) {}

// The source loses its statement, so its destructor has nothing left to finalize.
CppSQLite3Query::CppSQLite3Query(CppSQLite3Query&& other) noexcept
    : mpDB(other.mpDB),
      mpVM(std::exchange(other.mpVM, nullptr)),
      mbEof(other.mbEof),
      mnCols(other.mnCols),
      mbOwnVM(other.mbOwnVM) {}

CppSQLite3Query& CppSQLite3Query::operator=(CppSQLite3Query&& other) noexcept {
  if (this != &other) {
    // The operator is noexcept, so an error from finalizing the old statement must not leave it.
    try {
      finalize();
    } catch (...) {
      // The statement is gone whatever finalize reports.
    }
    mpDB = other.mpDB;
    mpVM = std::exchange(other.mpVM, nullptr);
    mbEof = other.mbEof;
    mnCols = other.mnCols;
    mbOwnVM = other.mbOwnVM;
  }
  return *this;
}

CppSQLite3Query::~CppSQLite3Query() {
  try {
    finalize();
  } catch (...) {
  }
}

void CppSQLite3Query::checkVM() const {
  if (mpVM == nullptr) {
    throw CppSQLite3Exception(CPPSQLITE_ERROR, "Null Virtual Machine pointer");
  }
}

void CppSQLite3Query::checkIndex(int column) const {
  checkVM();
  if (column < 0 || column >= mnCols) {
    throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid field index requested");
  }
}

int CppSQLite3Query::numFields() const {
  checkVM();
  return mnCols;
}

// Throws on a query without a statement instead of reporting an end, so a default-constructed
// query cannot be looped over.
bool CppSQLite3Query::eof() const {
  checkVM();
  return mbEof;
}

// An owned statement is destroyed, while a borrowed one is reset so that its owner can run it
// again. Both calls return the error of the last failed step. mpVM is null afterwards, which
// blocks further use of this query.
int CppSQLite3Query::releaseStatement() {
  sqlite3_stmt* statement = std::exchange(mpVM, nullptr);
  return mbOwnVM ? sqlite3_finalize(statement) : sqlite3_reset(statement);
}

// Call this while eof is false: stepping a finished statement again would start it over, and mbEof
// would stay true.
void CppSQLite3Query::nextRow() {
  checkVM();
  const int rc = sqlite3_step(mpVM);
  if (rc == SQLITE_DONE) {
    mbEof = true;
  } else if (rc != SQLITE_ROW) {
    // The code comes from the release itself, and the connection still holds the matching message
    // afterwards.
    const int code = releaseStatement();
    throw CppSQLite3Exception(code, mpDB ? sqlite3_errmsg(mpDB) : "");
  }
}

// A borrowed statement is left untouched, possibly still on a row; its owner has to reset it. mpVM
// is cleared before an error is thrown, so a second call does nothing.
void CppSQLite3Query::finalize() {
  if (mpVM != nullptr && mbOwnVM) {
    const int rc = sqlite3_finalize(std::exchange(mpVM, nullptr));
    if (rc != SQLITE_OK) {
      throw CppSQLite3Exception(rc, mpDB ? sqlite3_errmsg(mpDB) : "");
    }
  }
}

// Compares with case and returns the first match when names repeat. The search runs through the
// columns on each call, so a loop over many rows does better to look up the index once.
int CppSQLite3Query::fieldIndex(const char* name) const {
  checkVM();
  if (name != nullptr) {
    for (int column = 0; column < mnCols; ++column) {
      const char* columnName = sqlite3_column_name(mpVM, column);
      if (columnName != nullptr && std::strcmp(name, columnName) == 0) {
        return column;
      }
    }
  }
  throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid field name requested");
}

const char* CppSQLite3Query::fieldName(int column) const {
  checkIndex(column);
  return sqlite3_column_name(mpVM, column);
}

// SQLite gives null for a column that is an expression and not a plain table column.
const char* CppSQLite3Query::fieldDeclType(int column) const {
  checkIndex(column);
  return sqlite3_column_decltype(mpVM, column);
}

int CppSQLite3Query::fieldDataType(int column) const {
  checkIndex(column);
  return sqlite3_column_type(mpVM, column);
}

// Null for an SQL NULL. The text belongs to the statement and is gone after the next step, reset
// or finalize, so copy it to keep it.
const char* CppSQLite3Query::fieldValue(int column) const {
  checkIndex(column);
  return reinterpret_cast<const char*>(sqlite3_column_text(mpVM, column));
}

const char* CppSQLite3Query::fieldValue(const char* name) const {
  return fieldValue(fieldIndex(name));
}

bool CppSQLite3Query::fieldIsNull(int column) const {
  return fieldDataType(column) == SQLITE_NULL;
}

bool CppSQLite3Query::fieldIsNull(const char* name) const {
  return fieldIsNull(fieldIndex(name));
}

// SQLite would read NULL as 0, so the type is checked first to tell a missing value from a stored
// 0.
int CppSQLite3Query::getIntField(int column, int nullValue) const {
  return fieldIsNull(column) ? nullValue : sqlite3_column_int(mpVM, column);
}

int CppSQLite3Query::getIntField(const char* name, int nullValue) const {
  return getIntField(fieldIndex(name), nullValue);
}

long long CppSQLite3Query::getInt64Field(int column, long long nullValue) const {
  return fieldIsNull(column) ? nullValue : sqlite3_column_int64(mpVM, column);
}

long long CppSQLite3Query::getInt64Field(const char* name, long long nullValue) const {
  return getInt64Field(fieldIndex(name), nullValue);
}

double CppSQLite3Query::getFloatField(int column, double nullValue) const {
  return fieldIsNull(column) ? nullValue : sqlite3_column_double(mpVM, column);
}

double CppSQLite3Query::getFloatField(const char* name, double nullValue) const {
  return getFloatField(fieldIndex(name), nullValue);
}

// The default is returned as the same pointer, so it must live as long as the caller uses the
// result.
const char* CppSQLite3Query::getStringField(int column, const char* nullValue) const {
  return fieldIsNull(column) ? nullValue : reinterpret_cast<const char*>(sqlite3_column_text(mpVM, column));
}

const char* CppSQLite3Query::getStringField(const char* name, const char* nullValue) const {
  return getStringField(fieldIndex(name), nullValue);
}

// A blob of length 0 yields a null pointer just as NULL does; fieldIsNull tells the two apart. The
// bytes belong to the statement and last until it moves on.
const unsigned char* CppSQLite3Query::getBlobField(int column, int& length) const {
  checkIndex(column);
  // The blob pointer is taken first, so that the byte count describes that same form.
  const void* data = sqlite3_column_blob(mpVM, column);
  length = sqlite3_column_bytes(mpVM, column);
  return static_cast<const unsigned char*>(data);
}

const unsigned char* CppSQLite3Query::getBlobField(const char* name, int& length) const {
  return getBlobField(fieldIndex(name), length);
}
