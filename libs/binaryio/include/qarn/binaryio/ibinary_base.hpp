#pragma once

#include <qarn/binaryio/binary_base.hpp>

#include <limits>

namespace qarn::binaryio {

/// Input role: a source of bytes.
class IBinaryBase : public virtual BinaryBase {
public:
  /// The count for `doIgnore` that skips everything up to the end.
  static constexpr size_type ignoreAll = std::numeric_limits<size_type>::max();

  /// Reads exactly `count` bytes or fails.
  virtual void doRead(byte_type* dest, size_type count) = 0;
  /// Reads up to `count` bytes and returns how many were read (fewer only at the end of the input).
  virtual size_type doTryRead(byte_type* dest, size_type count) = 0;
  /// Skips up to `count` bytes (`ignoreAll`: everything); never fails at the end.
  virtual void doIgnore(size_type count) = 0;
  virtual bool doEof() const = 0;
  virtual ~IBinaryBase() = default;

  void read(void* dest, size_type count) { doRead(static_cast<byte_type*>(dest), count); }
  size_type tryRead(void* dest, size_type count) { return doTryRead(static_cast<byte_type*>(dest), count); }
  void ignore(size_type count = ignoreAll) { doIgnore(count); }
  bool eof() const { return doEof(); }

protected:
  IBinaryBase() = default;
  IBinaryBase(const IBinaryBase&) = default;
  IBinaryBase& operator=(const IBinaryBase&) = default;
};

}  // namespace qarn::binaryio
