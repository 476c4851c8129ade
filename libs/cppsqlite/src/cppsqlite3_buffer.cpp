/*
 * Formats text with SQLite's printf, which adds SQL quoting such as %q, and owns the result until
 * the next format, clear or destruction.
 */
#include <sqlite/cppsqlite3_buffer.hpp>

#include <sqlite3.h>

#include <cstdarg>

CppSQLite3Buffer::CppSQLite3Buffer() : mpBuf(nullptr) {}

CppSQLite3Buffer::~CppSQLite3Buffer() {
  clear();
}

void CppSQLite3Buffer::clear() {
  if (mpBuf != nullptr) {
    sqlite3_free(mpBuf);
    mpBuf = nullptr;
  }
}

const char* CppSQLite3Buffer::format(const char* format, ...) {
  clear();
  va_list arguments;
  va_start(arguments, format);
  mpBuf = sqlite3_vmprintf(format, arguments);
  va_end(arguments);
  return mpBuf;
}
