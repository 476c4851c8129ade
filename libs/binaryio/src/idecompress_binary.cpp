#include <qarn/binaryio/idecompress_binary.hpp>

#include <qarn/binaryio/binary_failure.hpp>

#include "zlib_error.hpp"

#include <boost/throw_exception.hpp>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace qarn::binaryio {

struct IDecompressBinary::Impl {
  IDecompressBinary& owner;
  IBinaryBase* source;
  bool sourceExhausted = false;  // a read from the source returned fewer bytes than asked
  bool streamEnded = false;      // zlib reported the end of the stream
  bool truncated = false;        // the source ended before the zlib stream did
  std::size_t bufferSize;
  std::vector<Bytef> in;
  std::vector<Bytef> out;
  std::size_t cursor = 0;    // next byte of `out` to deliver
  std::size_t produced = 0;  // end of the inflated bytes in `out`
  z_stream zs{};

  Impl(IDecompressBinary& o, IBinaryBase& s, std::size_t size)
      : owner(o), source(&s), bufferSize(CompressBinaryTraits::checkedBufferSize(size)) {
    in.resize(bufferSize);
    out.resize(bufferSize);
    zs.next_in = in.data();
    zs.avail_in = 0;
    const int r = inflateInit(&zs);
    if (r == Z_MEM_ERROR) BOOST_THROW_EXCEPTION(std::bad_alloc());
    if (r != Z_OK) details::throwZlibError("Unknown error during ZLib initialization", zs.msg);
  }

  ~Impl() { inflateEnd(&zs); }

  bool atEnd() const { return cursor == produced && (streamEnded || truncated); }

  /// Inflates ahead into the drained output buffer until it is full, the input runs out or the
  /// zlib stream ends.
  void inflateAhead() {
    if (streamEnded || truncated) return;
    cursor = 0;
    produced = 0;
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(bufferSize);
    while (true) {
      if (zs.avail_in == 0 && !sourceExhausted) {
        if (!source) BOOST_THROW_EXCEPTION(BinaryFailure("", make_error_code(errc::invalid_operation)));
        const auto n = static_cast<std::size_t>(source->doTryRead(in.data(), bufferSize));
        if (n < bufferSize) sourceExhausted = true;
        zs.next_in = in.data();
        zs.avail_in = static_cast<uInt>(n);
      }
      // Called even without input: zlib may still hold output that did not fit the last time.
      const int r = inflate(&zs, Z_NO_FLUSH);
      produced = bufferSize - zs.avail_out;
      if (r == Z_STREAM_END) {
        streamEnded = true;
        break;
      }
      if (r == Z_BUF_ERROR && zs.avail_in == 0 && sourceExhausted) {
        // No progress possible and no input left: the source ended inside the zlib stream.
        truncated = true;
        break;
      }
      if (r != Z_OK) {
        // Z_NEED_DICT has no message of zlib's own; name it so the failure is understandable.
        details::throwZlibError("An error occurred during zlib inflation",
                                r == Z_NEED_DICT ? "preset dictionary required" : zs.msg);
      }
      if (zs.avail_out == 0) break;
    }
  }

  /// Copies up to `count` inflated bytes to `dest` (null: drop them) and returns how many.
  std::size_t deliver(Bytef* dest, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
      if (cursor == produced) {
        if (streamEnded || truncated) break;
        inflateAhead();
        continue;
      }
      const std::size_t k = std::min(count - done, produced - cursor);
      if (dest) std::memcpy(dest + done, out.data() + cursor, k);
      cursor += k;
      done += k;
    }
    // Keep the buffer filled ahead so that the end of the stream is known as early as possible.
    if (cursor == produced) inflateAhead();
    return done;
  }

  [[noreturn]] static void throwTruncated() {
    details::throwZlibError("An error occurred during zlib inflation", "compressed stream ends before its end marker");
  }
};

IDecompressBinary::IDecompressBinary(IBinaryBase& source, std::size_t bufferSize)
    : BinaryBase(source.getState()), impl_(std::make_unique<Impl>(*this, source, bufferSize)) {
  impl_->inflateAhead();
}

IDecompressBinary::~IDecompressBinary() {
  if (impl_->source) impl_->source->setState(getState());
}

IDecompressBinary::size_type IDecompressBinary::doTryRead(byte_type* dest, size_type count) {
  if (count == 0) return 0;
  const std::size_t n = impl_->deliver(dest, static_cast<std::size_t>(count));
  if (n < count && impl_->truncated) Impl::throwTruncated();
  return n;
}

void IDecompressBinary::doRead(byte_type* dest, size_type count) {
  if (doTryRead(dest, count) < count)
    BOOST_THROW_EXCEPTION(BinaryFailure("Read position", make_error_code(errc::position_out_of_bounds)));
}

void IDecompressBinary::doIgnore(size_type count) {
  if (impl_->atEnd() && !impl_->truncated) return;
  const std::size_t n = impl_->deliver(nullptr, static_cast<std::size_t>(count));
  if (n < count && impl_->truncated) Impl::throwTruncated();
}

bool IDecompressBinary::doEof() const { return impl_->cursor == impl_->produced && impl_->streamEnded; }

void IDecompressBinary::close() {
  if (!impl_->source) return;
  impl_->source->setState(getState());
  impl_->source = nullptr;
}

std::size_t IDecompressBinary::bufferInSize() const { return impl_->bufferSize; }
std::size_t IDecompressBinary::bufferOutSize() const { return impl_->bufferSize; }
bool IDecompressBinary::isOpen() const { return impl_->source != nullptr; }

}  // namespace qarn::binaryio
