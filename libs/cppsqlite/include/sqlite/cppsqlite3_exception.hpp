#pragma once

#include <stdexcept>

/// The wrapper's own error code, used for every failure the wrapper detects itself.
inline constexpr int CPPSQLITE_ERROR = 1000;

/// Every failure of the SQLite access layer. `what()` reads NAME[code]: message,
/// e.g. "SQLITE_CONSTRAINT[19]: UNIQUE constraint failed: t.id".
class CppSQLite3Exception : public std::runtime_error {
 public:
  /// With `freeMessage` true a non-null message is released with sqlite3_free after formatting
  /// (for error texts that SQLite allocated).
  CppSQLite3Exception(int errorCode, const char* message, bool freeMessage = false);

  int errorCode() const noexcept { return mnErrCode; }

  /// The name of a primary result code, "CPPSQLITE_ERROR" for 1000, "UNKNOWN_ERROR" otherwise.
  static const char* errorCodeAsString(int code);

 private:
  int mnErrCode;
};
