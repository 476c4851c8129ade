#pragma once

#include "qdx2sql/qdxlib/data_vector_block.hpp"
#include "qdx2sql/qdx_constants.hpp"
#include "qdx2sql/resource_header.hpp"

#include <qdx2sql/i_compressor.hpp>

#include <cstdint>
#include <vector>

namespace QARN::io::QDX {

/// A scan (profile) spectrum block (type 0x1001): the intensities of all acquisition points,
/// raw or compressed by the acquisition's codec, behind a 44-byte header.
///
/// The data must lie inside the block: a count whose bytes the block does not hold fails before
/// anything is allocated. After a read only the holder of the current value type carries values;
/// the others are emptied.
class ScanSpectrumBlock {
 public:
  static constexpr std::uint16_t kResourceType = ResourceType::kScanSpectrum;
  static constexpr std::uint32_t kHeaderBytes = 44;

  ResourceHeader header = ResourceHeader::preset(kResourceType);
  std::uint8_t rawValueType = 0xFF;
  std::uint8_t compressedValueType = 0xFF;
  /// Raw: number of values; compressed: number of compressed bytes.
  std::uint32_t count = 0;
  float minIntensity = QARN::io::QDXConstants::s_fScanSpectrumMinIntensity;
  float maxIntensity = QARN::io::QDXConstants::s_fScanSpectrumMaxIntensity;
  float totalIonCurrent = QARN::io::QDXConstants::s_fScanSpectrumTIC;

  /// Stored bytes (compressed or raw) and decoded bytes of the last read.
  std::uint64_t storedBytes = 0;
  std::uint64_t decodedBytes = 0;

  DataVectorBlock<std::int32_t> int32Values;
  DataVectorBlock<std::uint32_t> uint32Values;
  DataVectorBlock<std::int64_t> int64Values;
  DataVectorBlock<float> floatValues;
  DataVectorBlock<double> doubleValues;

  /// Reads the block at the reader's stream position; `codec` may be null. The data are
  /// compressed exactly when the codec has a routine for the compressed value type.
  void Read(qarn::io::QDXBlockedReader& reader, const qarn::compression::ICompressorPtr& codec);

  /// The code of the values the block holds now (PODataTypeFlag; 0xFF before a read).
  std::uint8_t valueType() const { return valueType_; }
  /// The value type as element size × 256 + code.
  std::uint16_t valueTypeWord() const;

  /// Replaces `out` by the spectrum's values converted to T (double, float or uint32). To
  /// uint32: signed 32-bit values keep their bit pattern, signed 64-bit values their low 32 bits;
  /// floating values are truncated toward zero and clamped to [0, 4294967295], NaN giving 0.
  template <class T>
  void GetScanDataSave(std::vector<T>& out) const;

  /// Bytes the block's holders and compressed bytes hold on to between reads.
  std::size_t retainedBytes() const;

 private:
  /// After a read: gives back the storage of the holders of other value types and the storage of
  /// the current holder far above its values, so that one large spectrum does not pin its memory
  /// for the life of a block that is reused for every read.
  void keepOnlyCurrentValues();

  std::uint8_t valueType_ = 0xFF;
  std::vector<std::uint8_t> compressed_;
};

}  // namespace QARN::io::QDX
