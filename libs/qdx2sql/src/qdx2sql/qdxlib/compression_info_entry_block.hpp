#pragma once

#include <boost/uuid/uuid.hpp>

#include <array>
#include <cstdint>
#include <string>

namespace qarn::io {
class QDXBlockedReader;
}

namespace QARN::io::QDX {

/// One entry of the compression information: the id of the array compressor the acquisition
/// uses and its name.
class CompressionInfoEntryBlock {
 public:
  static constexpr std::uint32_t kFixedBytes = 24;

  std::uint16_t entrySize = 0;
  std::uint16_t nameLength = 0;
  /// The 16 id bytes as stored: a little-endian u32 and two u16, then 8 bytes in order.
  std::array<std::uint8_t, 16> storedId{};
  std::string name;

  /// Reads the entry at the reader's stream position and leaves the stream at the next entry.
  /// The entry and its name must end at or before `blockEnd`.
  void Read(qarn::io::QDXBlockedReader& reader, std::uint64_t blockEnd);

  /// The compressor id with its first three fields turned to big-endian (the uuid's own order).
  boost::uuids::uuid CompressorId() const;
  /// The compressor id in canonical lower-case form, "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx".
  std::string CompressorIdText() const;
};

}  // namespace QARN::io::QDX
