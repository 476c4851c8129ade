/*
 * Stores scans of differing lengths back to back in two parallel arrays, with scan i lying between
 * offsets_[i] and offsets_[i + 1]. A scan is written in three steps: startWriteScan makes room and
 * returns the write pointers, the caller fills them, and endWriteScan records how many values
 * count. Until that last step getScan does not see the scan.
 */
#include <datastructures/data_frame.hpp>

#include <qarn/diag/throw.hpp>

#include <stdexcept>

namespace qarn::algorithm {

template <class TX, class TY>
DataFrame<TX, TY>::DataFrame() : offsets_(1, 0) {}

template <class TX, class TY>
std::pair<TX*, TY*> DataFrame<TX, TY>::startWriteScan(std::size_t n) {
  bool const needScanSlot = scanCount_ >= scanCapacity_;
  // With offsets 0, 3, 5 and n = 4, required is 4 + 5 - 0 = 9 values.
  std::size_t const required = n + offsets_[scanCount_] - offsets_[0];
  // A scan that exactly fills the remaining room fits.
  bool const needValues = required > valueCapacity_;
  if ((needScanSlot || needValues) && !growthAllowed_)
    QARN_THROW(std::runtime_error("reallocation of dataframe not allowed"));
  if (needScanSlot) {
    scanCapacity_ = scanCount_ + 1;
    offsets_.resize(scanCapacity_ + 1, 0);
  }
  if (needValues) {
    // Growth may move both arrays, so pointers and spans handed out earlier must be fetched again.
    valueCapacity_ = required;
    x_.resize(valueCapacity_);
    y_.resize(valueCapacity_);
  }
  std::size_t const at = offsets_[scanCount_];
  return {x_.data() + at, y_.data() + at};
}

template <class TX, class TY>
void DataFrame<TX, TY>::endWriteScan(std::size_t count) {
  // Guards the offsets against a count beyond the room startWriteScan made (or a missing start).
  if (scanCount_ >= scanCapacity_ || count > valueCapacity_ - offsets_[scanCount_])
    QARN_THROW(std::logic_error("DataFrame::endWriteScan: count exceeds the room made by startWriteScan"));
  // A count below the requested n is fine; the next scan starts right behind the values kept.
  offsets_[scanCount_ + 1] = offsets_[scanCount_] + count;
  ++scanCount_;
}

template <class TX, class TY>
void DataFrame<TX, TY>::clear() {
  // Arrays and capacities stay, so refilling within them works even when growth is not allowed.
  scanCount_ = 0;
  offsets_[0] = 0;
}

template <class TX, class TY>
void DataFrame<TX, TY>::testScanRange(std::size_t i) const {
  if (i >= scanCount_) QARN_THROW(std::out_of_range("DataFrame::testScanRange(size_t idx): index is out of range"));
}

template <class TX, class TY>
std::pair<std::span<TX const>, std::span<TY const>> DataFrame<TX, TY>::getScan(std::size_t i) const {
  testScanRange(i);
  std::size_t const from = offsets_[i];
  std::size_t const count = offsets_[i + 1] - from;
  return {std::span<TX const>(x_.data() + from, count), std::span<TY const>(y_.data() + from, count)};
}

template <class TX, class TY>
std::pair<std::span<TX>, std::span<TY>> DataFrame<TX, TY>::getScan(std::size_t i) {
  testScanRange(i);
  std::size_t const from = offsets_[i];
  std::size_t const count = offsets_[i + 1] - from;
  return {std::span<TX>(x_.data() + from, count), std::span<TY>(y_.data() + from, count)};
}

template class DataFrame<int, int>;

}  // namespace qarn::algorithm
