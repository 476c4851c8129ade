#pragma once

#include "qdx2sql/qdx_constants.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace qarn::io {
class QDXBlockedReader;
}

namespace QARN::io::QDX {

/// The quick-info record of one spectrum in the extra file: retention time, acquisition key,
/// acquired m/z range, intensity summaries, precursor masses and the spectrum's calibration.
class QuickInfoEntryBlock {
 public:
  static constexpr std::uint32_t kRecordBytes = 60;
  static constexpr std::uint32_t kPrefixBytes = 12;

  QuickInfoEntryBlock() { ClearData(); }

  /// Sets the defaults of a new record and empties both lists (keeping their storage).
  void ClearData();

  /// Reads the entry at the reader's stream position (the wrapped data of its container): the
  /// prefix, the record and its lists, all of which must end at or before `entryEnd`.
  void Read(qarn::io::QDXBlockedReader& reader, std::uint64_t entryEnd);

  void GetParentMasses(std::vector<float>& out) const { out = parentMasses_; }
  /// The spectrum's legacy calibration blob: the calibration type's 4 bytes, then the
  /// calibration bytes.
  std::vector<std::uint8_t> getCalibBlob() const;
  /// True when the 60 bytes are equal, the parent masses pairwise equal (NaN never equal) and the
  /// calibration bytes equal.
  bool IsEqual(const QuickInfoEntryBlock& other) const;

  std::uint16_t endOffset() const;
  std::uint16_t parentMassOffset() const;
  std::uint16_t calibrationOffset() const;
  /// Retention time in time-base ticks.
  std::uint64_t time() const;
  /// 1-based number of the spectrum.
  std::uint32_t spectrumNumber() const;
  float firstPosition() const;
  float lastPosition() const;
  float maxIntensity() const;
  float totalIonCurrent() const;
  std::uint8_t polarity() const { return record_[48]; }
  std::uint8_t acquisitionMode() const { return record_[49]; }
  /// Counted from 0 (MS1); also the number of parent masses.
  std::uint8_t msLevel() const { return record_[50]; }
  std::uint8_t scanMode() const { return record_[51]; }
  std::uint32_t calibrationType() const;
  const std::array<std::uint8_t, kRecordBytes>& record() const { return record_; }
  const std::vector<std::uint8_t>& calibrationBytes() const { return calibration_; }

 private:
  std::array<std::uint8_t, kRecordBytes> record_{};
  std::vector<float> parentMasses_;
  std::vector<std::uint8_t> calibration_;
};

}  // namespace QARN::io::QDX
