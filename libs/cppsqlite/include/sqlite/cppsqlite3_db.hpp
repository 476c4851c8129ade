#pragma once

#include <sqlite/cppsqlite3_exception.hpp>
#include <sqlite/cppsqlite3_query.hpp>
#include <sqlite/cppsqlite3_statement.hpp>
#include <sqlite/cppsqlite3_table.hpp>

#include <memory>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

/// One SQLite connection. Statements and queries made from it keep only the raw handle, so the
/// connection must outlive them. Extended result codes stay off: callers compare primary codes
/// (a constraint violation is 19). Values always go through bound statement parameters; the
/// texts given to execDML, execQuery, execScalar and getTable are fixed SQL of the program.
class CppSQLite3DB {
 public:
  /// How `open` treats the file.
  enum class OpenMode {
    ReadWriteCreate,  ///< read and write; a missing file is created
    ReadWrite,        ///< read and write; a missing file is an error
    ReadOnly          ///< read only; a missing file is an error, nothing is ever written
  };

  CppSQLite3DB();
  CppSQLite3DB(const CppSQLite3DB&) = delete;
  CppSQLite3DB& operator=(const CppSQLite3DB&) = delete;
  /// Never throws. Outstanding statements are reset and an open transaction is rolled back, so
  /// no lock outlives the object; the handle is released as soon as the last statement is
  /// finalized.
  virtual ~CppSQLite3DB();

  /// Opens for reading and writing, creating a missing file.
  void open(const std::string& path);
  /// Opens in the given mode. Readers of existing files use OpenMode::ReadOnly.
  void open(const std::string& path, OpenMode mode);
  /// sqlite3_open_v2 with the caller's flags and VFS name (null for the default VFS).
  void open_v2(const std::string& path, int flags, const char* vfs);
  /// Throws "Unable to close database" (and stays open) while statements are unfinalized.
  void close();

  CppSQLite3Statement compileStatement(const char* sql);
  CppSQLite3Statement compileStatement(const std::string& sql);

  /// Runs every statement of a fixed SQL text and returns the rows changed by the last one.
  int execDML(const char* sql);
  int execDML(const std::string& sql);

  /// Compiles the first statement of the text, steps it once and returns an owning query.
  CppSQLite3Query execQuery(const char* sql);
  CppSQLite3Query execQuery(const std::string& sql);

  /// The first column of the first row as int; `nullValue` when it is NULL.
  int execScalar(const char* sql, int nullValue = 0);
  int execScalar(const std::string& sql, int nullValue = 0);

  /// True when a table of exactly that name exists (the name is bound, never pasted).
  bool tableExists(const char* name);

  CppSQLite3Table getTable(const char* sql);
  CppSQLite3Table getTable(const std::string& sql);

  long long lastRowId();
  /// Applied at once when open, else at the next open. 60000 ms from construction on.
  void setBusyTimeout(int milliseconds);
  bool IsAutoCommitOn();

  /// From now on until the connection closes, every statement that reads a view of the open
  /// database fails when it is compiled (also through execDML, execQuery and getTable) with
  /// CppSQLite3Exception SQLITE_AUTH "<name> is a view; only tables are read from this
  /// database". For readers of untrusted files: a view can hide a query without end (a
  /// recursive one, a cross join of large tables), while every query on tables is bounded by
  /// the file. The views are listed once, now; statements compiled before stay as they are.
  void refuseViews();

 private:
  struct ViewRefusal;
  static int authorize(void* data, int action, const char* first, const char* second, const char* database,
                       const char* viewOrTrigger);
  /// The exception of a failed compilation or execution with result code `rc`.
  CppSQLite3Exception compileError(int rc, const char* message) const;

  void checkDB() const;
  sqlite3_stmt* compile(const char* sql);
  void openWith(const std::string& path, int flags, const char* vfs);
  void releaseOnDestruction() noexcept;

  sqlite3* mpDB;
  int mnBusyTimeoutMs;
  std::unique_ptr<ViewRefusal> views_;
};
