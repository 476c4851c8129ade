#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <random>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace qarn::calibration::test {

/// The message of the exception of type E that `f` throws; a marker text when it throws nothing
/// or something else, so a comparison with the expected message fails readably.
template <class E, class F>
std::string messageOf(F&& f) {
  try {
    f();
  } catch (std::exception const& e) {
    std::string const what = e.what();
    if (dynamic_cast<E const*>(&e) != nullptr) return what;
    return "<other exception: " + what + ">";
  }
  return "<no exception>";
}

inline std::uint64_t bitsOf(double v) { return std::bit_cast<std::uint64_t>(v); }

/// The dynamic type of `object`. Taken from a reference, so that the expression naming the object
/// (a smart pointer's dereference, a factory call) is evaluated once, as an ordinary argument.
template <class T>
std::type_index dynamicType(T const& object) {
  return std::type_index(typeid(object));
}

/// Finite doubles of every kind: the edge values (both zeros, the smallest subnormal, the largest
/// subnormal, the smallest normal, the largest, their negatives, values with long decimal forms)
/// and then random bit patterns, a third of them subnormal, of both signs.
inline std::vector<double> finiteDoubles(std::size_t randomCount, std::uint64_t seed = 20240607) {
  using L = std::numeric_limits<double>;
  std::vector<double> values{0.0,
                             -0.0,
                             L::denorm_min(),
                             -L::denorm_min(),
                             std::bit_cast<double>(std::uint64_t{0x000FFFFFFFFFFFFF}),
                             L::min(),
                             -L::min(),
                             L::max(),
                             L::lowest(),
                             L::epsilon(),
                             0.1,
                             -1.0 / 3.0,
                             1e12 / 3e11,
                             123456789.123456789};
  std::mt19937_64 rng(seed);
  while (values.size() < randomCount + 14) {
    std::uint64_t bits = rng();
    if (values.size() % 3 == 0) bits &= 0x800FFFFFFFFFFFFFull;  // exponent 0: subnormal (or zero)
    double const v = std::bit_cast<double>(bits);
    if (std::isfinite(v)) values.push_back(v);
  }
  return values;
}

}  // namespace qarn::calibration::test
