#pragma once

#include <qarn/binaryio/byte_order.hpp>
#include <qarn/binaryio/ibinary_base.hpp>
#include <qarn/binaryio/obinary_base.hpp>
#include <qarn/binaryio/wrapped_type.hpp>

#include <type_traits>

namespace qarn::binaryio {

/// Arithmetic types with a primitive stream form (bool as one byte, the rest little-endian).
template <class T>
concept Primitive = std::is_arithmetic_v<T>;

template <Primitive T>
OBinaryBase& operator<<(OBinaryBase& out, wrapped_type<T> w) {
  if constexpr (std::is_same_v<T, bool>) {
    const BinaryBase::byte_type b = w.value ? 1 : 0;
    out.doWrite(&b, 1);
  } else {
    internals::swapToFromLittleEndian(&w.value, 1);
    out.doWrite(reinterpret_cast<const BinaryBase::byte_type*>(&w.value), sizeof(T));
  }
  return out;
}

template <Primitive T>
IBinaryBase& operator>>(IBinaryBase& in, wrapped_type<T>& w) {
  if constexpr (std::is_same_v<T, bool>) {
    BinaryBase::byte_type b = 0;
    in.doRead(&b, 1);
    w.value = b != 0;
  } else {
    in.doRead(reinterpret_cast<BinaryBase::byte_type*>(&w.value), sizeof(T));
    internals::swapToFromLittleEndian(&w.value, 1);
  }
  return in;
}

/// Plain arithmetic values are written in their primitive form.
template <Primitive T>
OBinaryBase& operator<<(OBinaryBase& out, T value) {
  return out << wrapped_type<T>{value};
}

/// Plain arithmetic variables are read from their primitive form.
template <Primitive T>
IBinaryBase& operator>>(IBinaryBase& in, T& value) {
  wrapped_type<T> w{};
  in >> w;
  value = w.value;
  return in;
}

}  // namespace qarn::binaryio
