#pragma once

#include <qarn/binaryio/compress_binary_traits.hpp>
#include <qarn/binaryio/ibinary_base.hpp>

#include <memory>

namespace qarn::binaryio {

/// Input stream that inflates one zlib stream (RFC 1950) read from a source stream.
/// Reading starts at construction (inflating ahead), so bad data can fail there already.
/// A source that ends before the zlib stream does is a data error when the missing bytes are read.
class IDecompressBinary : public IBinaryBase {
public:
  explicit IDecompressBinary(IBinaryBase& source, std::size_t bufferSize = CompressBinaryTraits::DefaultBufferSize);
  IDecompressBinary(const IDecompressBinary&) = delete;
  IDecompressBinary& operator=(const IDecompressBinary&) = delete;
  ~IDecompressBinary() override;

  void doRead(byte_type* dest, size_type count) override;
  size_type doTryRead(byte_type* dest, size_type count) override;
  void doIgnore(size_type count) override;
  /// True when the zlib stream has ended and every inflated byte has been delivered.
  bool doEof() const override;
  /// Hands the state word back to the source and drops it, reading nothing further.
  void close();

  std::size_t bufferInSize() const;
  std::size_t bufferOutSize() const;
  bool isOpen() const;

  struct Impl;

private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace qarn::binaryio
