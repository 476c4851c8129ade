#pragma once

#include <sqlite/cppsqlite3_exception.hpp>
#include <sqlite/cppsqlite3_query.hpp>

#include <concepts>
#include <limits>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

/// A compiled statement: bind values (1-based indexes, or names with their prefix character
/// as written in the SQL), run it with execDML or execQuery, reset, bind again. Text and blobs
/// are copied at bind time. Move-only; finalized at destruction.
class CppSQLite3Statement {
 public:
  CppSQLite3Statement();
  CppSQLite3Statement(sqlite3* db, sqlite3_stmt* statement);
  CppSQLite3Statement(CppSQLite3Statement&& other) noexcept;
  CppSQLite3Statement& operator=(CppSQLite3Statement&& other);
  CppSQLite3Statement(const CppSQLite3Statement&) = delete;
  CppSQLite3Statement& operator=(const CppSQLite3Statement&) = delete;
  virtual ~CppSQLite3Statement();

  /// Runs the statement once and returns the rows changed; the statement is reset afterwards
  /// with its bindings kept. A statement that yields a row is an error.
  int execDML();
  /// Steps the statement and returns a query over its rows that does not own the statement.
  CppSQLite3Query execQuery();

  void bind(int index, const char* text);
  /// Binds all of `text`, embedded NUL characters included.
  void bind(int index, std::string_view text);
  void bind(int index, long long value);
  void bind(int index, double value);
  void bind(int index, const unsigned char* data, int length);
  /// Other integer types are bound as 64-bit values; an unsigned value above the 64-bit
  /// signed range is refused rather than wrapped.
  template <std::integral T>
  void bind(int index, T value) {
    bind(index, toInt64(value));
  }
  void bindZeroBlob(int index, unsigned long long length);
  void bindNull(int index);

  /// The number of parameters the statement's SQL has (the largest parameter index).
  int bindParameterCount();
  int bindParameterIndex(const char* name);
  void bind(const char* name, const char* text);
  void bind(const char* name, long long value);
  void bind(const char* name, double value);
  void bind(const char* name, const unsigned char* data, int length);
  template <std::integral T>
  void bind(const char* name, T value) {
    bind(name, toInt64(value));
  }
  void bindNull(const char* name);

  void reset();
  void finalize();

 private:
  template <std::integral T>
  static long long toInt64(T value) {
    if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(long long)) {
      if (value > static_cast<T>(std::numeric_limits<long long>::max())) {
        throw CppSQLite3Exception(CPPSQLITE_ERROR, "Error binding int64 param: value out of range");
      }
    }
    return static_cast<long long>(value);
  }

  void checkDB() const;
  void checkVM() const;
  /// Resolves a parameter name; a name the statement does not have is an error.
  int namedIndex(const char* name);

  sqlite3* mpDB;
  sqlite3_stmt* mpVM;
};
