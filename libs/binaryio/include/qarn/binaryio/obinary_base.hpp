#pragma once

#include <qarn/binaryio/binary_base.hpp>

namespace qarn::binaryio {

/// Output role: a sink of bytes.
class OBinaryBase : public virtual BinaryBase {
public:
  /// Writes `count` bytes; a count of 0 does nothing.
  virtual void doWrite(const byte_type* data, size_type count) = 0;
  virtual ~OBinaryBase() = default;

  void write(const void* data, size_type count) { doWrite(static_cast<const byte_type*>(data), count); }

protected:
  OBinaryBase() = default;
  OBinaryBase(const OBinaryBase&) = default;
  OBinaryBase& operator=(const OBinaryBase&) = default;
};

}  // namespace qarn::binaryio
