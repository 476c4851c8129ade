#pragma once

#include <sqlite/cppsqlite3_exception.hpp>

struct sqlite3;
struct sqlite3_stmt;

/// Forward-only cursor over the rows of one statement. A query made by CppSQLite3DB::execQuery
/// owns its statement and finalizes it; one made by CppSQLite3Statement::execQuery leaves the
/// statement to its statement object. Text and blob pointers stay valid until the next step,
/// reset or finalize. Column indexes are 0-based; the caller chooses the value returned for NULL.
class CppSQLite3Query {
 public:
  CppSQLite3Query();
  CppSQLite3Query(sqlite3* db, sqlite3_stmt* statement, bool eof, bool ownsStatement);
  CppSQLite3Query(CppSQLite3Query&& other) noexcept;
  CppSQLite3Query& operator=(CppSQLite3Query&& other) noexcept;
  CppSQLite3Query(const CppSQLite3Query&) = delete;
  CppSQLite3Query& operator=(const CppSQLite3Query&) = delete;
  virtual ~CppSQLite3Query();

  int numFields() const;
  bool eof() const;
  void nextRow();
  void finalize();

  int fieldIndex(const char* name) const;
  const char* fieldName(int column) const;
  const char* fieldDeclType(int column) const;
  int fieldDataType(int column) const;

  const char* fieldValue(int column) const;
  const char* fieldValue(const char* name) const;
  bool fieldIsNull(int column) const;
  bool fieldIsNull(const char* name) const;

  int getIntField(int column, int nullValue = 0) const;
  int getIntField(const char* name, int nullValue = 0) const;
  long long getInt64Field(int column, long long nullValue = 0) const;
  long long getInt64Field(const char* name, long long nullValue = 0) const;
  double getFloatField(int column, double nullValue = 0.0) const;
  double getFloatField(const char* name, double nullValue = 0.0) const;
  const char* getStringField(int column, const char* nullValue = "") const;
  const char* getStringField(const char* name, const char* nullValue = "") const;
  /// Stores the byte count in `length`; a NULL value gives length 0 and a null pointer.
  const unsigned char* getBlobField(int column, int& length) const;
  const unsigned char* getBlobField(const char* name, int& length) const;

 private:
  void checkVM() const;
  void checkIndex(int column) const;
  /// Leaves the query without its statement (finalized when owned, else reset).
  int releaseStatement();

  sqlite3* mpDB;
  sqlite3_stmt* mpVM;
  bool mbEof;
  int mnCols;
  bool mbOwnVM;
};
