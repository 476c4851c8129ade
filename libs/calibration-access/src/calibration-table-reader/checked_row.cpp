/*
 * Reads a column of the current query row as a number, but only if its storage class and value are
 * acceptable; otherwise a CorruptDataError names the field, the table, the row, what is held and
 * what is needed. The range-checked readers pass a failure to refuseReal or refuseInteger, which
 * word the requirement, and refuse does the throwing. Nothing is clamped or converted from text,
 * though a stored integer is accepted where a real is asked for.
 */
#include <calibration-table-reader/checked_row.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/io/calibration/corrupt_data_error.hpp>

#include <sqlite3.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>

namespace qarn::io::calibration {

namespace {

// Seventeen significant digits tell any two doubles apart, so a value just outside a limit does
// not print like the limit itself. The price is that 0.1 shows as 0.10000000000000001.
std::string shown(double value) {
  std::ostringstream text;
  text.precision(17);
  text << value;
  return text.str();
}

/// What a refused value holds: its storage class, or the number itself.
std::string held(CppSQLite3Query const& query, int column) {
  switch (query.fieldDataType(column)) {
    case SQLITE_NULL:
      return "NULL";
    case SQLITE_TEXT:
      return "text";
    case SQLITE_BLOB:
      return "a blob";
    case SQLITE_INTEGER:
      return std::to_string(query.getInt64Field(column));
    default:
      return shown(query.getFloatField(column));
  }
}

}  // namespace

double CheckedRow::real(int column, char const* name, double lower, double upper) const {
  int const type = query_.fieldDataType(column);
  if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
    double const value = query_.getFloatField(column);
    // Both limits are inclusive. A NaN would fail the comparisons and be refused.
    if (value >= lower && value <= upper) return value;
  }
  // Does not return, which is why no return statement follows.
  refuseReal(column, name, lower, upper, false);
}

double CheckedRow::realOrNull(int column, char const* name, double lower, double upper, double ifNull) const {
  int const type = query_.fieldDataType(column);
  // The substitute is returned without a range check, so a caller may choose one outside lower to
  // upper to tell NULL from any stored value.
  if (type == SQLITE_NULL) return ifNull;
  if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
    double const value = query_.getFloatField(column);
    if (value >= lower && value <= upper) return value;
  }
  refuseReal(column, name, lower, upper, true);
}

std::int64_t CheckedRow::integer(int column, char const* name, std::int64_t lower, std::int64_t upper) const {
  // A value stored as floating point is refused even when it is whole, such as 5.0.
  if (query_.fieldDataType(column) == SQLITE_INTEGER) {
    std::int64_t const value = query_.getInt64Field(column);
    if (value >= lower && value <= upper) return value;
  }
  refuseInteger(column, name, lower, upper, false);
}

std::int64_t CheckedRow::integerOrNull(int column, char const* name, std::int64_t lower, std::int64_t upper,
                                       std::int64_t ifNull) const {
  int const type = query_.fieldDataType(column);
  if (type == SQLITE_NULL) return ifNull;
  if (type == SQLITE_INTEGER) {
    std::int64_t const value = query_.getInt64Field(column);
    if (value >= lower && value <= upper) return value;
  }
  refuseInteger(column, name, lower, upper, true);
}

// Accepts the full 64-bit range; a caller that needs a narrower type checks the range itself, as
// the mobility builder does.
std::int64_t CheckedRow::integer(int column, char const* name) const {
  if (query_.fieldDataType(column) == SQLITE_INTEGER) return query_.getInt64Field(column);
  refuse(column, name, "an integer");
}

std::string CheckedRow::rowText() const {
  // Gives "Id 7" for a key named Id, with the second name and value added after a comma when there
  // is a second key.
  std::string row = std::string(keyName_) + " " + std::to_string(key_);
  if (secondKeyName_ != nullptr) row += ", " + std::string(secondKeyName_) + " " + std::to_string(secondKey_);
  return row;
}

void CheckedRow::refuse(int column, char const* name, std::string const& need) const {
  // The column is read again for the message, so the query must still stand on the refused row.
  QARN_THROW(CorruptDataError("Field " + std::string(name) + " of table " + table_ + ", row " + rowText() + ", is " +
                              held(query_, column) + ": " + need + " is needed."));
}

void CheckedRow::refuseReal(int column, char const* name, double lower, double upper, bool nullAllowed) const {
  constexpr double kLargest = std::numeric_limits<double>::max();
  std::string need = "a finite number";
  // A limit at or beyond the largest double counts as no limit and is left out: lower 0 with no
  // upper limit reads "a finite number of at least 0", while 0 and 10 read "a finite number from 0
  // to 10".
  if (lower > -kLargest && upper < kLargest) {
    need += " from " + shown(lower) + " to " + shown(upper);
  } else if (lower > -kLargest) {
    need += " of at least " + shown(lower);
  } else if (upper < kLargest) {
    need += " of at most " + shown(upper);
  }
  refuse(column, name, need + (nullAllowed ? " or NULL" : ""));
}

void CheckedRow::refuseInteger(int column, char const* name, std::int64_t lower, std::int64_t upper,
                               bool nullAllowed) const {
  refuse(column, name,
         "an integer from " + std::to_string(lower) + " to " + std::to_string(upper) + (nullAllowed ? " or NULL" : ""));
}

}  // namespace qarn::io::calibration
