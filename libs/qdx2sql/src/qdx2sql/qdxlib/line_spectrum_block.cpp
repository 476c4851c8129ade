/*
 * Selects one field of a peak list and reads its values as doubles. ReadHeaderAndSeekToFieldData
 * decodes both headers, checks the line count against the block size, stores the field's format,
 * count and position, and leaves the stream at the first value. ReadFieldValues then relies on
 * that stored selection and on the stream position, so the two are called in this order, once for
 * each field.
 */
#include "qdx2sql/qdxlib/line_spectrum_block.hpp"

#include "qdx2sql/le_bytes.hpp"
#include "qdx2sql/qdx_blocked_reader.hpp"
#include "qdx2sql/qdxlib/qdx_util.hpp"

#include <qdx2sql/qdx2sql_errors.hpp>

#include <qarn/diag/throw.hpp>

#include <algorithm>
#include <array>
#include <string>
#include <stdexcept>

namespace QARN::io::QDX {

bool LineSpectrumBlock::ReadHeaderAndSeekToFieldData(qarn::io::QDXBlockedReader& reader, std::uint8_t fieldId) {
  const std::uint64_t start = reader.tell();
  std::array<std::uint8_t, kHeaderBytes> fixed{};
  reader.read(fixed.data(), fixed.size());
  header = ResourceHeader::decode(fixed.data());
  CQDXUtil::BlockVerify(header, kResourceType, start + kHeaderBytes, kFormatVersion);
  CQDXUtil::CheckBlockSize(header, start, kHeaderBytes, reader);
  lineLayout = loadLE<std::uint32_t>(fixed.data() + 20);
  lineCount = loadLE<std::uint32_t>(fixed.data() + 24);
  posFirstIon = loadLE<float>(fixed.data() + 32);
  posLastIon = loadLE<float>(fixed.data() + 36);
  minIntensity = loadLE<float>(fixed.data() + 40);
  maxIntensity = loadLE<float>(fixed.data() + 44);
  totalIonCurrent = loadLE<float>(fixed.data() + 48);

  // Field offsets count from here, the start of the extended header, not from the block's start.
  const std::uint64_t x = start + kHeaderBytes;
  const std::uint64_t end = start + header.size;
  std::uint32_t offset = 0;
  std::uint32_t format = kFloatValues;
  std::array<std::uint32_t, 6> fieldOffsets{};
  std::uint32_t extendedBytes = 0;
  // Reads the extended header into the member for its layout and copies out what the code after
  // the switch needs, so that code does not depend on the template types.
  const auto selectIn = [&](auto& extended) {
    using Extended = typename std::remove_reference_t<decltype(extended)>::element_type;
    extended = std::make_shared<Extended>();
    CQDXUtil::CheckInside(x, 1, Extended::kBytes, end, "extended line header");
    extended->Read(reader);
    // FieldOffset indexes without a check of its own, so ids outside 16 to 21 must stop here.
    if (fieldId < Extended::kFirstField || fieldId >= Extended::kFirstField + Extended::kFieldCount) {
      QARN_THROW(std::invalid_argument("Requested field ID out of range: #" + std::to_string(fieldId)));
    }
    offset = extended->FieldOffset(fieldId);
    fieldOffsets = extended->fieldOffsets;
    extendedBytes = Extended::kBytes;
  };
  switch (lineLayout) {
    case 1:
      selectIn(floatLines);
      format = kFloatValues;
      break;
    case 2:
      selectIn(doubleLines);
      format = kDoubleValues;
      break;
    case 3:
      selectIn(mixedLines);
      // In the mixed layout only the positions, field 16, are stored as doubles.
      format = fieldId == 16 ? kDoubleValues : kFloatValues;
      break;
    default:
      QARN_THROW(qarn::io::Qdx2SqlFileFormatError("Shouldn't happen"));
  }

  fieldFormat_ = format;
  // Passes the widths of a position and of an attribute: 4 and 4 for layout 1, 8 and 8 for layout
  // 2, 8 and 4 for layout 3.
  const auto checkCount = [&] {
    checkLineCountFitsSize(fieldOffsets, extendedBytes, lineLayout == 1 ? 4 : 8, lineLayout == 2 ? 8 : 4, start);
  };
  // The line count is checked for an absent field too. The stream is not moved to any field data
  // in this case.
  if (offset == 0) {
    checkCount();
    fieldCount_ = 0;
    fieldPosition_ = 0;
    return false;
  }
  const std::uint64_t valueBytes = format == kDoubleValues ? 8 : 4;
  CQDXUtil::CheckInside(x + offset, lineCount, valueBytes, end, "line field values");
  checkCount();
  reader.SeekFromBeg(x + offset);
  fieldCount_ = lineCount;
  fieldPosition_ = reader.tell();
  return true;
}

void LineSpectrumBlock::checkLineCountFitsSize(const std::array<std::uint32_t, 6>& fieldOffsets,
                                               std::uint32_t extendedBytes, std::uint32_t positionBytes,
                                               std::uint32_t attributeBytes, std::uint64_t start) const {
  // Every present field holds one value per line, and the block holds nothing else behind its
  // two headers: a line count that does not fill the block exactly is not the block's own. (A
  // count too large for the block is refused as well when a field is read.)
  std::uint64_t valueBytes = 0;
  // Example: layout 3 with fields 16 and 17 takes 8 + 4 = 12 bytes a line, so 100 lines need 1200
  // bytes and a header size of 52 + 40 + 1200 = 1292.
  for (std::size_t i = 0; i < fieldOffsets.size(); ++i) {
    if (fieldOffsets[i] != 0) valueBytes += i == 0 ? positionBytes : attributeBytes;
  }
  // The minimum keeps the unsigned subtraction from wrapping when fewer than extendedBytes bytes
  // follow the first header; held is then 0.
  const std::uint64_t held = header.size - kHeaderBytes - std::min<std::uint64_t>(header.size - kHeaderBytes, extendedBytes);
  const std::uint64_t needed = valueBytes * lineCount;
  if (needed == held) return;
  std::string fields;
  for (std::size_t i = 0; i < fieldOffsets.size(); ++i) {
    if (fieldOffsets[i] != 0) fields += (fields.empty() ? "" : ", ") + std::to_string(16 + i);
  }
  QARN_THROW(qarn::io::Qdx2SqlFileFormatError(
      "QDX: the line spectrum block at position " + std::to_string(start) + " (size " + std::to_string(header.size) +
      ") claims " + std::to_string(lineCount) + " lines in its line count (block offset 24), which its arrays (fields " +
      (fields.empty() ? std::string("none") : fields) + ": " + std::to_string(valueBytes) + " bytes a line) fill with " +
      std::to_string(needed) + " bytes, but the block holds " + std::to_string(held) +
      " bytes behind its headers: the line count does not fit the block's size"));
}

// Reads from the current stream position and does not seek to fieldPosition_, so a caller that has
// moved the reader since the selection must seek back first.
void LineSpectrumBlock::ReadFieldValues(qarn::io::QDXBlockedReader& reader, std::vector<double>& out) {
  if (fieldFormat_ == kDoubleValues) {
    reader.readValues(out, fieldCount_);
    return;
  }
  // Floats go through a member buffer, which keeps its capacity from one field to the next.
  reader.readValues(floatScratch_, fieldCount_);
  out.assign(floatScratch_.begin(), floatScratch_.end());
}

}  // namespace QARN::io::QDX
