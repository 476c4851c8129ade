#pragma once

#include <cstddef>
#include <span>
#include <utility>
#include <vector>

namespace qarn::algorithm {

/// A frame of scans in three flat arrays: x values, y values and scan start offsets. A reader
/// writes scan after scan (startWriteScan, then endWriteScan) and reuses the buffer for the next
/// frame after `clear` without allocating once it has the frame's shape. Instantiated for
/// <int, int> (raw time-of-flight index, intensity).
template <class TX, class TY>
class DataFrame {
public:
  /// Empty buffer: no values, offsets {0}, no scans, growth allowed.
  DataFrame();

  /// Makes room for one more scan of up to `n` values and returns where its x and y values go.
  /// Without growth allowed, a scan slot or value room beyond the capacities throws
  /// std::runtime_error "reallocation of dataframe not allowed" and leaves the buffer unchanged.
  std::pair<TX*, TY*> startWriteScan(std::size_t n);

  /// Ends the scan begun by startWriteScan with `count` values (at most the n given there). A
  /// count beyond the room made, or a call without a started scan, throws std::logic_error.
  void endWriteScan(std::size_t count);

  /// Forgets the scans; capacities and storage stay for the next frame.
  void clear();

  std::size_t numScans() const { return scanCount_; }

  /// x and y values of scan i; i not below numScans() throws std::out_of_range.
  std::pair<std::span<TX const>, std::span<TY const>> getScan(std::size_t i) const;
  std::pair<std::span<TX>, std::span<TY>> getScan(std::size_t i);

  /// Throws std::out_of_range "DataFrame::testScanRange(size_t idx): index is out of range" when
  /// i is not below numScans().
  void testScanRange(std::size_t i) const;

  bool growthAllowed() const { return growthAllowed_; }
  void setGrowthAllowed(bool allowed) { growthAllowed_ = allowed; }

  std::size_t scanCapacity() const { return scanCapacity_; }
  std::size_t valueCapacity() const { return valueCapacity_; }
  std::vector<std::size_t> const& offsets() const { return offsets_; }

private:
  std::vector<TX> x_;
  std::vector<TY> y_;
  std::vector<std::size_t> offsets_;
  std::size_t scanCapacity_ = 0;
  std::size_t valueCapacity_ = 0;
  std::size_t scanCount_ = 0;
  bool growthAllowed_ = true;
};

extern template class DataFrame<int, int>;

}  // namespace qarn::algorithm
