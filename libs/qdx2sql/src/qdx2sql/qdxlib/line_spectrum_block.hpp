#pragma once

#include "qdx2sql/qdx_constants.hpp"
#include "qdx2sql/qdxlib/extended_line_block.hpp"
#include "qdx2sql/resource_header.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace QARN::io::QDX {

/// A line spectrum block (type 0x1002): a peak list as up to six parallel arrays (positions on
/// the raw index axis, intensities, widths, areas, signal-to-noise, a sixth attribute), located
/// through the extended header that follows the 52-byte header.
class LineSpectrumBlock {
 public:
  static constexpr std::uint16_t kResourceType = ResourceType::kLineSpectrum;
  static constexpr std::uint32_t kHeaderBytes = 52;
  /// Storage formats of a selected field's values.
  static constexpr std::uint32_t kFloatValues = 1;
  static constexpr std::uint32_t kDoubleValues = 2;

  ResourceHeader header = ResourceHeader::preset(kResourceType);
  /// 1: positions and attributes f32; 2: both f64; 3: positions f64, attributes f32.
  std::uint32_t lineLayout = 0;
  std::uint32_t lineCount = 0;
  float posFirstIon = QARN::io::QDXConstants::s_fLineSpectrumPosFirstIon;
  float posLastIon = QARN::io::QDXConstants::s_fLineSpectrumPosLastIon;
  float minIntensity = QARN::io::QDXConstants::s_fLineSpectrumMinIntensity;
  float maxIntensity = QARN::io::QDXConstants::s_fLineSpectrumMaxIntensity;
  float totalIonCurrent = QARN::io::QDXConstants::s_fLineSpectrumTIC;

  /// The extended header of each layout, from the last read of that layout.
  std::shared_ptr<ExtendedLineBlock<float, float>> floatLines;
  std::shared_ptr<ExtendedLineBlock<double, double>> doubleLines;
  std::shared_ptr<ExtendedLineBlock<double, float>> mixedLines;

  /// Reads the header at the reader's stream position and selects field 16..21: true with the
  /// stream at the field's first value, false (count 0) when the field is absent. The field's
  /// values must lie inside the block, and the line count must fill the block exactly (its
  /// present fields, one value per line each, hold every byte behind the two headers). A layout other than 1..3 throws Qdx2SqlFileFormatError
  /// "Shouldn't happen"; another field id std::invalid_argument "Requested field ID out of range:
  /// #<id>".
  bool ReadHeaderAndSeekToFieldData(qarn::io::QDXBlockedReader& reader, std::uint8_t fieldId);

  /// The selected field: storage format (kFloatValues or kDoubleValues), value count and stream
  /// position of the first value.
  std::uint32_t fieldFormat() const { return fieldFormat_; }
  std::uint64_t fieldCount() const { return fieldCount_; }
  std::uint64_t fieldPosition() const { return fieldPosition_; }

  /// Reads the selected field's values (after a true selection) converted to double.
  void ReadFieldValues(qarn::io::QDXBlockedReader& reader, std::vector<double>& out);

 private:
  /// Throws Qdx2SqlFileFormatError naming the line count when count x (the value widths of the
  /// present fields) differs from the bytes behind the headers.
  void checkLineCountFitsSize(const std::array<std::uint32_t, 6>& fieldOffsets, std::uint32_t extendedBytes,
                              std::uint32_t positionBytes, std::uint32_t attributeBytes, std::uint64_t start) const;

  std::uint32_t fieldFormat_ = 0;
  std::uint64_t fieldCount_ = 0;
  std::uint64_t fieldPosition_ = 0;
  std::vector<float> floatScratch_;
};

}  // namespace QARN::io::QDX
