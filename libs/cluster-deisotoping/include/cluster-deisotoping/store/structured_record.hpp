#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The structured cluster record: the peaks of one ion-mobility cluster grouped by frame (one
// retention time) and, within a frame, by spectrum (one mobility), behind a 64-byte summary
// header. Native byte order, packed: no alignment and no gaps; a record may start at any address.
//
//   header   u64 n, f32 mean intensity, f32 apex rt, f32 apex mobility, f64 apex m/z,
//            f32 first rt, f32 last rt, f32 smallest mobility, f32 largest mobility,
//            f64 smallest m/z, f64 largest m/z, u32 frame count F
//   F frames in ascending rt:           f32 rt, u32 spectrum count S, S spectra
//   spectra in ascending mobility:      f32 mobility, u32 peak count k, k f64 m/z, k f32 intensity
//                                       (ascending m/z, equal m/z by ascending intensity)
//
// A table of n peaks takes 64 + 8·F + 8·(spectra) + 12·n bytes, at most 28·n + 64; a table
// without peaks takes the 64-byte header with every byte 0.
namespace qarn::algorithm::cluster_deisotoping::structured_record {

inline constexpr std::size_t kHeaderSize = 64;
inline constexpr std::size_t kOffsetNumPeaks = 0;
inline constexpr std::size_t kOffsetMeanIntensity = 8;
inline constexpr std::size_t kOffsetApexRt = 12;
inline constexpr std::size_t kOffsetApexMobility = 16;
inline constexpr std::size_t kOffsetApexMz = 20;
inline constexpr std::size_t kOffsetFirstRt = 28;
inline constexpr std::size_t kOffsetLastRt = 32;
inline constexpr std::size_t kOffsetMinMobility = 36;
inline constexpr std::size_t kOffsetMaxMobility = 40;
inline constexpr std::size_t kOffsetMinMz = 44;
inline constexpr std::size_t kOffsetMaxMz = 52;
inline constexpr std::size_t kOffsetNumFrames = 60;

/// The most bytes a record of `rows` peaks takes: one frame and one spectrum per peak.
constexpr std::size_t maxSize(std::size_t rows) { return rows * 28 + kHeaderSize; }

/// The four columns of a peak table, aligned row by row.
struct PeakColumns {
  std::span<float const> rt;
  std::span<float const> mobility;
  std::span<double const> mz;
  std::span<float const> intensity;
};

/// One peak of a spectrum under construction.
struct SpectrumPeak {
  double mz;
  float intensity;
};

/// One collected spectrum of a frame: its mobility and its peaks in the frame's peak list.
struct CollectedSpectrum {
  float mobility;
  std::size_t begin;
  std::size_t count;
};

/// A frame under construction: its closed spectra in the order collected (descending mobility)
/// and their peaks, followed by the peaks of the spectrum still being collected (from
/// `openBegin` on). The lists keep their capacity from frame to frame.
struct Frame {
  std::vector<CollectedSpectrum> spectra;
  std::vector<SpectrumPeak> peaks;
  std::size_t openBegin = 0;

  /// Adds a peak to the spectrum being collected.
  void addPeak(double mz, float intensity) { peaks.push_back({mz, intensity}); }
  /// Forgets every spectrum, the open one included.
  void clear() {
    spectra.clear();
    peaks.clear();
    openBegin = 0;
  }
};

/// Writes the record of `columns` at `destination` (at least maxSize(rows) bytes) and returns its
/// length. The rows must be in ascending retention time, equal retention times in descending
/// mobility, distinct retention times at least `minRtDelta` apart and distinct mobilities of one
/// frame at least `minMobilityDelta` apart; otherwise the processing event "wrongRtOrder",
/// "smallRtDelta", "wrongMobilityOrder" or "smallMobilityDelta" (the order events with the texts
/// of peak_order_texts.hpp, the delta events with an empty one) leaves the record
/// partly written. Rows whose retention times or mobilities do not compare (NaN) join the current
/// spectrum.
std::size_t write(void* destination, PeakColumns const& columns, float minRtDelta, float minMobilityDelta);

/// Closes the spectrum being collected: sorts its peaks by ascending m/z (equal m/z by intensity;
/// NaN values last), widens [minMz, maxMz] by its first and last m/z and records it with
/// `mobility` as the frame's last spectrum; the next peak starts a new spectrum. A logic error
/// "in addToFrame: empty peak list" when the spectrum has no peak.
void addToFrame(Frame& frame, float mobility, double& minMz, double& maxMz);
/// Raises maxMobility to the first collected spectrum's mobility and lowers minMobility to the
/// last one's (a frame is collected in descending mobility). A logic error "in updateMinMaxMob:
/// empty frame" for a frame without spectra.
void updateMinMaxMob(Frame const& frame, float& minMobility, float& maxMobility);
/// Writes the frame header and its spectra from the last collected to the first (ascending
/// mobility); advances the cursor behind them.
void writeFrame(std::byte*& cursor, float rt, Frame const& frame);
/// Writes one spectrum and advances the cursor behind it.
void writeSpectrum(std::byte*& cursor, float mobility, std::span<SpectrumPeak const> peaks);
/// `n` as a 32-bit count; a logic error with `message` when it does not fit.
std::uint32_t count32(std::uint64_t n, char const* message);

}  // namespace qarn::algorithm::cluster_deisotoping::structured_record
