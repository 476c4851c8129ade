/*
 * Reads from a block of memory that it points to without copying, so the bytes must stay in place
 * for as long as the reader is used. Reads, skips and seeks share pos_, and the bytes left are
 * computed as length_ - pos_, which relies on pos_ not exceeding length_. doRead delivers the full
 * count or throws, while doTryRead and doIgnore stop at the end.
 */
#include <qarn/binaryio/iheap_binary.hpp>

#include <qarn/binaryio/binary_failure.hpp>
#include <qarn/binaryio/oheap_binary.hpp>

#include "seek_target.hpp"

#include <boost/format.hpp>
#include <boost/numeric/conversion/cast.hpp>
#include <boost/throw_exception.hpp>

#include <algorithm>
#include <cstring>

namespace qarn::binaryio {

IHeapBinary::IHeapBinary(state_type state) : BinaryBase(state) {}

IHeapBinary::IHeapBinary(const byte_type* data, size_type length) { assign(data, length); }

IHeapBinary::IHeapBinary(const byte_type* data, size_type length, state_type state) : BinaryBase(state) {
  assign(data, length);
}

IHeapBinary::IHeapBinary(const OHeapBinary& source) { assign(source); }

IHeapBinary::IHeapBinary(const OHeapBinary& source, state_type state) : BinaryBase(state) { assign(source); }

void IHeapBinary::assign(const byte_type* data, size_type length) {
  // A zero length stores a null pointer and a null pointer stores length 0, so the two members
  // agree on emptiness.
  data_ = length ? data : nullptr;
  length_ = data_ ? length : 0;
  pos_ = 0;
}

void IHeapBinary::assign(const OHeapBinary& source) { assign(source.contents().data(), source.contents().size()); }

void IHeapBinary::doRead(byte_type* dest, size_type count) {
  if (count == 0) return;
  // Comparing with the remainder avoids an overflow in pos_ + count. With length 10 and offset 8,
  // 2 bytes can be read; asking for 3 throws and leaves pos_ at 8.
  if (count > length_ - pos_) {
    const std::string text =
        (boost::format("Trying to read %1% bytes from buffer of size %2% at offset %3%") % count % length_ % pos_).str();
    BOOST_THROW_EXCEPTION(BinaryFailure(text, make_error_code(errc::position_out_of_bounds)));
  }
  std::memcpy(dest, data_ + pos_, count);
  pos_ += count;
}

IHeapBinary::size_type IHeapBinary::doTryRead(byte_type* dest, size_type count) {
  const size_type n = std::min(count, length_ - pos_);
  // Keeps memcpy from being called with the null data_ of an empty reader.
  if (n == 0) return 0;
  std::memcpy(dest, data_ + pos_, n);
  pos_ += n;
  return n;
}

void IHeapBinary::doIgnore(size_type count) { pos_ += std::min(count, length_ - pos_); }

pos_type IHeapBinary::doGetReadPos() const { return boost::numeric_cast<pos_type>(pos_); }

pos_type IHeapBinary::doGetReadRange() const { return boost::numeric_cast<pos_type>(length_); }

void IHeapBinary::doSetReadPos(origin_type from, pos_type offset) {
  const details::SeekResult r = details::seekTarget(from, offset, pos_, length_);
  // An invalid origin is ignored and leaves the position unchanged; only a missing target position
  // throws.
  if (!r.validOrigin) return;
  if (!r.position) BOOST_THROW_EXCEPTION(BinaryFailure("Read position", make_error_code(errc::position_out_of_bounds)));
  pos_ = *r.position;
}

}  // namespace qarn::binaryio
