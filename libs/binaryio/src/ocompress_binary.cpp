/*
 * Deflates the bytes written to it into one zlib stream and passes the compressed output to a
 * target. Small writes gather in `in`; once that is full, softFlush runs it through `out` to the
 * target. close deflates the remainder, ends the zlib stream and gives the stream state back to
 * the target. The destructor closes a stream that is still open, so the target must live until
 * then.
 */
#include <qarn/binaryio/ocompress_binary.hpp>

#include <qarn/binaryio/binary_failure.hpp>

#include "zlib_error.hpp"

#include <boost/throw_exception.hpp>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace qarn::binaryio {

// Between successful writes, zs.next_in points to the start of `in`, and zs.avail_in, which is
// then below bufferSize, counts the bytes waiting there.
struct OCompressBinary::Impl {
  enum OpenState { open = 0, closing = 1, closed = 2 };

  OCompressBinary& owner;
  OBinaryBase* target;
  OpenState state = open;
  int level;
  int lastResult = Z_OK;
  std::size_t bufferSize;
  std::vector<Bytef> in;
  std::vector<Bytef> out;
  // Zeroed so that deflateInit uses zlib's default allocators.
  z_stream zs{};

  Impl(OCompressBinary& o, OBinaryBase& t, int lvl, std::size_t size)
      : owner(o), target(&t), level(lvl), bufferSize(CompressBinaryTraits::checkedBufferSize(size)) {
    in.resize(bufferSize);
    out.resize(bufferSize);
    const int r = deflateInit(&zs, level);
    if (r == Z_MEM_ERROR) BOOST_THROW_EXCEPTION(std::bad_alloc());
    if (r == Z_STREAM_ERROR) details::throwZlibError("Invalid compression level provided", zs.msg);
    if (r != Z_OK) details::throwZlibError("Unknown error during ZLib initialization", zs.msg);
    zs.next_in = in.data();
    zs.avail_in = 0;
  }

  ~Impl() { deflateEnd(&zs); }

  void writeOut() {
    const std::size_t produced = bufferSize - zs.avail_out;
    if (produced) target->doWrite(out.data(), produced);
  }

  /// Deflates all input zlib holds, writing the output to the target.
  void softFlush() {
    // With Z_NO_FLUSH zlib may hold output back, so consumed input has not necessarily reached the
    // target; finalFlush brings out the rest.
    while (zs.avail_in > 0) {
      zs.next_out = out.data();
      zs.avail_out = static_cast<uInt>(bufferSize);
      lastResult = deflate(&zs, Z_NO_FLUSH);
      if (lastResult != Z_OK) details::throwZlibError("An error occurred during zlib deflation", zs.msg);
      writeOut();
    }
  }

  /// Deflates `count` bytes straight from the caller's memory, in pieces zlib can count.
  void deflateDirect(const Bytef* data, std::size_t count) {
    // avail_in is a uInt, which may be narrower than size_t. For example, 5 GiB goes through in
    // pieces of 2, 2 and 1 GiB.
    constexpr std::size_t maxPiece = 0x80000000u;
    while (count > 0) {
      const std::size_t piece = std::min(count, maxPiece);
      zs.next_in = const_cast<Bytef*>(data);
      zs.avail_in = static_cast<uInt>(piece);
      softFlush();
      data += piece;
      count -= piece;
    }
    // Points zlib back at its own buffer, since the caller's memory need not outlive the call.
    zs.next_in = in.data();
  }

  // Bytes already waiting are deflated before newer ones, which keeps the order. Taking bufferSize
  // as 1000 with 600 bytes waiting, 300 more are just copied; 900 fill the last 400 places, cause
  // a flush and leave 500 waiting; 1500 leave 1100 after the flush, which go to deflateDirect
  // without a copy.
  void write(const Bytef* data, std::size_t n) {
    const std::size_t fill = zs.avail_in;
    const std::size_t room = bufferSize - fill;
    if (n <= room) {
      std::memcpy(in.data() + fill, data, n);
      zs.next_in = in.data();
      zs.avail_in = static_cast<uInt>(fill + n);
      if (zs.avail_in == bufferSize) softFlush();
      zs.next_in = in.data();
      return;
    }
    if (room > 0) std::memcpy(in.data() + fill, data, room);
    zs.next_in = in.data();
    zs.avail_in = static_cast<uInt>(bufferSize);
    softFlush();
    zs.next_in = in.data();
    data += room;
    const std::size_t rest = n - room;
    if (rest >= bufferSize) {
      deflateDirect(data, rest);
    } else {
      std::memcpy(in.data(), data, rest);
      zs.next_in = in.data();
      zs.avail_in = static_cast<uInt>(rest);
    }
  }

  // Z_OK means that `out` filled up before the stream was finished, so the loop repeats with an
  // emptied buffer until Z_STREAM_END. Closing without any write still yields a complete, empty
  // zlib stream.
  void finalFlush() {
    do {
      zs.next_out = out.data();
      zs.avail_out = static_cast<uInt>(bufferSize);
      lastResult = deflate(&zs, Z_FINISH);
      if (lastResult != Z_OK && lastResult != Z_STREAM_END)
        details::throwZlibError("An error occurred during zlib finishing deflation", zs.msg);
      writeOut();
    } while (lastResult == Z_OK);
  }

  void close() {
    // Set before flushing, so that after a throw further writes are refused and the destructor
    // does not try to close again.
    state = closing;
    softFlush();
    finalFlush();
    state = closed;
    target->setState(owner.getState());
    target = nullptr;
  }
};

namespace {
[[noreturn]] void throwInvalidOperation() {
  BOOST_THROW_EXCEPTION(BinaryFailure("", make_error_code(errc::invalid_operation)));
}
}  // namespace

// The state is copied from the target here and written back at the end of close, replacing any
// state set on the target in between.
OCompressBinary::OCompressBinary(OBinaryBase& target, int level, std::size_t bufferSize)
    : BinaryBase(target.getState()), impl_(std::make_unique<Impl>(*this, target, level, bufferSize)) {}

OCompressBinary::~OCompressBinary() {
  if (impl_->state == Impl::open) {
    try {
      impl_->close();
    } catch (const std::exception&) {
      // A destructor must not throw; the failed stream stays in the closing state.
    }
  }
}

void OCompressBinary::doWrite(const byte_type* data, size_type count) {
  // An empty write is accepted even after close, because it returns before the state check.
  if (count == 0) return;
  if (impl_->state != Impl::open) throwInvalidOperation();
  impl_->write(data, static_cast<std::size_t>(count));
}

void OCompressBinary::close() {
  if (impl_->state != Impl::open) throwInvalidOperation();
  impl_->close();
}

std::size_t OCompressBinary::bufferInSize() const { return impl_->bufferSize; }
std::size_t OCompressBinary::bufferOutSize() const { return impl_->bufferSize; }
int OCompressBinary::compressLevel() const { return impl_->level; }
bool OCompressBinary::isOpen() const { return impl_->state == Impl::open; }

}  // namespace qarn::binaryio
