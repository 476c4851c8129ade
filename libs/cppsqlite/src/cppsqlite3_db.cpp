#include <sqlite/cppsqlite3_db.hpp>

#include <sqlite3.h>

#include <map>
#include <mutex>
#include <string>
#include <utility>

/// The views of the open database (by their names in lower case, since SQLite compares names
/// without regard to ASCII case, to the names as declared) and the last one a compilation was
/// refused for. Threads may compile on one connection: the name is guarded, and a refusal names
/// a view whichever thread's it was.
struct CppSQLite3DB::ViewRefusal {
  std::map<std::string, std::string> names;
  mutable std::mutex lock;
  std::string refused;

  void refuse(const std::string& name) {
    const std::lock_guard<std::mutex> guard(lock);
    refused = name;
  }
  std::string lastRefused() const {
    const std::lock_guard<std::mutex> guard(lock);
    return refused;
  }
};

namespace {

std::string asciiLower(const char* text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace

CppSQLite3DB::CppSQLite3DB() : mpDB(nullptr), mnBusyTimeoutMs(60000) {}

CppSQLite3DB::~CppSQLite3DB() {
  releaseOnDestruction();
}

void CppSQLite3DB::releaseOnDestruction() noexcept {
  if (mpDB == nullptr) {
    return;
  }
  // Statements that are still stepping hold read or write locks: resetting them releases the
  // locks while their owners keep valid handles to finalize later.
  for (sqlite3_stmt* statement = sqlite3_next_stmt(mpDB, nullptr); statement != nullptr;
       statement = sqlite3_next_stmt(mpDB, statement)) {
    sqlite3_reset(statement);
  }
  if (sqlite3_get_autocommit(mpDB) == 0) {
    sqlite3_exec(mpDB, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  // A statement that outlives this object may still be compiled again by SQLite: the authorizer
  // must not refer to it then.
  sqlite3_set_authorizer(mpDB, nullptr, nullptr);
  // Closes now, or as soon as the last outstanding statement is finalized.
  sqlite3_close_v2(std::exchange(mpDB, nullptr));
}

void CppSQLite3DB::open(const std::string& path) {
  open(path, OpenMode::ReadWriteCreate);
}

void CppSQLite3DB::open(const std::string& path, OpenMode mode) {
  int flags = 0;
  switch (mode) {
    case OpenMode::ReadWriteCreate:
      flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
      break;
    case OpenMode::ReadWrite:
      flags = SQLITE_OPEN_READWRITE;
      break;
    case OpenMode::ReadOnly:
      flags = SQLITE_OPEN_READONLY;
      break;
  }
  openWith(path, flags, nullptr);
}

void CppSQLite3DB::open_v2(const std::string& path, int flags, const char* vfs) {
  openWith(path, flags, vfs);
}

namespace {

/// Before SQLite's first use: no memory statistics. With them every allocation of every
/// connection passes one process-wide mutex, on which readers in many threads queue; nothing here
/// asks for the statistics or a heap limit. Refused (and left so) when SQLite is already in use.
void configureSqliteOnce() {
  static std::once_flag once;
  std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

}  // namespace

void CppSQLite3DB::openWith(const std::string& path, int flags, const char* vfs) {
  if (mpDB != nullptr) {
    close();
  }
  configureSqliteOnce();
  sqlite3* handle = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &handle, flags, vfs);
  if (rc != SQLITE_OK) {
    // The error names the file; the failed handle is released at once.
    const std::string message =
        std::string(handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc)) + ": \"" + path + "\"";
    sqlite3_close(handle);
    throw CppSQLite3Exception(rc, message.c_str());
  }
  mpDB = handle;
  views_.reset();
  sqlite3_busy_timeout(mpDB, mnBusyTimeoutMs);
}

void CppSQLite3DB::close() {
  if (mpDB != nullptr) {
    if (sqlite3_close(mpDB) != SQLITE_OK) {
      throw CppSQLite3Exception(CPPSQLITE_ERROR, "Unable to close database");
    }
    mpDB = nullptr;
    views_.reset();
  }
}

void CppSQLite3DB::checkDB() const {
  if (mpDB == nullptr) {
    throw CppSQLite3Exception(CPPSQLITE_ERROR, "Database not open");
  }
}

sqlite3_stmt* CppSQLite3DB::compile(const char* sql) {
  checkDB();
  sqlite3_stmt* statement = nullptr;
  const int rc = sqlite3_prepare_v2(mpDB, sql, -1, &statement, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(statement);
    throw compileError(rc, sqlite3_errmsg(mpDB));
  }
  return statement;
}

CppSQLite3Exception CppSQLite3DB::compileError(int rc, const char* message) const {
  if (rc == SQLITE_AUTH && views_) {
    return CppSQLite3Exception(rc, (views_->lastRefused() + " is a view; only tables are read from this database").c_str());
  }
  return CppSQLite3Exception(rc, message);
}

void CppSQLite3DB::refuseViews() {
  checkDB();
  auto views = std::make_unique<ViewRefusal>();
  {
    CppSQLite3Query query = execQuery("SELECT name FROM sqlite_master WHERE type = 'view'");
    for (; !query.eof(); query.nextRow()) {
      const char* name = query.getStringField(0, "");
      views->names.emplace(asciiLower(name), name);
    }
  }
  if (views->names.empty()) return;
  views_ = std::move(views);
  sqlite3_set_authorizer(mpDB, &CppSQLite3DB::authorize, this);
}

int CppSQLite3DB::authorize(void* data, int action, const char* first, const char* /*second*/,
                            const char* /*database*/, const char* viewOrTrigger) {
  ViewRefusal& views = *static_cast<CppSQLite3DB*>(data)->views_;
  // A column read from a view names the view as its table; everything the view's own query does
  // names it as the responsible view.
  auto view = views.names.end();
  if (viewOrTrigger != nullptr) view = views.names.find(asciiLower(viewOrTrigger));
  if (view == views.names.end() && action == SQLITE_READ && first != nullptr) view = views.names.find(asciiLower(first));
  if (view == views.names.end()) return SQLITE_OK;
  views.refuse(view->second);
  return SQLITE_DENY;
}

CppSQLite3Statement CppSQLite3DB::compileStatement(const char* sql) {
  sqlite3_stmt* statement = compile(sql);
  return CppSQLite3Statement(mpDB, statement);
}

CppSQLite3Statement CppSQLite3DB::compileStatement(const std::string& sql) {
  return compileStatement(sql.c_str());
}

int CppSQLite3DB::execDML(const char* sql) {
  checkDB();
  char* error = nullptr;
  const int rc = sqlite3_exec(mpDB, sql, nullptr, nullptr, &error);
  if (rc != SQLITE_OK) {
    if (rc == SQLITE_AUTH && views_) {
      sqlite3_free(error);
      throw compileError(rc, nullptr);
    }
    throw CppSQLite3Exception(rc, error, true);
  }
  return sqlite3_changes(mpDB);
}

int CppSQLite3DB::execDML(const std::string& sql) {
  return execDML(sql.c_str());
}

CppSQLite3Query CppSQLite3DB::execQuery(const char* sql) {
  checkDB();
  sqlite3_stmt* statement = compile(sql);
  if (statement == nullptr) {
    // An empty text or a comment compiles to no statement at all.
    throw CppSQLite3Exception(CPPSQLITE_ERROR, "Null Virtual Machine pointer");
  }
  const int rc = sqlite3_step(statement);
  if (rc == SQLITE_DONE) {
    return CppSQLite3Query(mpDB, statement, true, true);
  }
  if (rc == SQLITE_ROW) {
    return CppSQLite3Query(mpDB, statement, false, true);
  }
  const int finalizeRc = sqlite3_finalize(statement);
  throw CppSQLite3Exception(finalizeRc, sqlite3_errmsg(mpDB));
}

CppSQLite3Query CppSQLite3DB::execQuery(const std::string& sql) {
  return execQuery(sql.c_str());
}

int CppSQLite3DB::execScalar(const char* sql, int nullValue) {
  CppSQLite3Query query = execQuery(sql);
  if (query.eof() || query.numFields() < 1) {
    throw CppSQLite3Exception(CPPSQLITE_ERROR, "Invalid scalar query");
  }
  return query.getIntField(0, nullValue);
}

int CppSQLite3DB::execScalar(const std::string& sql, int nullValue) {
  return execScalar(sql.c_str(), nullValue);
}

bool CppSQLite3DB::tableExists(const char* name) {
  CppSQLite3Statement statement =
      compileStatement("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?");
  statement.bind(1, name);
  CppSQLite3Query query = statement.execQuery();
  return !query.eof() && query.getIntField(0, 0) > 0;
}

CppSQLite3Table CppSQLite3DB::getTable(const char* sql) {
  checkDB();
  char** results = nullptr;
  int rows = 0;
  int columns = 0;
  char* error = nullptr;
  const int rc = sqlite3_get_table(mpDB, sql, &results, &rows, &columns, &error);
  if (rc != SQLITE_OK) {
    sqlite3_free_table(results);
    if (rc == SQLITE_AUTH && views_) {
      sqlite3_free(error);
      throw compileError(rc, nullptr);
    }
    throw CppSQLite3Exception(rc, error, true);
  }
  return CppSQLite3Table(results, rows, columns);
}

CppSQLite3Table CppSQLite3DB::getTable(const std::string& sql) {
  return getTable(sql.c_str());
}

long long CppSQLite3DB::lastRowId() {
  checkDB();
  return sqlite3_last_insert_rowid(mpDB);
}

void CppSQLite3DB::setBusyTimeout(int milliseconds) {
  mnBusyTimeoutMs = milliseconds;
  if (mpDB != nullptr) {
    sqlite3_busy_timeout(mpDB, mnBusyTimeoutMs);
  }
}

bool CppSQLite3DB::IsAutoCommitOn() {
  checkDB();
  return sqlite3_get_autocommit(mpDB) != 0;
}
