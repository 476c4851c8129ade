#pragma once

#include <sqlite/cppsqlite3_query.hpp>

#include <cstdint>
#include <string>

namespace qarn::io::calibration {

/// The values of one row of a store's table, each checked for its storage class and its range
/// when it is taken: a number column must hold an INTEGER or a REAL (SQLite would read text and
/// blobs as 0 and -inf as a number), NULL only where the caller allows it. A value outside fails
/// with CorruptDataError "Field <column> of table <table>, row <key>, is <what it holds>: <need>.",
/// the row named by one or two key columns and their values. Taking a value allocates nothing;
/// only the failure builds its message.
class CheckedRow {
 public:
  CheckedRow(CppSQLite3Query const& query, char const* table, char const* keyName, std::int64_t key)
      : query_(query), table_(table), keyName_(keyName), key_(key) {}
  CheckedRow(CppSQLite3Query const& query, char const* table, char const* keyName, std::int64_t key,
             char const* secondKeyName, std::int64_t secondKey)
      : query_(query), table_(table), keyName_(keyName), key_(key), secondKeyName_(secondKeyName), secondKey_(secondKey) {}

  /// A finite INTEGER or REAL value of `column` within [lower, upper].
  double real(int column, char const* name, double lower, double upper) const;
  /// As real(), but NULL gives `ifNull`.
  double realOrNull(int column, char const* name, double lower, double upper, double ifNull) const;
  /// An INTEGER value of `column` within [lower, upper]; a REAL is refused too (it would be truncated).
  std::int64_t integer(int column, char const* name, std::int64_t lower, std::int64_t upper) const;
  /// An INTEGER value of `column`, whose range the caller checks.
  std::int64_t integer(int column, char const* name) const;
  /// As integer(), but NULL gives `ifNull`.
  std::int64_t integerOrNull(int column, char const* name, std::int64_t lower, std::int64_t upper,
                             std::int64_t ifNull) const;

 private:
  /// "<key name> <key>[, <second key name> <second key>]".
  std::string rowText() const;
  [[noreturn]] void refuse(int column, char const* name, std::string const& need) const;
  [[noreturn]] void refuseReal(int column, char const* name, double lower, double upper, bool nullAllowed) const;
  [[noreturn]] void refuseInteger(int column, char const* name, std::int64_t lower, std::int64_t upper,
                                  bool nullAllowed) const;

  CppSQLite3Query const& query_;
  char const* table_;
  char const* keyName_;
  std::int64_t key_;
  char const* secondKeyName_ = nullptr;
  std::int64_t secondKey_ = 0;
};

}  // namespace qarn::io::calibration
