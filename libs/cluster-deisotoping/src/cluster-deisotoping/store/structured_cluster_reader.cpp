/*
 * Walks a cluster record from front to back without copying its peaks. Loading the header sets the
 * summary values and the number of frames, and each further step moves one cursor over either a
 * frame header or a spectrum. Nothing checks the cursor against the record's end, so the stored
 * counts must match the bytes.
 */
#include <cluster-deisotoping/store/structured_cluster_reader.hpp>

#include <cluster-deisotoping/store/structured_record.hpp>

#include <limits>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

template <class T>
ClosedInterval<T> fullRange() {
  // lowest() is needed because min() of a floating type is its smallest positive normal value.
  return {std::numeric_limits<T>::lowest(), std::numeric_limits<T>::max()};
}

}  // namespace

StructuredClusterReader::StructuredClusterReader()
    : m_rtInterval(fullRange<float>()), m_mobInterval(fullRange<float>()), m_mzInterval(fullRange<double>()) {}

StructuredClusterReader::StructuredClusterReader(std::byte const* record) : StructuredClusterReader() {
  if (record != nullptr) init(record);
}

// Resets the walking state as well, so a reader stopped midway can be pointed at another record.
void StructuredClusterReader::init(std::byte const* record) {
  using namespace structured_record;
  m_numPeaks = loadPacked<std::uint64_t>(record + kOffsetNumPeaks);
  m_meanIntensity = loadPacked<float>(record + kOffsetMeanIntensity);
  m_apexRt = loadPacked<float>(record + kOffsetApexRt);
  m_apexMobility = loadPacked<float>(record + kOffsetApexMobility);
  m_apexMz = loadPacked<double>(record + kOffsetApexMz);
  m_rtInterval = {loadPacked<float>(record + kOffsetFirstRt), loadPacked<float>(record + kOffsetLastRt)};
  m_mobInterval = {loadPacked<float>(record + kOffsetMinMobility), loadPacked<float>(record + kOffsetMaxMobility)};
  m_mzInterval = {loadPacked<double>(record + kOffsetMinMz), loadPacked<double>(record + kOffsetMaxMz)};
  m_framesLeft = loadPacked<std::uint32_t>(record + kOffsetNumFrames);
  m_spectraLeft = 0;
  m_frameRt = 0.0f;
  m_spectrumMobility = 0.0f;
  m_mzRange = {};
  m_intensityRange = {};
  m_cursor = record + kHeaderSize;
}

// A frame with two spectra gives kNewFrame, kSpectrum, kSpectrum, then the next frame or kEnd.
// After kNewFrame the peak ranges still show the previous spectrum.
int StructuredClusterReader::next() {
  if (m_spectraLeft > 0) {
    m_spectrumMobility = loadPacked<float>(m_cursor);
    auto const k = loadPacked<std::uint32_t>(m_cursor + 4);
    --m_spectraLeft;
    m_cursor += 8;
    // With k = 3 a spectrum takes 8 + 24 + 12 = 44 bytes, so the doubles of the next one may be
    // unaligned and need packed access.
    m_mzRange = PackedRange<double>(m_cursor, k);
    m_cursor += std::size_t{k} * sizeof(double);
    m_intensityRange = PackedRange<float>(m_cursor, k);
    m_cursor += std::size_t{k} * sizeof(float);
    return kSpectrum;
  }
  if (m_framesLeft == 0) return kEnd;
  m_frameRt = loadPacked<float>(m_cursor);
  m_spectraLeft = loadPacked<std::uint32_t>(m_cursor + 4);
  --m_framesLeft;
  m_cursor += 8;
  return kNewFrame;
}

}  // namespace qarn::algorithm::cluster_deisotoping
