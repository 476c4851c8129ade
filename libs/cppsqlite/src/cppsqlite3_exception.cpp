/*
 * Builds the exception text from SQLite's result code and message, as in "SQLITE_BUSY[5]: database
 * is locked". The text is complete before the runtime_error base is constructed, so a message that
 * SQLite allocated can be released on the way.
 */
#include <sqlite/cppsqlite3_exception.hpp>

#include <sqlite3.h>

#include <iterator>
#include <memory>
#include <string>

namespace {

std::string formatMessage(int code, const char* message) {
  std::unique_ptr<char, decltype(&sqlite3_free)> text(
      sqlite3_mprintf("%s[%d]: %s", CppSQLite3Exception::errorCodeAsString(code), code, message ? message : ""),
      &sqlite3_free);
  if (!text) {
    // SQLite could not allocate; build the same text without it.
    return std::string(CppSQLite3Exception::errorCodeAsString(code)) + "[" + std::to_string(code) +
           "]: " + (message ? message : "");
  }
  return std::string(text.get());
}

// With freeMessage set, the message must come from SQLite's allocator. It is freed after its text
// has been copied; a null message counts as empty.
std::string formatAndRelease(int code, const char* message, bool freeMessage) {
  std::string text = formatMessage(code, message);
  if (freeMessage && message != nullptr) {
    sqlite3_free(const_cast<char*>(message));
  }
  return text;
}

}  // namespace

CppSQLite3Exception::CppSQLite3Exception(int errorCode, const char* message, bool freeMessage)
    : std::runtime_error(formatAndRelease(errorCode, message, freeMessage)), mnErrCode(errorCode) {}

const char* CppSQLite3Exception::errorCodeAsString(int code) {
  // The position in this array is the code itself, so the order must not change. Extended codes
  // lie outside it: 517, a form of SQLITE_BUSY, gives UNKNOWN_ERROR.
  static const char* const names[] = {
      "SQLITE_OK",       "SQLITE_ERROR",    "SQLITE_INTERNAL", "SQLITE_PERM",     "SQLITE_ABORT",
      "SQLITE_BUSY",     "SQLITE_LOCKED",   "SQLITE_NOMEM",    "SQLITE_READONLY", "SQLITE_INTERRUPT",
      "SQLITE_IOERR",    "SQLITE_CORRUPT",  "SQLITE_NOTFOUND", "SQLITE_FULL",     "SQLITE_CANTOPEN",
      "SQLITE_PROTOCOL", "SQLITE_EMPTY",    "SQLITE_SCHEMA",   "SQLITE_TOOBIG",   "SQLITE_CONSTRAINT",
      "SQLITE_MISMATCH", "SQLITE_MISUSE",   "SQLITE_NOLFS",    "SQLITE_AUTH",     "SQLITE_FORMAT",
      "SQLITE_RANGE"};
  if (code >= 0 && code < static_cast<int>(std::size(names))) {
    return names[code];
  }
  switch (code) {
    case 100:
      return "SQLITE_ROW";
    case 101:
      return "SQLITE_DONE";
    case CPPSQLITE_ERROR:
      return "CPPSQLITE_ERROR";
    default:
      return "UNKNOWN_ERROR";
  }
}
