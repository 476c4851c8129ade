/*
 * Serializes a cluster's peaks, given by rising RT and by falling mobility within one RT, into the
 * byte record that StructuredClusterReader walks. One pass over the peaks gathers spectra in a
 * frame buffer, closes a spectrum when the mobility falls and writes the frame out when the RT
 * rises. The header comes first in the record but is filled last, because extents, apex and frame
 * count are known only after the pass.
 */
#include <cluster-deisotoping/store/structured_record.hpp>

#include <cluster-deisotoping/misc/helper.hpp>
#include <cluster-deisotoping/store/peak_order_texts.hpp>
#include <cluster-deisotoping/misc/packed_bytes.hpp>

#include <algorithm>
#include <cstring>
#include <limits>

namespace qarn::algorithm::cluster_deisotoping::structured_record {
namespace {

/// a < b with every NaN after every number: a strict weak order also with NaN values, which the
/// sort needs to stay inside its range.
template <class T>
bool lessNanLast(T a, T b) {
  // b != b holds only for NaN, and a == a then asks whether a is a number: (1, NaN) gives true,
  // (NaN, NaN) and (NaN, 1) give false.
  return b != b ? a == a : a < b;
}

/// Ascending m/z, equal m/z by ascending intensity.
bool peakBefore(SpectrumPeak const& a, SpectrumPeak const& b) {
  if (lessNanLast(a.mz, b.mz)) return true;
  if (lessNanLast(b.mz, a.mz)) return false;
  return lessNanLast(a.intensity, b.intensity);
}

}  // namespace

std::uint32_t count32(std::uint64_t n, char const* message) {
  // Checked before the cast, which would turn 2^32 into 0.
  if (n > std::numeric_limits<std::uint32_t>::max()) throwLogic(message);
  return static_cast<std::uint32_t>(n);
}

// Closes the open spectrum, which is every peak from openBegin to the end of the list, and leaves
// openBegin at the end for the next one.
void addToFrame(Frame& frame, float mobility, double& minMz, double& maxMz) {
  std::size_t const begin = frame.openBegin;
  std::size_t const count = frame.peaks.size() - begin;
  if (count == 0) throwLogic("in addToFrame: empty peak list");
  auto const first = frame.peaks.begin() + static_cast<std::ptrdiff_t>(begin);
  if (count > 1) {
    auto const before = [](SpectrumPeak const& a, SpectrumPeak const& b) { return peakBefore(a, b); };
    if (!std::is_sorted(first, frame.peaks.end(), before)) std::sort(first, frame.peaks.end(), before);
  }
  // After sorting, the first and last peak hold the spectrum's m/z extremes, so no further scan is
  // needed.
  if (first->mz < minMz) minMz = first->mz;
  if (frame.peaks.back().mz > maxMz) maxMz = frame.peaks.back().mz;
  // The spectrum is kept as position and count, which stay valid when later peaks make the list
  // reallocate.
  frame.spectra.push_back({mobility, begin, count});
  frame.openBegin = frame.peaks.size();
}

// Relies on spectra being closed in falling mobility: for 1.2, 1.1, 1.0 the front is the highest
// and the back the lowest.
void updateMinMaxMob(Frame const& frame, float& minMobility, float& maxMobility) {
  if (frame.spectra.empty()) throwLogic("in updateMinMaxMob: empty frame");
  if (frame.spectra.front().mobility > maxMobility) maxMobility = frame.spectra.front().mobility;
  if (frame.spectra.back().mobility < minMobility) minMobility = frame.spectra.back().mobility;
}

void writeSpectrum(std::byte*& cursor, float mobility, std::span<SpectrumPeak const> peaks) {
  appendPacked(cursor, mobility);
  appendPacked(cursor, count32(peaks.size(), "spectrum too big"));
  // All m/z values come before all intensities, since the reader hands out each as one contiguous
  // range.
  for (SpectrumPeak const& peak : peaks) appendPacked(cursor, peak.mz);
  for (SpectrumPeak const& peak : peaks) appendPacked(cursor, peak.intensity);
}

void writeFrame(std::byte*& cursor, float rt, Frame const& frame) {
  appendPacked(cursor, rt);
  appendPacked(cursor, count32(frame.spectra.size(), "frame too big"));
  std::span<SpectrumPeak const> const peaks(frame.peaks);
  // Spectra were gathered by falling mobility, so going backwards stores them by rising mobility.
  for (auto spectrum = frame.spectra.rbegin(); spectrum != frame.spectra.rend(); ++spectrum)
    writeSpectrum(cursor, spectrum->mobility, peaks.subspan(spectrum->begin, spectrum->count));
}

std::size_t write(void* destination, PeakColumns const& c, float minRtDelta, float minMobilityDelta) {
  auto* const start = static_cast<std::byte*>(destination);
  std::size_t const n = c.rt.size();
  if (n == 0) {
    std::memset(start, 0, kHeaderSize);
    return kHeaderSize;
  }
  // The lists of the writing thread keep their capacity from record to record, so writing
  // allocates nothing once they have grown.
  thread_local Frame frame;
  // The buffer still holds the last frame of the previous call, or a partial one if that call
  // threw.
  frame.clear();

  std::byte* cursor = start + kHeaderSize;
  frame.addPeak(c.mz[0], c.intensity[0]);
  float sum = c.intensity[0];
  float minMobility = c.mobility[0];
  float maxMobility = c.mobility[0];
  double minMz = c.mz[0];
  double maxMz = c.mz[0];
  std::uint64_t frames = 0;
  std::size_t apex = 0;
  float apexIntensity = c.intensity[0];

  for (std::size_t i = 1; i < n; ++i) {
    float const r0 = c.rt[i - 1];
    float const r1 = c.rt[i];
    // Equal RT and equal mobility pass through without action, so the peak joins the open
    // spectrum.
    if (r0 == r1) {
      float const m0 = c.mobility[i - 1];
      float const m1 = c.mobility[i];
      if (m0 > m1) {
        // With m0 = 1.00 and a delta of 0.01, a next mobility of 0.995 is too close and throws,
        // while 0.98 starts a new spectrum.
        if (m1 > m0 - minMobilityDelta) throwProcessing("smallMobilityDelta", "");
        addToFrame(frame, m0, minMz, maxMz);
      } else if (m0 < m1) {
        throwProcessing("wrongMobilityOrder", mobilityRisesText(r0));
      }
    } else if (r1 > r0) {
      if (r0 + minRtDelta > r1) throwProcessing("smallRtDelta", "");
      // The open spectrum must be closed before the frame is written, and the frame may be cleared
      // only after its mobilities have been read.
      addToFrame(frame, c.mobility[i - 1], minMz, maxMz);
      writeFrame(cursor, r0, frame);
      ++frames;
      updateMinMaxMob(frame, minMobility, maxMobility);
      frame.clear();
    } else if (r1 < r0) {
      throwProcessing("wrongRtOrder", rtFallsText(r0, r1));
    }
    float const a = c.intensity[i];
    frame.addPeak(c.mz[i], a);
    sum += a;
    // The strict comparison keeps the first of several equally bright peaks as apex.
    if (a > apexIntensity) {
      apex = i;
      apexIntensity = a;
    }
  }
  // No later peak closes the last spectrum and frame, so this is done here.
  addToFrame(frame, c.mobility[n - 1], minMz, maxMz);
  writeFrame(cursor, c.rt[n - 1], frame);
  ++frames;
  updateMinMaxMob(frame, minMobility, maxMobility);

  std::uint32_t const frameCount = count32(frames, "too many frames");
  storePacked(start + kOffsetNumPeaks, static_cast<std::uint64_t>(n));
  storePacked(start + kOffsetMeanIntensity, sum / static_cast<float>(n));
  storePacked(start + kOffsetApexRt, c.rt[apex]);
  storePacked(start + kOffsetApexMobility, c.mobility[apex]);
  storePacked(start + kOffsetApexMz, c.mz[apex]);
  storePacked(start + kOffsetFirstRt, c.rt[0]);
  storePacked(start + kOffsetLastRt, c.rt[n - 1]);
  storePacked(start + kOffsetMinMobility, minMobility);
  storePacked(start + kOffsetMaxMobility, maxMobility);
  storePacked(start + kOffsetMinMz, minMz);
  storePacked(start + kOffsetMaxMz, maxMz);
  storePacked(start + kOffsetNumFrames, frameCount);
  return static_cast<std::size_t>(cursor - start);
}

}  // namespace qarn::algorithm::cluster_deisotoping::structured_record
