/*
 * Turns sizes, offsets and counts taken from a block into either a usable value or a
 * Qdx2SqlFileFormatError. CheckInside holds the range test for data within a block, and
 * ReadSequence and CheckEntrySize both go through it, while CheckBlockSize measures against the
 * file itself. No state is kept between calls.
 */
#include "qdx2sql/qdxlib/qdx_util.hpp"

#include "qdx2sql/qdx_blocked_reader.hpp"

#include <qdx2sql/qdx2sql_errors.hpp>

#include <qarn/diag/throw.hpp>

namespace QARN::io::QDX {

using qarn::io::Qdx2SqlFileFormatError;

void CQDXUtil::BlockVerify(const ResourceHeader& header, std::uint16_t expectedType, std::uint64_t offset,
                           std::uint16_t expectedVersion) {
  if (header.type == expectedType && header.version == kFormatVersion) return;
  QARN_THROW(Qdx2SqlFileFormatError("QDX: expected resource type: " + std::to_string(expectedType) +
                                    ", got: " + std::to_string(header.type) +
                                    " current offset: " + std::to_string(offset) +
                                    "; expected version: " + std::to_string(expectedVersion) +
                                    ", got: " + std::to_string(header.version)));
}

void CQDXUtil::ReadSequence(std::string& text, std::uint64_t base, std::uint64_t offset, std::uint64_t length,
                            qarn::io::QDXBlockedReader& reader, std::uint64_t end) {
  // An absent field returns before the bounds check, so it cannot fail on its other value.
  if (offset == 0 || length == 0) return;
  CheckInside(base + offset, length, 1, end, "text field");
  reader.SeekFromBeg(base + offset);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  reader.read(bytes.data(), length);
  // Only the NULs at the end go: the bytes "ab", NUL, "c", NUL, NUL become "ab", NUL, "c". A field
  // of nothing but NULs gives npos and so an empty text.
  const std::size_t last = bytes.find_last_not_of('\0');
  bytes.resize(last == std::string::npos ? 0 : last + 1);
  text = std::move(bytes);
}

void CQDXUtil::CheckBlockSize(const ResourceHeader& header, std::uint64_t start, std::uint64_t fixedBytes,
                              const qarn::io::QDXBlockedReader& reader) {
  if (header.size < fixedBytes) {
    QARN_THROW(Qdx2SqlFileFormatError("QDX: block of type " + std::to_string(header.type) + " at position " +
                                      std::to_string(start) + " has size " + std::to_string(header.size) +
                                      ", less than its fixed part of " + std::to_string(fixedBytes) + " bytes"));
  }
  const std::uint64_t fileSize = reader.fileSize();
  // Compares the size with the room after start, since start + size could wrap. In a file of 1000
  // bytes a block at 900 may have 100 bytes but not 101. The test of start comes first because the
  // subtraction needs start <= fileSize.
  if (start > fileSize || header.size > fileSize - start) {
    QARN_THROW(Qdx2SqlFileFormatError("QDX: block of type " + std::to_string(header.type) + " at position " +
                                      std::to_string(start) + " with size " + std::to_string(header.size) +
                                      " runs past the end of the file (" + std::to_string(fileSize) + " bytes)"));
  }
}

void CQDXUtil::CheckInside(std::uint64_t position, std::uint64_t count, std::uint64_t itemBytes, std::uint64_t end,
                           const char* what) {
  // Divides the room instead of multiplying count by itemBytes, a product that could wrap. From
  // position 100 to end 120 there is room for 20 / 8 = 2 items of 8 bytes, so a count of 3 fails.
  // A count of 0 passes even at position == end.
  const bool fits = position <= end && (itemBytes == 0 || count <= (end - position) / itemBytes);
  if (fits) return;
  QARN_THROW(Qdx2SqlFileFormatError(std::string("QDX: ") + what + " (" + std::to_string(count) + " x " +
                                    std::to_string(itemBytes) + " bytes at position " + std::to_string(position) +
                                    ") runs past the end of its block at position " + std::to_string(end)));
}

void CQDXUtil::CheckEntrySize(std::uint64_t position, std::uint64_t size, std::uint64_t fixedBytes,
                              std::uint64_t end, const char* what) {
  if (size < fixedBytes) {
    QARN_THROW(Qdx2SqlFileFormatError(std::string("QDX: ") + what + " at position " + std::to_string(position) +
                                      " has size " + std::to_string(size) + ", less than its fixed part of " +
                                      std::to_string(fixedBytes) + " bytes"));
  }
  CheckInside(position, size, 1, end, what);
}

void CQDXUtil::TextLengths(const std::uint64_t* offsets, std::size_t count, std::uint64_t final,
                           std::uint64_t* lengths) {
  // Offsets {40, 0, 60, 90} with final 80 give lengths {20, 0, 30, 0}: the first text skips the
  // absent second one and ends at 60, and the last starts beyond final.
  for (std::size_t k = 0; k < count; ++k) {
    const std::uint64_t o = offsets[k];
    lengths[k] = 0;
    if (o == 0) continue;
    std::uint64_t g = final;
    for (std::size_t j = k + 1; j < count; ++j) {
      if (offsets[j] != 0) {
        g = offsets[j];
        break;
      }
    }
    // Offsets may also run backwards, where the unsigned difference would wrap to a huge length.
    lengths[k] = o < g ? g - o : 0;
  }
}

}  // namespace QARN::io::QDX
