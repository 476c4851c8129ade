#pragma once

#include <parameters/constraint.hpp>
#include <parameters/type_name.hpp>

#include <boost/any.hpp>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace qarn::mavo {

/// Admits lists of T, and lists of lists of T, whose every element lies in [min, max], both
/// bounds included; NaN never passes, the empty list does. A value of any other type throws
/// boost::bad_any_cast.
template <class T>
class VectorOfRangeConstraint : public IConstraint {
public:
  VectorOfRangeConstraint(T minValue, T maxValue) : min(minValue), max(maxValue) {
    std::ostringstream out;
    out << "every element in [" << min << ',' << max << "] (" << readableTypeName(typeid(T)) << ')';
    descriptionText = out.str();
  }

  std::string description() const override { return descriptionText; }

  bool check(boost::any const& value) const override {
    if (auto const* lists = boost::any_cast<std::vector<std::vector<T>>>(&value)) {
      return std::all_of(lists->begin(), lists->end(), [this](std::vector<T> const& list) { return admits(list); });
    }
    return admits(boost::any_cast<std::vector<T> const&>(value));
  }

  T lower() const { return min; }
  T upper() const { return max; }

private:
  bool admits(std::vector<T> const& list) const {
    return std::all_of(list.begin(), list.end(), [this](T const& v) { return min <= v && v <= max; });
  }

  T min;
  T max;
  std::string descriptionText;
};

extern template class VectorOfRangeConstraint<int>;
extern template class VectorOfRangeConstraint<float>;
extern template class VectorOfRangeConstraint<double>;

}  // namespace qarn::mavo
