/*
 * Checks a single boost::any value against a closed interval and words that interval for messages.
 * The text is built once at construction, and check only compares.
 */
#pragma once

#include <parameters/constraint.hpp>
#include <parameters/type_name.hpp>

#include <boost/any.hpp>

#include <sstream>
#include <string>

namespace qarn::mavo {

/// Admits values of type T in [min, max], both bounds included; NaN never passes.
template <class T>
class RangeConstraint : public IConstraint {
public:
  RangeConstraint(T minValue, T maxValue) : min(minValue), max(maxValue) {
    std::ostringstream out;
    // Bounds 0 and 1 of type double give "in [0,1] (double)".
    out << "in [" << min << ',' << max << "] (" << readableTypeName(typeid(T)) << ')';
    descriptionText = out.str();
  }

  std::string description() const override { return descriptionText; }

  bool check(boost::any const& value) const override {
    // The type must match exactly: an int held for a double range throws boost::bad_any_cast.
    T const& v = boost::any_cast<T const&>(value);
    return min <= v && v <= max;
  }

  T lower() const { return min; }
  T upper() const { return max; }

private:
  T min;
  T max;
  std::string descriptionText;
};

extern template class RangeConstraint<int>;
extern template class RangeConstraint<double>;

}  // namespace qarn::mavo
