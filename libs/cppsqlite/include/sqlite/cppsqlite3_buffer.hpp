#pragma once

/// Owner of a text formatted with SQLite's printf (with its quoting conversions %q, %Q, %w).
class CppSQLite3Buffer {
 public:
  CppSQLite3Buffer();
  CppSQLite3Buffer(const CppSQLite3Buffer&) = delete;
  CppSQLite3Buffer& operator=(const CppSQLite3Buffer&) = delete;
  ~CppSQLite3Buffer();

  /// Replaces the text; returns it (null when SQLite runs out of memory).
  const char* format(const char* format, ...);
  void clear();
  operator const char*() const { return mpBuf; }

 private:
  char* mpBuf;
};
