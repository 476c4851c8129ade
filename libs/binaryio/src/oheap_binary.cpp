/*
 * Writes into a byte vector that grows as needed, at a position that can be moved back to
 * overwrite earlier bytes. Writing advances pos_ past the new bytes, assigning new content puts it
 * at the end, and resize and clear pull it back with the content. Growing or clearing can free the
 * old storage, so pointers into the content must not be kept across such calls.
 */
#include <qarn/binaryio/oheap_binary.hpp>

#include <qarn/binaryio/binary_failure.hpp>

#include "seek_target.hpp"

#include <boost/numeric/conversion/cast.hpp>
#include <boost/throw_exception.hpp>

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>

namespace qarn::binaryio {

OHeapBinary::OHeapBinary(state_type state) : BinaryBase(state) {}

OHeapBinary::OHeapBinary(const byte_type* data, size_type count) { assign(data, count); }

OHeapBinary::OHeapBinary(const byte_type* data, size_type count, state_type state) : BinaryBase(state) {
  assign(data, count);
}

// The position is copied too, so writing to the copy continues where the source stood.
OHeapBinary::OHeapBinary(const OHeapBinary& other)
    : BinaryBase(other), ORanAccessBinary(other), content_(other.content_), pos_(other.pos_) {}

OHeapBinary& OHeapBinary::operator=(const OHeapBinary& other) {
  if (this != &other) {
    setState(other.getState());
    content_ = other.content_;
    pos_ = other.pos_;
  }
  return *this;
}

void OHeapBinary::reserve(size_type count) { content_.reserve(boost::numeric_cast<std::size_t>(count)); }

void OHeapBinary::resize(size_type count) {
  // Growth is filled with zero bytes and leaves the position alone; shrinking from 10 bytes to 4
  // moves a position of 7 back to 4.
  content_.resize(boost::numeric_cast<std::size_t>(count), 0);
  pos_ = std::min(pos_, count);
}

void OHeapBinary::clear() {
  // Swapping with a temporary releases the storage, which content_.clear() would normally keep.
  content_type().swap(content_);
  pos_ = 0;
}

void OHeapBinary::assign(const byte_type* data, size_type count) {
  if (count != 0 && data == content_.data()) return;  // assigning the own content changes nothing
  content_.assign(data, data + count);
  pos_ = content_.size();
}

void OHeapBinary::doWrite(const byte_type* data, size_type count) {
  if (count == 0) return;
  // Subtracting here ensures that pos_ + count below cannot overflow.
  if (count > content_.max_size() - pos_) BOOST_THROW_EXCEPTION(std::length_error("OHeapBinary: write beyond the largest possible content"));
  const size_type end = pos_ + count;
  const auto* first = content_.data();
  // std::less orders even pointers into unrelated arrays, for which the built-in operators promise
  // no result.
  const bool fromOwnContent = !content_.empty() && std::less_equal<>()(first, data) && std::less<>()(data, first + content_.size());
  if (fromOwnContent) {
    // The copy lies outside content_, so the nested call takes the ordinary path and does not
    // recurse again.
    const content_type copy(data, data + count);  // growing may move the bytes being written
    doWrite(copy.data(), count);
    return;
  }
  if (pos_ == content_.size()) {
    content_.insert(content_.end(), data, data + count);  // the common case: appending
  } else {
    // With 10 bytes and pos_ at 8, writing 5 bytes grows the content to 13: two bytes are replaced
    // and three added.
    if (end > content_.size()) content_.resize(end, 0);
    std::memmove(content_.data() + pos_, data, count);
  }
  pos_ = end;
}

pos_type OHeapBinary::doGetWritePos() const { return boost::numeric_cast<pos_type>(pos_); }

pos_type OHeapBinary::doGetWriteRange() const { return boost::numeric_cast<pos_type>(content_.size()); }

void OHeapBinary::doSetWritePos(origin_type from, pos_type offset) {
  const details::SeekResult r = details::seekTarget(from, offset, pos_, content_.size());
  if (!r.validOrigin) return;
  if (!r.position) BOOST_THROW_EXCEPTION(BinaryFailure("Write position", make_error_code(errc::position_out_of_bounds)));
  pos_ = *r.position;
}

// Position and state do not take part in the comparison.
bool equalContents(const OHeapBinary& a, const OHeapBinary& b) { return a.contents() == b.contents(); }

}  // namespace qarn::binaryio
