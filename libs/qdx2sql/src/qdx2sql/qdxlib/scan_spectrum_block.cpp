/*
 * Reads one scan block into the holder of its value type and converts those values on request.
 * After the fixed header, Read takes one of two paths: compressed bytes pass through compressed_
 * and the codec, raw values go directly into the holder. Both paths set valueType_ and end in
 * keepOnlyCurrentValues, which goes by that field to choose the holders to empty. GetScanDataSave
 * switches on the same field, so it needs a completed Read before it.
 */
#include "qdx2sql/qdxlib/scan_spectrum_block.hpp"

#include "compression/codec_buffers.hpp"
#include "qdx2sql/le_bytes.hpp"
#include "qdx2sql/qdx_blocked_reader.hpp"
#include "qdx2sql/qdxlib/qdx_util.hpp"

#include <qdx2sql/qdx2sql_errors.hpp>

#include <qarn/diag/throw.hpp>

#include <array>
#include <exception>
#include <limits>
#include <type_traits>

namespace QARN::io::QDX {

using qarn::io::Qdx2SqlFileFormatError;

namespace {

/// Element size of a value type code; 0 for unknown codes.
std::uint32_t elementSize(std::uint8_t code) {
  switch (code) {
    case PODT_INT32:
    case PODT_UINT32:
    case PODT_REAL32:
      return 4;
    case PODT_INT64:
    case PODT_REAL64:
      return 8;
    default:
      // Callers take 0 as the sign of an unknown code and throw before using it as a size.
      return 0;
  }
}

/// The ordinary numeric conversion, with floating values to uint32 defined for every input:
/// truncated toward zero inside the range, clamped outside it, NaN to 0.
template <class T, class S>
T convert(S v) {
  if constexpr (std::is_same_v<T, std::uint32_t> && std::is_floating_point_v<S>) {
    // Written as a negated comparison because NaN compares false with everything and so ends up
    // here too. Without these tests the cast would be undefined for values outside the range.
    if (!(v > S{0})) return 0;
    // The bound is 2^32, which float and double both hold exactly; 4294967295 would be rounded in
    // a float. A double of 4294967295.5 is still below it and truncates to 4294967295.
    if (v >= S{4294967296.0}) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(v);
  } else {
    return static_cast<T>(v);
  }
}

/// The values of a holder: its vector, or byteSize / sizeof(S) values at its pointer.
template <class T, class S>
void convertHolder(const DataVectorBlock<S>& holder, std::vector<T>& out) {
  const S* values = nullptr;
  std::size_t n = 0;
  // The vector wins when both sources are set. For the pointer, the division drops an incomplete
  // last value: 10 bytes of a 4-byte type give 2 values.
  if (!holder.data.empty()) {
    values = holder.data.data();
    n = holder.data.size();
  } else if (holder.pointer != nullptr && holder.byteSize != 0) {
    values = holder.pointer;
    n = holder.byteSize / sizeof(S);
  }
  out.resize(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = convert<T>(values[i]);
}

/// Empties a holder and gives its storage back.
template <class T>
void release(DataVectorBlock<T>& holder) {
  // clear() would keep the capacity; swapping with a temporary frees it.
  std::vector<T>().swap(holder.data);
  holder.pointer = nullptr;
  holder.byteSize = 0;
}

/// Gives back a holder's storage far above its values (which may move them).
template <class T>
void trim(DataVectorBlock<T>& holder) {
  qarn::compression::trimBuffer(holder.data, holder.data.size());
  // Has to follow the trim, since a pointer into the storage from before it could dangle.
  holder.acceptRead();
}

// Counts the vector's storage only, not memory reached through the holder's pointer.
template <class T>
std::size_t capacityBytes(const DataVectorBlock<T>& holder) {
  return holder.data.capacity() * sizeof(T);
}

template <class T>
void readRaw(qarn::io::QDXBlockedReader& reader, DataVectorBlock<T>& holder, std::uint32_t count) {
  reader.readValues(holder.data, count);
  holder.acceptRead();
}

}  // namespace

std::uint16_t ScanSpectrumBlock::valueTypeWord() const {
  // A 4-byte type gives 4 * 256 + code, thus 1024 + code; an unknown code stays as it is because
  // its size is 0.
  return static_cast<std::uint16_t>(elementSize(valueType_) * 256 + valueType_);
}

void ScanSpectrumBlock::Read(qarn::io::QDXBlockedReader& reader, const qarn::compression::ICompressorPtr& codec) {
  const std::uint64_t start = reader.tell();
  std::array<std::uint8_t, kHeaderBytes> fixed{};
  reader.read(fixed.data(), fixed.size());
  header = ResourceHeader::decode(fixed.data());
  // Both checks come before the other fields are taken over, so a block of wrong type or size
  // changes nothing but header.
  CQDXUtil::BlockVerify(header, kResourceType, start + kHeaderBytes, kFormatVersion);
  CQDXUtil::CheckBlockSize(header, start, kHeaderBytes, reader);
  rawValueType = fixed[20];
  compressedValueType = fixed[22];
  count = loadLE<std::uint32_t>(fixed.data() + 24);
  minIntensity = loadLE<float>(fixed.data() + 32);
  maxIntensity = loadLE<float>(fixed.data() + 36);
  totalIonCurrent = loadLE<float>(fixed.data() + 40);
  // Cleared up front, so a read that fails below does not go on reporting the previous block's
  // decoded size.
  storedBytes = 0;
  decodedBytes = 0;
  const std::uint64_t dataStart = start + kHeaderBytes;
  const std::uint64_t end = start + header.size;

  const auto compressedType = static_cast<PODataTypeFlag>(compressedValueType);
  if (codec && codec->HasRoutineFor(compressedType)) {
    const std::uint8_t c = compressedValueType;
    // Must be tested here, as the default branch of the switch below treats every remaining code
    // as double.
    if (elementSize(c) == 0) {
      QARN_THROW(Qdx2SqlFileFormatError("DATA_TYPE, __FILE__,__LINE__, reading scan: unknown data type for intensities"));
    }
    valueType_ = c;
    // The count is in bytes on this path, hence an item size of 1.
    CQDXUtil::CheckInside(dataStart, count, 1, end, "compressed scan data");
    storedBytes = count;
    reader.readValues(compressed_, count);
    try {
      switch (c) {
        case PODT_INT32:
          int32Values.AcceptForDecompression(compressed_, *codec);
          decodedBytes = int32Values.byteSize;
          break;
        case PODT_UINT32:
          uint32Values.AcceptForDecompression(compressed_, *codec);
          decodedBytes = uint32Values.byteSize;
          break;
        case PODT_INT64:
          int64Values.AcceptForDecompression(compressed_, *codec);
          decodedBytes = int64Values.byteSize;
          break;
        case PODT_REAL32:
          floatValues.AcceptForDecompression(compressed_, *codec);
          decodedBytes = floatValues.byteSize;
          break;
        default:
          doubleValues.AcceptForDecompression(compressed_, *codec);
          decodedBytes = doubleValues.byteSize;
          break;
      }
    } catch (const std::exception& e) {
      QARN_THROW(Qdx2SqlFileFormatError(std::string("Decompression failed; std::exception::what() = ") + e.what()));
    }
    // keepOnlyCurrentValues handles the holders only, so the spare storage of the compressed bytes
    // is given back here.
    qarn::compression::trimBuffer(compressed_, compressed_.size());
    keepOnlyCurrentValues();
    return;
  }

  const std::uint8_t r = rawValueType;
  const std::uint32_t size = elementSize(r);
  if (size == 0) {
    QARN_THROW(Qdx2SqlFileFormatError(
        "FAULT_BASE_UNKNOWN_DATA_TYPE, __FILE__,__LINE__, reading scan: unknown data type for intensities"));
  }
  valueType_ = r;
  // Comes before readRaw sizes a vector by count: 1000 values of 8 bytes need 8000 bytes between
  // dataStart and end.
  CQDXUtil::CheckInside(dataStart, count, size, end, "scan data");
  switch (r) {
    case PODT_INT32:
      readRaw(reader, int32Values, count);
      break;
    case PODT_UINT32:
      readRaw(reader, uint32Values, count);
      break;
    case PODT_INT64:
      readRaw(reader, int64Values, count);
      break;
    case PODT_REAL32:
      readRaw(reader, floatValues, count);
      break;
    default:
      readRaw(reader, doubleValues, count);
      break;
  }
  // Widened first because the product can exceed 32 bits: 600000000 values of 8 bytes are
  // 4800000000 bytes.
  storedBytes = std::uint64_t{count} * size;
  decodedBytes = storedBytes;
  keepOnlyCurrentValues();
}

void ScanSpectrumBlock::keepOnlyCurrentValues() {
  // A generic lambda, since each holder has its own element type. With an unchanged type the
  // holder keeps its storage for the next read.
  const auto keep = [this](auto& holder, std::uint8_t type) {
    if (valueType_ == type) {
      trim(holder);
    } else {
      release(holder);
    }
  };
  keep(int32Values, PODT_INT32);
  keep(uint32Values, PODT_UINT32);
  keep(int64Values, PODT_INT64);
  keep(floatValues, PODT_REAL32);
  keep(doubleValues, PODT_REAL64);
}

std::size_t ScanSpectrumBlock::retainedBytes() const {
  // Adds up capacities, not sizes, because unused storage is held as well.
  return compressed_.capacity() + capacityBytes(int32Values) + capacityBytes(uint32Values) +
         capacityBytes(int64Values) + capacityBytes(floatValues) + capacityBytes(doubleValues);
}

template <class T>
void ScanSpectrumBlock::GetScanDataSave(std::vector<T>& out) const {
  switch (valueType_) {
    case PODT_INT32:
      convertHolder(int32Values, out);
      return;
    case PODT_UINT32:
      convertHolder(uint32Values, out);
      return;
    case PODT_INT64:
      convertHolder(int64Values, out);
      return;
    case PODT_REAL32:
      convertHolder(floatValues, out);
      return;
    case PODT_REAL64:
      convertHolder(doubleValues, out);
      return;
    default:
      QARN_THROW(Qdx2SqlFileFormatError("FAULT_BASE_UNKNOWN_DATA_TYPE, __FILE__,__LINE__, unknown scan data type"));
  }
}

// The template's body is in this source file, so a further target type needs its own line here to
// link from elsewhere.
template void ScanSpectrumBlock::GetScanDataSave<double>(std::vector<double>&) const;
template void ScanSpectrumBlock::GetScanDataSave<float>(std::vector<float>&) const;
template void ScanSpectrumBlock::GetScanDataSave<std::uint32_t>(std::vector<std::uint32_t>&) const;

}  // namespace QARN::io::QDX
