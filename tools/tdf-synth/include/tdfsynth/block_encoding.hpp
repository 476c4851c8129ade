#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace tdfsynth {

/// One peak of a scan: TOF index bin and integer intensity.
struct ScanPeak {
  std::uint32_t index = 0;
  std::uint32_t intensity = 0;

  friend bool operator==(const ScanPeak&, const ScanPeak&) = default;
};

/// The peaks of one frame scan by scan: scan s holds peaks[scanStart[s] .. scanStart[s + 1]),
/// indices strictly increasing within a scan.
struct FramePeaks {
  std::uint32_t numScans = 0;
  std::vector<std::uint32_t> scanStart;
  std::vector<ScanPeak> peaks;

  std::span<const ScanPeak> scan(std::uint32_t s) const {
    return {peaks.data() + scanStart[s], peaks.data() + scanStart[s + 1]};
  }
  void clear(std::uint32_t scans) {
    numScans = scans;
    scanStart.assign(scans + 1, 0);
    peaks.clear();
  }
};

/// Run-length words of one scan-wise compressed scan (before LZF): a word -k skips k bins, a
/// word w >= 0 is the intensity of the current bin, which then advances by one. Peaks of
/// intensity 0 are written as 0 words (they occupy their bin).
void appendRunLengthWords(std::span<const ScanPeak> peaks, std::vector<std::int32_t>& words);
std::vector<std::int32_t> runLengthWords(std::span<const ScanPeak> peaks);

/// (delta, intensity) word pairs of one scan of a frame-wise compressed frame: the first delta is
/// index + 1, every further delta the distance to the previous index.
void appendDeltaPairWords(std::span<const ScanPeak> peaks, std::vector<std::uint32_t>& words);
std::vector<std::uint32_t> deltaPairWords(std::span<const ScanPeak> peaks);

/// The scan index that opens the words of a frame-wise compressed frame, from the word count of
/// every scan: word 0 is the number of scans (where scan 0 starts), word k the word count of
/// scan k - 1; the start of scan k is the sum of words 0 ... k, the last scan ends at the end.
std::vector<std::uint32_t> scanIndexWords(std::span<const std::uint32_t> wordsPerScan);

/// Byte j of word i goes to position j * n + i (n = number of words).
void toBytePlanes(std::span<const std::uint32_t> words, std::vector<std::uint8_t>& bytes);

/// liblzf's compressor (built with a cleared hash table so that equal input gives equal output).
/// Appends the compressed stream to `out`; throws std::runtime_error when it fails.
void lzfCompress(const void* data, std::size_t size, std::vector<std::uint8_t>& out);

/// Planted faults of one block.
struct BlockFlaws {
  bool inconsistentBlockSize = false;   ///< type 1: numScans word; type 2 / 3: size word too large
  bool inconsistentScanOffsets = false; ///< type 1: one scan offset decreases
  bool zstdWithoutContentSize = false;  ///< type 2 / 3: zstd frames without recorded size
  bool zstdBomb = false;                ///< type 2: one zstd frame of 2^30 zero bytes in place of the data
  bool scanIndexBeyondContent = false;  ///< type 2: the middle scan starts beyond the content's words
  /// Not a fault: type 2 content with this many bytes (0 to 3) after its last word, which the
  /// format allows (the content is floor(size / 4) words).
  std::uint32_t trailingBytes = 0;
  /// Not a fault: type 2 content with this many unused words between the scan index and the
  /// first scan (word 0, the first scan's start, points beyond the index).
  std::uint32_t unusedIndexWords = 0;
};

/// Encodes frames and spectra into the blocks of the binary files. One encoder per thread; it
/// keeps its buffers and its zstd context between blocks.
class BlockEncoder {
 public:
  explicit BlockEncoder(int zstdLevel = 1);
  ~BlockEncoder();
  BlockEncoder(const BlockEncoder&) = delete;
  BlockEncoder& operator=(const BlockEncoder&) = delete;

  /// Type 1: reserved word (the block size), numScans, numScans + 1 scan offsets relative to the
  /// block start, then one LZF stream of run-length words per non-empty scan. A scan payload
  /// above 65,536 bytes is an error (std::runtime_error naming the scan).
  void encodeType1(const FramePeaks& frame, std::vector<std::uint8_t>& block, const BlockFlaws& flaws = {});
  /// Type 2: block size T, numScans, then one zstd frame of the byte planes of the scan index and
  /// the delta pairs; a frame without peaks is the 8-byte header alone (T = 8).
  void encodeType2(const FramePeaks& frame, std::vector<std::uint8_t>& block, const BlockFlaws& flaws = {});
  /// Type 3: block size T, line part size L, the zstd frame of the line spectrum (N float64 m/z,
  /// N float32 intensities, N float32 widths when given) and the zstd frame of the byte planes of
  /// the profile words. An empty line spectrum has L = 0.
  void encodeType3(std::span<const double> mz, std::span<const float> intensity, std::span<const float> widths,
                   bool withWidths, std::span<const std::uint32_t> profile, std::vector<std::uint8_t>& block,
                   const BlockFlaws& flaws = {});

  /// One zstd frame of the data, appended to `out`.
  void zstdCompress(const void* data, std::size_t size, bool recordContentSize, std::vector<std::uint8_t>& out);
  /// One zstd frame of `size` zero bytes (content size recorded), appended to `out`, made from a
  /// small buffer: 2^30 zeros take about 32 KB.
  void zstdZeros(std::uint64_t size, std::vector<std::uint8_t>& out);

  /// The scan offsets (relative to the block start) of the last type 1 block.
  const std::vector<std::uint32_t>& lastScanOffsets() const { return offsets_; }

 private:
  struct Context;
  std::unique_ptr<Context> context_;
  int level_;
  std::vector<std::int32_t> runWords_;
  std::vector<std::uint32_t> words_;
  std::vector<std::uint8_t> planes_;
  std::vector<std::uint8_t> raw_;
  std::vector<std::uint32_t> offsets_;
};

}  // namespace tdfsynth
