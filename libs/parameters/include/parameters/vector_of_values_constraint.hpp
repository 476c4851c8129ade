/*
 * Checks every element of a list held in a boost::any against a fixed set of values, and keeps a
 * text of that set for messages.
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

/// Admits lists of T whose every element is one of the listed values; the empty list passes.
template <class T>
class VectorOfValuesConstraint : public IConstraint {
public:
  explicit VectorOfValuesConstraint(std::vector<T> values) : allowedValues(std::move(values)) {
    // With nothing allowed the description stays empty, and only the empty list passes.
    if (!allowedValues.empty()) {
      std::ostringstream out;
      out << '[';
      for (std::size_t i = 0; i < allowedValues.size(); ++i) out << (i ? "," : "") << allowedValues[i];
      // The type named is that of the whole list, so a and b give "[a,b] (list of string)".
      out << "] (" << readableTypeName(typeid(std::vector<T>)) << ')';
      descriptionText = out.str();
    }
  }

  std::string description() const override { return descriptionText; }

  bool check(boost::any const& value) const override {
    auto const& list = boost::any_cast<std::vector<T> const&>(value);
    // With a and b allowed, {a,a} passes and {a,c} fails.
    return std::all_of(list.begin(), list.end(), [this](T const& e) {
      return std::find(allowedValues.begin(), allowedValues.end(), e) != allowedValues.end();
    });
  }

private:
  std::vector<T> allowedValues;
  std::string descriptionText;
};

extern template class VectorOfValuesConstraint<std::string>;

}  // namespace qarn::mavo
