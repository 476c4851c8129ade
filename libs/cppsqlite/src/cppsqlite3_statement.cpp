/*
 * Owns one compiled statement that can be run many times with different values. Bind the
 * parameters, run execDML or execQuery, and reset before binding again, since SQLite refuses to
 * bind on a statement that has been stepped and not reset. execDML resets by itself, but execQuery
 * leaves the statement to the query it returns. Bound values survive a reset, so a parameter that
 * is not bound again keeps its old value.
 */
#include <sqlite/cppsqlite3_statement.hpp>

#include <sqlite3.h>

#include <string>
#include <utility>

CppSQLite3Statement::CppSQLite3Statement() : mpDB(nullptr), mpVM(nullptr) {}

CppSQLite3Statement::CppSQLite3Statement(sqlite3* db, sqlite3_stmt* statement) : mpDB(db), mpVM(statement) {}

CppSQLite3Statement::CppSQLite3Statement(CppSQLite3Statement&& other) noexcept
    : mpDB(other.mpDB), mpVM(std::exchange(other.mpVM, nullptr)) {}

// If finalizing the old statement throws, this object is left empty and the other still owns its
// statement.
CppSQLite3Statement& CppSQLite3Statement::operator=(CppSQLite3Statement&& other) {
  if (this != &other) {
    finalize();
    mpDB = other.mpDB;
    mpVM = std::exchange(other.mpVM, nullptr);
  }
  return *this;
}

CppSQLite3Statement::~CppSQLite3Statement() {
  // An exception leaving a destructor would end the program, so an error of the last run is
  // dropped here.
  try {
    finalize();
  } catch (...) {
  }
}

void CppSQLite3Statement::checkDB() const {
  if (mpDB == nullptr) {
    throw CppSQLite3Exception(CPPSQLITE_ERROR, "Database not open");
  }
}

void CppSQLite3Statement::checkVM() const {
  if (mpVM == nullptr) {
    throw CppSQLite3Exception(CPPSQLITE_ERROR, "Null Virtual Machine pointer");
  }
}

int CppSQLite3Statement::execDML() {
  checkDB();
  checkVM();
  const int rc = sqlite3_step(mpVM);
  // SQLITE_DONE is the one outcome accepted; a statement that yields a row is reset and ends in
  // the exception below.
  if (rc == SQLITE_DONE) {
    // SQLite counts the rows of the latest INSERT, UPDATE or DELETE, so after a statement such as
    // CREATE TABLE this is still the count of an earlier one.
    const int changes = sqlite3_changes(mpDB);
    const int resetRc = sqlite3_reset(mpVM);
    if (resetRc != SQLITE_OK) {
      throw CppSQLite3Exception(resetRc, sqlite3_errmsg(mpDB));
    }
    return changes;
  }
  const int resetRc = sqlite3_reset(mpVM);
  throw CppSQLite3Exception(resetRc, sqlite3_errmsg(mpDB));
}

// Takes the first step itself and hands the outcome to the query. The query borrows the statement,
// so this object must outlive it and must not be run again while rows are being read.
CppSQLite3Query CppSQLite3Statement::execQuery() {
  checkDB();
  checkVM();
  const int rc = sqlite3_step(mpVM);
  if (rc == SQLITE_DONE) {
    return CppSQLite3Query(mpDB, mpVM, true, false);
  }
  if (rc == SQLITE_ROW) {
    return CppSQLite3Query(mpDB, mpVM, false, false);
  }
  // The reset returns the error of the failed step and leaves the statement ready for another run.
  const int resetRc = sqlite3_reset(mpVM);
  throw CppSQLite3Exception(resetRc, sqlite3_errmsg(mpDB));
}

namespace {

void checkBind(int rc, const char* message) {
  if (rc != SQLITE_OK) {
    throw CppSQLite3Exception(rc, message);
  }
}

}  // namespace

// Parameters count from 1. The text is read up to its terminator and copied by SQLite, so the
// caller may release it at once; a null pointer binds NULL.
void CppSQLite3Statement::bind(int index, const char* text) {
  checkVM();
  checkBind(sqlite3_bind_text(mpVM, index, text, -1, SQLITE_TRANSIENT), "Error binding string param");
}

// The length is passed on, so the text needs no terminator. A default-constructed view has a null
// pointer and binds NULL, whereas a view of "" binds an empty text.
void CppSQLite3Statement::bind(int index, std::string_view text) {
  checkVM();
  checkBind(sqlite3_bind_text64(mpVM, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8),
            "Error binding string param");
}

void CppSQLite3Statement::bind(int index, long long value) {
  checkVM();
  checkBind(sqlite3_bind_int64(mpVM, index, value), "Error binding int64 param");
}

void CppSQLite3Statement::bind(int index, double value) {
  checkVM();
  checkBind(sqlite3_bind_double(mpVM, index, value), "Error binding double param");
}

// The bytes are copied during the call. Null data binds NULL whatever the length.
void CppSQLite3Statement::bind(int index, const unsigned char* data, int length) {
  checkVM();
  checkBind(sqlite3_bind_blob(mpVM, index, data, length, SQLITE_TRANSIENT), "Error binding blob param");
}

// Reserves a blob of zeros without needing a buffer of that size here.
void CppSQLite3Statement::bindZeroBlob(int index, unsigned long long length) {
  checkVM();
  checkBind(sqlite3_bind_zeroblob64(mpVM, index, length), "Error binding zero blob");
}

void CppSQLite3Statement::bindNull(int index) {
  checkVM();
  checkBind(sqlite3_bind_null(mpVM, index), "Error binding NULL param");
}

int CppSQLite3Statement::bindParameterCount() {
  checkVM();
  return sqlite3_bind_parameter_count(mpVM);
}

int CppSQLite3Statement::bindParameterIndex(const char* name) {
  checkVM();
  return sqlite3_bind_parameter_index(mpVM, name);
}

// SQLite numbers parameters from 1 and answers 0 for an unknown name, which becomes an exception
// here. The name includes its prefix: for ":id" pass ":id", not "id".
int CppSQLite3Statement::namedIndex(const char* name) {
  const int index = bindParameterIndex(name);
  if (index == 0) {
    const std::string message =
        "Parameter '" + std::string(name ? name : "") + "' is not valid for this statement";
    throw CppSQLite3Exception(CPPSQLITE_ERROR, message.c_str());
  }
  return index;
}

void CppSQLite3Statement::bind(const char* name, const char* text) {
  bind(namedIndex(name), text);
}

void CppSQLite3Statement::bind(const char* name, long long value) {
  bind(namedIndex(name), value);
}

void CppSQLite3Statement::bind(const char* name, double value) {
  bind(namedIndex(name), value);
}

void CppSQLite3Statement::bind(const char* name, const unsigned char* data, int length) {
  bind(namedIndex(name), data, length);
}

void CppSQLite3Statement::bindNull(const char* name) {
  bindNull(namedIndex(name));
}

// An error here is that of the preceding run, reported again; the statement has been reset all the
// same. Without a statement this does nothing.
void CppSQLite3Statement::reset() {
  if (mpVM != nullptr) {
    const int rc = sqlite3_reset(mpVM);
    if (rc != SQLITE_OK) {
      throw CppSQLite3Exception(rc, sqlite3_errmsg(mpDB));
    }
  }
}

void CppSQLite3Statement::finalize() {
  if (mpVM != nullptr) {
    // The pointer is cleared before the result is checked, so the destructor cannot finalize the
    // statement a second time after a throw.
    const int rc = sqlite3_finalize(std::exchange(mpVM, nullptr));
    if (rc != SQLITE_OK) {
      throw CppSQLite3Exception(rc, mpDB ? sqlite3_errmsg(mpDB) : "");
    }
  }
}
