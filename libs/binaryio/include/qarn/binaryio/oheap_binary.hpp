#pragma once

#include <qarn/binaryio/oran_access_binary.hpp>

#include <vector>

namespace qarn::binaryio {

/// Output stream into a growable in-memory byte vector. Writes go to the write position,
/// overwriting and growing the content as needed; the content is independent of the position.
class OHeapBinary : public ORanAccessBinary {
public:
  using content_type = std::vector<byte_type>;

  OHeapBinary() = default;
  explicit OHeapBinary(state_type state);
  /// Copies `count` bytes and puts the write position at their end.
  OHeapBinary(const byte_type* data, size_type count);
  OHeapBinary(const byte_type* data, size_type count, state_type state);
  OHeapBinary(const OHeapBinary& other);
  OHeapBinary& operator=(const OHeapBinary& other);
  ~OHeapBinary() override = default;

  void reserve(size_type count);
  /// New bytes are zero; a write position beyond the new size moves to it.
  void resize(size_type count);
  /// Drops the content, releasing its storage.
  void clear();
  /// Replaces the content by a copy of the bytes; the position goes to the end.
  void assign(const byte_type* data, size_type count);
  void append(const byte_type* data, size_type count) { doWrite(data, count); }

  const content_type& contents() const { return content_; }
  size_type size() const { return content_.size(); }

  void doWrite(const byte_type* data, size_type count) override;
  pos_type doGetWritePos() const override;
  void doSetWritePos(origin_type from, pos_type offset) override;
  pos_type doGetWriteRange() const override;

private:
  content_type content_;
  size_type pos_ = 0;
};

/// True when both contents hold the same bytes; positions and state words are not compared.
bool equalContents(const OHeapBinary& a, const OHeapBinary& b);

}  // namespace qarn::binaryio
