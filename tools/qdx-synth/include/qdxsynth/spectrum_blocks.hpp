#pragma once

#include <qdxsynth/blocks.hpp>
#include <qdxsynth/codec.hpp>

#include <cstdint>
#include <span>
#include <vector>

namespace qdxsynth {

/// The 44-byte header fields of a scan (profile) spectrum block after the resource header.
struct ScanBlockFields {
  std::uint8_t rawType = 0xFF;         ///< element type of raw data
  std::uint8_t compressedType = 0xFF;  ///< element type of compressed data (0xFF: the data is raw)
  std::uint32_t count = 0;             ///< raw: number of values; compressed: number of bytes
  float minIntensity = -1.0f;
  float maxIntensity = -1.0f;
  float tic = -1.0f;
};

/// Offset of the data in a scan spectrum block.
inline constexpr std::size_t kScanBlockHeaderSize = 44;

/// Appends a scan spectrum block holding `data` as it stands.
void appendScanSpectrumBlock(Bytes& out, const ScanBlockFields& fields, std::span<const std::uint8_t> data);

/// Appends the scan spectrum block of a profile: `values` are the raw bytes of elements of `type`.
/// When the codec has a routine for the type the data is the codec's array (compressed type =
/// type, count = its bytes); otherwise the values are stored raw (compressed type 0xFF).
void appendProfileBlock(Bytes& out, Codec codec, ValueType type, std::span<const std::uint8_t> values, int zlibLevel,
                        float minIntensity, float maxIntensity, float tic);

/// Line (centroid) layouts: 1 positions and attributes f32, 2 both f64, 3 positions f64 and
/// attributes f32.
enum class LineLayout : std::uint32_t { Float32 = 1, Float64 = 2, Float64Positions = 3 };

/// The arrays of one line spectrum; an empty optional array is absent from the block (field offset
/// 0). Positions are fractional indices of the raw axis; widths are FWHM in index units.
struct LineArrays {
  std::span<const double> positions;
  std::span<const double> intensities;
  std::span<const double> widths;  ///< field 18; empty = absent
  std::span<const double> areas;   ///< field 19; empty = absent
  std::span<const double> snr;     ///< field 20; empty = absent
  float firstPosition = -1.0f;
  float lastPosition = -1.0f;
  float minIntensity = -1.0f;
  float maxIntensity = -1.0f;
  float tic = -1.0f;
  double noise = -1.0;
};

/// Appends a line spectrum block: the 52-byte header, the extended line header (40 bytes, 44 for
/// layout 2) with the offsets of fields 16 (positions) to 21 relative to its start, then the arrays
/// in field order.
void appendLineSpectrumBlock(Bytes& out, LineLayout layout, const LineArrays& lines);

/// The per-spectrum record of the extra file.
struct QuickInfo {
  std::uint64_t ticks = 0;           ///< retention time in time-base ticks
  std::uint32_t spectrumNumber = 0;  ///< 1-based spectrum id
  float firstPosition = -1.0f;       ///< raw index of the acquired range's first point
  float lastPosition = -1.0f;
  float maxIntensity = -1.0f;
  float tic = -1.0f;
  std::uint8_t polarity = 0xFF;
  std::uint8_t acquisitionMode = 0xFF;
  std::uint8_t msLevel = 0;          ///< 0 = MS1; also the number of parent masses
  std::uint8_t scanMode = 0xFF;
  std::vector<float> parentMasses;
  std::vector<std::uint8_t> calibrationBlob;  ///< whole blob; its first four bytes become the type word
};

/// The quick-info record wrapped for the extra file: container, 12-byte prefix (distance to the
/// record at prefix offset 4), the 60-byte record, the parent masses and the calibration bytes.
Bytes quickInfoContainer(const QuickInfo& q);

}  // namespace qdxsynth
