/*
 * Compares a boost::any value with a fixed list and keeps a text of that list for messages.
 */
#pragma once

#include <parameters/constraint.hpp>
#include <parameters/type_name.hpp>

#include <boost/any.hpp>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace qarn::mavo {

/// Admits exactly the listed values of type T.
template <class T>
class ValuesConstraint : public IConstraint {
public:
  explicit ValuesConstraint(std::vector<T> values) : allowedValues(std::move(values)) {
    // An empty list leaves the description empty, and check then refuses every value.
    if (!allowedValues.empty()) {
      std::ostringstream out;
      out << '[';
      // Values a and b of type std::string give "[a,b] (string)".
      for (std::size_t i = 0; i < allowedValues.size(); ++i) out << (i ? "," : "") << allowedValues[i];
      out << "] (" << readableTypeName(typeid(T)) << ')';
      descriptionText = out.str();
    }
  }

  std::string description() const override { return descriptionText; }

  bool check(boost::any const& value) const override {
    // Throws boost::bad_any_cast unless the value holds exactly T; a string literal stored as a
    // char pointer does not count as std::string.
    T const& v = boost::any_cast<T const&>(value);
    return std::find(allowedValues.begin(), allowedValues.end(), v) != allowedValues.end();
  }

private:
  std::vector<T> allowedValues;
  std::string descriptionText;
};

extern template class ValuesConstraint<std::string>;

}  // namespace qarn::mavo
