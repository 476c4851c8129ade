/*
 * Picks the statement's bind call by the kind of value held, and renders the same value as text
 * for failure messages.
 */
#include <sqlite/cppsqlite_bound_value.hpp>

#include <sqlite/cppsqlite3_statement.hpp>

#include <qarn/diag/throw.hpp>

#include <sstream>
#include <stdexcept>

namespace qarn::cppsqlite {

BoundValue::BoundValue(char const* text) {
  // Tested first, because building a std::string from a null pointer is undefined.
  if (text == nullptr) QARN_THROW(std::invalid_argument("A text bound to a query is a null pointer; bind nullptr for NULL."));
  value_ = std::string(text);
}

void BoundValue::outOfRange() {
  QARN_THROW(std::out_of_range("A value bound to a query is above the signed 64-bit range."));
}

void BoundValue::bindTo(CppSQLite3Statement& statement, int index) const {
  if (auto const* integer = std::get_if<long long>(&value_)) {
    statement.bind(index, *integer);
  } else if (auto const* number = std::get_if<double>(&value_)) {
    statement.bind(index, *number);
  } else if (auto const* text = std::get_if<std::string>(&value_)) {
    statement.bind(index, std::string_view(*text));
  } else {
    // What remains is nullptr_t, the variant's first alternative and so its default.
    statement.bindNull(index);
  }
}

std::string BoundValue::describe() const {
  if (auto const* integer = std::get_if<long long>(&value_)) return std::to_string(*integer);
  if (auto const* number = std::get_if<double>(&value_)) {
    std::ostringstream text;
    // Seventeen significant digits keep different doubles apart in messages: 0.5 prints as 0.5,
    // but 0.1 as 0.10000000000000001.
    text.precision(17);
    text << *number;
    return text.str();
  }
  if (auto const* text = std::get_if<std::string>(&value_)) return "'" + *text + "'";
  return "NULL";
}

}  // namespace qarn::cppsqlite
