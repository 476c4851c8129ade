#pragma once

#include <cluster-deisotoping/misc/packed_bytes.hpp>

#include <datastructures/closed_interval.hpp>

#include <cstddef>
#include <cstdint>

namespace qarn::algorithm::cluster_deisotoping {

/// Reads one structured cluster record (structured_record.hpp) without copying its peaks: the
/// header values at once, then frame by frame and spectrum by spectrum with `next`. A copyable
/// value; copies read on independently. The record must outlive the reader and its ranges.
class StructuredClusterReader {
public:
  /// What `next` did.
  enum Step : int { kNewFrame = 0, kSpectrum = 1, kEnd = 2 };

  /// A reader without record: no peaks, zero header values, every interval from the lowest to
  /// the highest finite value of its type; `next` answers kEnd.
  StructuredClusterReader();
  /// A reader at the start of the record at `record`; null gives the reader without record.
  explicit StructuredClusterReader(std::byte const* record);

  /// Starts over on the record at `record` (not null).
  void init(std::byte const* record);

  /// kNewFrame after entering the next frame (frameRt() and its spectrum count set), kSpectrum
  /// after reading the next spectrum of the frame (spectrumMobility(), mzRange() and
  /// intensityRange() set), kEnd when the record is exhausted.
  int next();

  std::uint64_t numPeaks() const { return m_numPeaks; }
  float meanIntensity() const { return m_meanIntensity; }
  float apexRt() const { return m_apexRt; }
  float apexMobility() const { return m_apexMobility; }
  double apexMz() const { return m_apexMz; }
  /// First and last retention time.
  ClosedInterval<float> const& rtInterval() const { return m_rtInterval; }
  /// Smallest and largest mobility.
  ClosedInterval<float> const& mobInterval() const { return m_mobInterval; }
  /// Smallest and largest m/z.
  ClosedInterval<double> const& mzInterval() const { return m_mzInterval; }
  std::uint64_t framesLeft() const { return m_framesLeft; }
  std::uint64_t spectraLeft() const { return m_spectraLeft; }
  float frameRt() const { return m_frameRt; }
  float spectrumMobility() const { return m_spectrumMobility; }
  /// The current spectrum's m/z values (ascending) and intensities, inside the record.
  PackedRange<double> const& mzRange() const { return m_mzRange; }
  PackedRange<float> const& intensityRange() const { return m_intensityRange; }

private:
  std::uint64_t m_numPeaks = 0;
  float m_meanIntensity = 0.0f;
  float m_apexRt = 0.0f;
  float m_apexMobility = 0.0f;
  double m_apexMz = 0.0;
  ClosedInterval<float> m_rtInterval;
  ClosedInterval<float> m_mobInterval;
  ClosedInterval<double> m_mzInterval;
  std::uint64_t m_framesLeft = 0;
  std::uint64_t m_spectraLeft = 0;
  float m_frameRt = 0.0f;
  float m_spectrumMobility = 0.0f;
  PackedRange<double> m_mzRange;
  PackedRange<float> m_intensityRange;
  std::byte const* m_cursor = nullptr;
};

}  // namespace qarn::algorithm::cluster_deisotoping
