#pragma once

#include <cstdint>
#include <istream>
#include <utility>
#include <vector>

namespace qarn::io::tims {

/// The header of a scan-wise compressed frame block: a reserved word, numScans, and numScans + 1
/// scan offsets relative to the block start. Scan k occupies [O + s[k], O + s[k+1]).
class TdfFrameHeader {
 public:
  /// Largest numScans accepted (0x20000).
  static constexpr std::uint32_t kMaxScans = 131072;

  TdfFrameHeader() = default;

  /// Reads the header at the stream's position, which the caller has set to `offset`. Throws
  /// CorruptFrameDataError for `frameId`: "Error reading 8-byte binary header.", "Maximum number
  /// of scans exceeded.", "Error reading binary scan offsets.", and "Scan offsets not in ascending
  /// order." for an offset below its predecessor. Frame id and
  /// offset count as loaded only once the whole header was read and checked; after a failure
  /// no header is loaded.
  void initFromStream(std::int64_t frameId, std::int64_t offset, std::istream& in);

  /// Marks the header as not loaded.
  void unload() { loaded_ = false; }

  bool isLoadedAt(std::int64_t offset) const { return loaded_ && offset_ == offset; }
  bool loaded() const { return loaded_; }
  std::int64_t frameId() const { return frameId_; }
  std::int64_t offset() const { return offset_; }
  std::uint32_t reservedWord() const { return reserved_; }
  std::uint32_t numScans() const {
    return scanOffsets_.empty() ? 0 : static_cast<std::uint32_t>(scanOffsets_.size() - 1);
  }
  const std::vector<std::uint32_t>& scanOffsets() const { return scanOffsets_; }

  /// (absolute file offset O + s[scan], length s[scan+1] - s[scan]) of a scan's payload.
  /// Throws std::invalid_argument "Scan number out of range." for scan >= numScans.
  std::pair<std::uint64_t, std::uint32_t> getScanStartOffset(std::uint32_t scan) const;

 private:
  std::int64_t frameId_ = -1;
  std::int64_t offset_ = -1;
  bool loaded_ = false;
  std::uint32_t reserved_ = 0;
  std::vector<std::uint32_t> scanOffsets_;
};

}  // namespace qarn::io::tims
