#pragma once

#include "qdx2sql/resource_header.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

namespace QARN::io::QDX {

/// Helpers shared by the block readers: header verification, text fields and the bounds every
/// size, offset and count taken from a block must keep.
class CQDXUtil {
 public:
  /// Passes when the header has the expected type and version; otherwise throws
  /// Qdx2SqlFileFormatError "QDX: expected resource type: <t>, got: <t> current offset: <o>;
  /// expected version: <v>, got: <v>". `offset` is only printed.
  static void BlockVerify(const ResourceHeader& header, std::uint16_t expectedType, std::uint64_t offset,
                          std::uint16_t expectedVersion);

  /// Reads the text field of `length` bytes at base + offset and strips its trailing NUL bytes;
  /// an offset or length of 0 leaves `text` unchanged. The text must end at or before `end` (the
  /// end of the block or entry it belongs to), else Qdx2SqlFileFormatError.
  static void ReadSequence(std::string& text, std::uint64_t base, std::uint64_t offset, std::uint64_t length,
                           qarn::io::QDXBlockedReader& reader, std::uint64_t end);

  /// Checks the size of the block at `start` that `header` was read from: at least its fixed part
  /// and within the file; otherwise Qdx2SqlFileFormatError.
  static void CheckBlockSize(const ResourceHeader& header, std::uint64_t start, std::uint64_t fixedBytes,
                             const qarn::io::QDXBlockedReader& reader);

  /// Checks that `count` items of `itemBytes` from `position` end at or before `end`; otherwise
  /// Qdx2SqlFileFormatError naming `what`. Used before any container is sized by the count.
  static void CheckInside(std::uint64_t position, std::uint64_t count, std::uint64_t itemBytes, std::uint64_t end,
                          const char* what);

  /// Checks the size of an entry at `position`: at least its fixed part (so that an entry walk
  /// advances) and ending at or before `end`; otherwise Qdx2SqlFileFormatError naming `what`.
  static void CheckEntrySize(std::uint64_t position, std::uint64_t size, std::uint64_t fixedBytes, std::uint64_t end,
                             const char* what);

  /// The lengths of texts given by offsets alone (no lengths stored): text k runs from its offset
  /// to the next non-zero offset after it, or to `final` when there is none; an offset of 0, or
  /// one not below that limit, gives length 0.
  static void TextLengths(const std::uint64_t* offsets, std::size_t count, std::uint64_t final,
                          std::uint64_t* lengths);
};

}  // namespace QARN::io::QDX
