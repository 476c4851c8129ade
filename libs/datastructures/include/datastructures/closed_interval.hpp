#pragma once

#include <ostream>

namespace qarn::algorithm {

/// An interval whose lower and upper bounds both belong to it. A bound pair with lower > upper
/// is a valid value and contains nothing.
template <class T>
struct ClosedInterval {
  T lower{};
  T upper{};

  ClosedInterval() = default;
  ClosedInterval(T lo, T hi) : lower(lo), upper(hi) {}

  /// lower <= v <= upper; a NaN value (or bound) is never inside.
  bool contains(T const& v) const { return lower <= v && v <= upper; }

  bool operator==(ClosedInterval const&) const = default;
};

template <class T>
std::ostream& operator<<(std::ostream& os, ClosedInterval<T> const& i) {
  return os << '[' << i.lower << ", " << i.upper << ']';
}

}  // namespace qarn::algorithm
