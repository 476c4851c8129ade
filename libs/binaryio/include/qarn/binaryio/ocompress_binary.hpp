#pragma once

#include <qarn/binaryio/compress_binary_traits.hpp>
#include <qarn/binaryio/obinary_base.hpp>

#include <memory>

namespace qarn::binaryio {

/// Output stream that deflates everything written to it into one zlib stream (RFC 1950) on a
/// target stream. `close` (or the destructor) finishes the zlib stream and hands the state word back.
class OCompressBinary : public OBinaryBase {
public:
  /// `level`: zlib's -1 (default) or 0 to 9.
  OCompressBinary(OBinaryBase& target, int level = -1,
                  std::size_t bufferSize = CompressBinaryTraits::DefaultBufferSize);
  OCompressBinary(const OCompressBinary&) = delete;
  OCompressBinary& operator=(const OCompressBinary&) = delete;
  /// Closes an open stream, swallowing failures; never throws.
  ~OCompressBinary() override;

  void doWrite(const byte_type* data, size_type count) override;
  void close();

  std::size_t bufferInSize() const;
  std::size_t bufferOutSize() const;
  int compressLevel() const;
  bool isOpen() const;

  struct Impl;

private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace qarn::binaryio
