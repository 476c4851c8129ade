#pragma once

#include <qarn/binaryio/iran_access_binary.hpp>

namespace qarn::binaryio {

class OHeapBinary;

/// Input stream over bytes held elsewhere (a view: it owns nothing). The viewed bytes must
/// stay valid and unchanged while the stream reads them.
class IHeapBinary : public IRanAccessBinary {
public:
  IHeapBinary() = default;
  explicit IHeapBinary(state_type state);
  IHeapBinary(const byte_type* data, size_type length);
  IHeapBinary(const byte_type* data, size_type length, state_type state);
  /// Views the current content of `source`, whatever its write position.
  explicit IHeapBinary(const OHeapBinary& source);
  IHeapBinary(const OHeapBinary& source, state_type state);
  IHeapBinary(const IHeapBinary& other) = default;
  IHeapBinary& operator=(const IHeapBinary& other) = default;
  ~IHeapBinary() override = default;

  /// Views new bytes with the read position back at 0; the state word is kept.
  void assign(const byte_type* data, size_type length);
  void assign(const OHeapBinary& source);

  const byte_type* data() const { return data_; }
  size_type length() const { return length_; }
  size_type remaining() const { return length_ - pos_; }

  void doRead(byte_type* dest, size_type count) override;
  size_type doTryRead(byte_type* dest, size_type count) override;
  void doIgnore(size_type count) override;
  bool doEof() const override { return pos_ == length_; }
  pos_type doGetReadPos() const override;
  void doSetReadPos(origin_type from, pos_type offset) override;
  pos_type doGetReadRange() const override;

private:
  const byte_type* data_ = nullptr;
  size_type length_ = 0;
  size_type pos_ = 0;
};

}  // namespace qarn::binaryio
