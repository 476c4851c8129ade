#pragma once

namespace qarn::binaryio {

/// A value of a primitive type with the size and layout of `T`, written and read in its
/// little-endian primitive form. Writing takes it by value, reading fills `value` through a reference.
template <class T>
struct wrapped_type {
  T value;
};

/// Wraps a value for writing: `out << wrap(3u)`.
template <class T>
wrapped_type<T> wrap(T value) {
  return wrapped_type<T>{value};
}

/// Refers to an expected value; reading into it reads a value and checks it against the expected one.
template <class T>
struct expected_type {
  const T& expected;
};

/// `in >> expect(magic)` reads a value and fails unless it equals `magic`.
template <class T>
expected_type<T> expect(const T& value) {
  return expected_type<T>{value};
}

}  // namespace qarn::binaryio
