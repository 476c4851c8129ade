/*
 * Reads one quick-info entry and serves its fields straight from the 60 raw record bytes. Read
 * finds the record through the prefix, then uses the record's own offsets, counted from the
 * record's start, to fetch the two lists. The accessors decode the bytes on each call, so Read
 * itself relies on them as soon as the record is loaded.
 */
#include "qdx2sql/qdxlib/quick_info_entry_block.hpp"

#include "qdx2sql/le_bytes.hpp"
#include "qdx2sql/qdx_blocked_reader.hpp"
#include "qdx2sql/qdxlib/qdx_util.hpp"

#include <qarn/logging/logger_stream.hpp>

#include <cstring>

namespace QARN::io::QDX {

namespace {

// memcpy is used because p need not be aligned for a float.
void storeFloat(std::uint8_t* p, float v) { std::memcpy(p, &v, 4); }

}  // namespace

void QuickInfoEntryBlock::ClearData() {
  // Zeroing comes first, so the offsets at bytes 0, 2 and 4 say that there are no lists, in step
  // with the vectors emptied below.
  record_.fill(0);
  storeFloat(record_.data() + 28, QDXConstants::s_fLineSpectrumPosFirstIon);
  storeFloat(record_.data() + 32, QDXConstants::s_fLineSpectrumPosLastIon);
  storeFloat(record_.data() + 36, QDXConstants::s_fQIIntensityFirstIon);
  storeFloat(record_.data() + 40, QDXConstants::s_fLineSpectrumMaxIntensity);
  storeFloat(record_.data() + 44, QDXConstants::s_fLineSpectrumTIC);
  record_[48] = 0xFF;
  record_[49] = 0xFF;
  record_[50] = 0;
  record_[51] = 0xFF;
  storeFloat(record_.data() + 52, QDXConstants::s_fSpectrumHighResolution);
  parentMasses_.clear();
  calibration_.clear();
}

void QuickInfoEntryBlock::Read(qarn::io::QDXBlockedReader& reader, std::uint64_t entryEnd) {
  static qarn::logging::Logger logger = qarn::logging::Logger::getLogger("qarn.io.qdx2sql.CacheGenerator");
  // The object can be reused, and a list that this entry lacks would otherwise keep the values of
  // the previous one.
  ClearData();
  const std::uint64_t p = reader.tell();
  CQDXUtil::CheckInside(p, 1, kPrefixBytes, entryEnd, "quick-info prefix");
  std::array<std::uint8_t, kPrefixBytes> prefix{};
  reader.read(prefix.data(), prefix.size());
  // The distance counts from the start of the prefix: 12 puts the record right behind it, a larger
  // value leaves a gap.
  const std::uint64_t e = p + loadLE<std::uint16_t>(prefix.data() + 4);
  CQDXUtil::CheckInside(e, 1, kRecordBytes, entryEnd, "quick-info record");
  reader.SeekFromBeg(e);
  reader.read(record_.data(), record_.size());

  // Level 2 with offset 60 reads two floats, the 8 bytes from e + 60. Level 0 has no masses,
  // whatever the offset.
  if (parentMassOffset() != 0 && msLevel() != 0) {
    CQDXUtil::CheckInside(e + parentMassOffset(), msLevel(), sizeof(float), entryEnd, "quick-info parent masses");
    reader.SeekFromBeg(e + parentMassOffset());
    reader.readValues(parentMasses_, msLevel());
  }
  // The calibration has no stored length and fills the record up to endOffset(): offsets 68 and
  // 100 give 32 bytes. Requiring the end to be larger also keeps the subtraction from wrapping.
  if (calibrationOffset() != 0 && endOffset() > calibrationOffset()) {
    const std::uint64_t bytes = endOffset() - calibrationOffset();
    CQDXUtil::CheckInside(e + calibrationOffset(), bytes, 1, entryEnd, "quick-info calibration");
    reader.SeekFromBeg(e + calibrationOffset());
    reader.readValues(calibration_, bytes);
  }
  CQDXUtil::CheckInside(e, endOffset(), 1, entryEnd, "quick-info record's data");
  // Leaves the stream at the record's declared end, whichever lists were present.
  reader.SeekFromBeg(e + endOffset());
  // Widened before the subtraction, so spectrum number 0 prints as -1 and does not wrap.
  qarn::logging::LoggerStream(logger, qarn::logging::Level::TRACE)
      << "Quickinfo entry for spectrum condition #" << static_cast<std::int64_t>(spectrumNumber()) - 1;
}

std::vector<std::uint8_t> QuickInfoEntryBlock::getCalibBlob() const {
  std::vector<std::uint8_t> blob(4 + calibration_.size());
  std::memcpy(blob.data(), record_.data() + 56, 4);
  // An empty vector may return a null data(), which memcpy must not be given even for 0 bytes.
  if (!calibration_.empty()) std::memcpy(blob.data() + 4, calibration_.data(), calibration_.size());
  return blob;
}

bool QuickInfoEntryBlock::IsEqual(const QuickInfoEntryBlock& other) const {
  if (record_ != other.record_ || calibration_ != other.calibration_) return false;
  if (parentMasses_.size() != other.parentMasses_.size()) return false;
  for (std::size_t i = 0; i < parentMasses_.size(); ++i) {
    // Compared as floats, unlike the record's bytes: 0.0 equals -0.0 here, and an entry holding a
    // NaN mass is not even equal to itself.
    if (!(parentMasses_[i] == other.parentMasses_[i])) return false;
  }
  return true;
}

std::uint16_t QuickInfoEntryBlock::endOffset() const { return loadLE<std::uint16_t>(record_.data()); }
std::uint16_t QuickInfoEntryBlock::parentMassOffset() const { return loadLE<std::uint16_t>(record_.data() + 2); }
std::uint16_t QuickInfoEntryBlock::calibrationOffset() const { return loadLE<std::uint16_t>(record_.data() + 4); }
std::uint64_t QuickInfoEntryBlock::time() const { return loadLE<std::uint64_t>(record_.data() + 8); }
std::uint32_t QuickInfoEntryBlock::spectrumNumber() const { return loadLE<std::uint32_t>(record_.data() + 20); }
float QuickInfoEntryBlock::firstPosition() const { return loadLE<float>(record_.data() + 28); }
float QuickInfoEntryBlock::lastPosition() const { return loadLE<float>(record_.data() + 32); }
float QuickInfoEntryBlock::maxIntensity() const { return loadLE<float>(record_.data() + 40); }
float QuickInfoEntryBlock::totalIonCurrent() const { return loadLE<float>(record_.data() + 44); }
std::uint32_t QuickInfoEntryBlock::calibrationType() const { return loadLE<std::uint32_t>(record_.data() + 56); }

}  // namespace QARN::io::QDX
