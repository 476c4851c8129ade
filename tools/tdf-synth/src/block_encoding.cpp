/*
 * Packs the peaks of one frame or spectrum into a binary block: an 8-byte header of two
 * little-endian 32-bit words, then a compressed payload. The free functions turn peaks into words
 * and words into byte planes, and the three encode methods combine them with LZF (type 1) or zstd
 * (types 2 and 3). Each encode method replaces the caller's block, reserves the header first and
 * fills it in last, once the final size is known. The encoder keeps its scratch vectors and zstd
 * context between calls, so two threads must not share one encoder. BlockFlaws switches plant
 * deliberate damage along the way.
 */
#include <tdfsynth/block_encoding.hpp>

#include "lzf_compress.h"

#include <zstd.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

namespace tdfsynth {
namespace {

// Limits the compressed bytes of one type 1 scan, not its raw words; exactly 65536 still passes.
constexpr std::size_t kMaxScanPayload = 65536;

// Overwrites four bytes that must already exist, lowest byte first; it never grows the vector.
void putU32(std::vector<std::uint8_t>& out, std::size_t position, std::uint32_t value) {
  out[position] = static_cast<std::uint8_t>(value);
  out[position + 1] = static_cast<std::uint8_t>(value >> 8);
  out[position + 2] = static_cast<std::uint8_t>(value >> 16);
  out[position + 3] = static_cast<std::uint8_t>(value >> 24);
}

// Copies the values' memory as it stands, which is little-endian only on a little-endian host,
// hence the assertion. The empty check keeps a possibly null data pointer away from memcpy.
template <typename T>
void appendLittleEndian(std::vector<std::uint8_t>& out, std::span<const T> values) {
  static_assert(std::endian::native == std::endian::little, "the generator writes little-endian files");
  const std::size_t at = out.size();
  out.resize(at + values.size_bytes());
  if (!values.empty()) {
    std::memcpy(out.data() + at, values.data(), values.size_bytes());
  }
}

// Sizes and offsets are stored in 32-bit fields, so a larger value must fail here instead of being
// cut off silently by the cast.
std::uint32_t checkedSize(std::size_t size, const char* what) {
  if (size > std::numeric_limits<std::uint32_t>::max()) {
    throw std::runtime_error(std::string(what) + " exceeds 4 GiB");
  }
  return static_cast<std::uint32_t>(size);
}

}  // namespace

// A negative word skips that many empty bins; a word of zero or more is the intensity at the
// current bin, which then moves on by one. Peaks at 5, 6 and 10 with intensities 7, 3 and 1 give
// -5, 7, 3, -3, 1. The words are appended, so the caller clears the vector between scans.
void appendRunLengthWords(std::span<const ScanPeak> peaks, std::vector<std::int32_t>& words) {
  std::uint64_t bin = 0;
  for (const ScanPeak& p : peaks) {
    // After a peak, bin is one past its index, so a repeated index is rejected as well as a
    // falling one.
    if (p.index < bin) {
      throw std::invalid_argument("run-length words: indices must increase within a scan");
    }
    // A larger intensity would turn negative in the signed word and read as a gap.
    if (p.intensity > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
      throw std::invalid_argument("run-length words: intensity above 2^31 - 1");
    }
    if (p.index > bin) {
      words.push_back(-static_cast<std::int32_t>(p.index - bin));
    }
    words.push_back(static_cast<std::int32_t>(p.intensity));
    bin = std::uint64_t{p.index} + 1;
  }
}

std::vector<std::int32_t> runLengthWords(std::span<const ScanPeak> peaks) {
  std::vector<std::int32_t> words;
  appendRunLengthWords(peaks, words);
  return words;
}

// Each peak becomes a pair: the step from the previous peak and the intensity. Counting starts one
// before index 0, so a step is at least 1 even for a first peak at index 0. Peaks at 5, 6 and 10
// with intensities 7, 3 and 1 give (6, 7), (1, 3), (4, 1).
void appendDeltaPairWords(std::span<const ScanPeak> peaks, std::vector<std::uint32_t>& words) {
  std::uint64_t accumulated = 0;
  for (const ScanPeak& p : peaks) {
    const std::uint64_t target = std::uint64_t{p.index} + 1;
    if (target <= accumulated && accumulated != 0) {
      throw std::invalid_argument("delta pairs: indices must increase within a scan");
    }
    words.push_back(static_cast<std::uint32_t>(target - accumulated));
    words.push_back(p.intensity);
    accumulated = target;
  }
}

std::vector<std::uint32_t> deltaPairWords(std::span<const ScanPeak> peaks) {
  std::vector<std::uint32_t> words;
  appendDeltaPairWords(peaks, words);
  return words;
}

// Word 0 is the length of the index itself, where scan 0 starts; word k is the word count of scan
// k - 1. A running sum therefore gives the scan starts: counts 4, 0, 2 become 3, 4, 0, with starts
// 3, 7, 7. The last scan's count is not stored, as that scan runs to the end of the content.
std::vector<std::uint32_t> scanIndexWords(std::span<const std::uint32_t> wordsPerScan) {
  std::vector<std::uint32_t> index(wordsPerScan.size());
  if (!index.empty()) {
    index[0] = static_cast<std::uint32_t>(wordsPerScan.size());
    for (std::size_t k = 1; k < index.size(); ++k) {
      index[k] = wordsPerScan[k - 1];
    }
  }
  return index;
}

// Groups the lowest bytes of all words, then the second bytes, and so on; small values leave long
// runs of zeros that compress well. Words 0x0102 and 0x0003 become 02 03 01 00 00 00 00 00. The
// previous contents of bytes are replaced.
void toBytePlanes(std::span<const std::uint32_t> words, std::vector<std::uint8_t>& bytes) {
  const std::size_t n = words.size();
  bytes.resize(4 * n);
  std::uint8_t* p0 = bytes.data();
  std::uint8_t* p1 = p0 + n;
  std::uint8_t* p2 = p1 + n;
  std::uint8_t* p3 = p2 + n;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t w = words[i];
    p0[i] = static_cast<std::uint8_t>(w);
    p1[i] = static_cast<std::uint8_t>(w >> 8);
    p2[i] = static_cast<std::uint8_t>(w >> 16);
    p3[i] = static_cast<std::uint8_t>(w >> 24);
  }
}

// Appends to out and adds nothing for empty input, which is how an empty scan takes no payload
// bytes.
void lzfCompress(const void* data, std::size_t size, std::vector<std::uint8_t>& out) {
  if (size == 0) {
    return;
  }
  const std::uint32_t inputSize = checkedSize(size, "LZF input");
  const std::size_t at = out.size();
  // Leaves room for input that does not shrink, since the compressor reports 0 when the output
  // does not fit.
  const std::size_t capacity = size + size / 16 + 64;
  out.resize(at + capacity);
  const unsigned int written =
      tdfsynth_lzf_compress(data, inputSize, out.data() + at, checkedSize(capacity, "LZF output"));
  if (written == 0) {
    out.resize(at);
    throw std::runtime_error("LZF compression failed");
  }
  out.resize(at + written);
}

struct BlockEncoder::Context {
  ZSTD_CCtx* cctx = nullptr;
};

BlockEncoder::BlockEncoder(int zstdLevel) : context_(std::make_unique<Context>()), level_(zstdLevel) {
  context_->cctx = ZSTD_createCCtx();
  if (context_->cctx == nullptr) {
    throw std::runtime_error("cannot create a zstd compression context");
  }
}

BlockEncoder::~BlockEncoder() { ZSTD_freeCCtx(context_->cctx); }

void BlockEncoder::zstdCompress(const void* data, std::size_t size, bool recordContentSize,
                                std::vector<std::uint8_t>& out) {
  ZSTD_CCtx* cctx = context_->cctx;
  // The context is shared by all compressions, so settings or an unfinished frame left by an
  // earlier call must be dropped first.
  ZSTD_CCtx_reset(cctx, ZSTD_reset_session_and_parameters);
  ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, level_);
  ZSTD_CCtx_setParameter(cctx, ZSTD_c_contentSizeFlag, recordContentSize ? 1 : 0);
  ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, 0);
  const std::size_t at = out.size();
  const std::size_t bound = ZSTD_compressBound(size);
  out.resize(at + bound);
  std::size_t written;
  if (recordContentSize) {
    written = ZSTD_compress2(cctx, out.data() + at, bound, data, size);
  } else {
    // The streaming form never knows the total size, so the frame header records none.
    ZSTD_outBuffer output{out.data() + at, bound, 0};
    ZSTD_inBuffer input{data, size, 0};
    written = ZSTD_compressStream2(cctx, &output, &input, ZSTD_e_end);
    if (!ZSTD_isError(written)) {
      // The output has room for the worst case, so one call with ZSTD_e_end should finish; a
      // non-zero result means bytes are still waiting inside the context.
      if (written != 0) {
        throw std::runtime_error("zstd stream compression did not finish");
      }
      written = output.pos;
    }
  }
  if (ZSTD_isError(written)) {
    out.resize(at);
    throw std::runtime_error(std::string("zstd compression failed: ") + ZSTD_getErrorName(written));
  }
  out.resize(at + written);
}

void BlockEncoder::encodeType1(const FramePeaks& frame, std::vector<std::uint8_t>& block, const BlockFlaws& flaws) {
  const std::uint32_t numScans = frame.numScans;
  // The header is followed by numScans + 1 offsets counted from the block's start. With 120 scans
  // it takes 8 + 4 * 121 = 492 bytes, which is also the offset of scan 0. An empty scan shows as
  // two equal offsets, and the last offset is the block's size.
  const std::size_t headerSize = 8 + 4 * (std::size_t{numScans} + 1);
  block.assign(headerSize, 0);
  offsets_.assign(numScans + 1, 0);
  offsets_[0] = checkedSize(headerSize, "type 1 header");
  for (std::uint32_t s = 0; s < numScans; ++s) {
    runWords_.clear();
    appendRunLengthWords(frame.scan(s), runWords_);
    const std::size_t before = block.size();
    lzfCompress(runWords_.data(), runWords_.size() * sizeof(std::int32_t), block);
    const std::size_t payload = block.size() - before;
    if (payload > kMaxScanPayload) {
      throw std::runtime_error("scan " + std::to_string(s) + " compresses to " + std::to_string(payload) +
                               " bytes, above the 65536 bytes a scan may hold; use fewer or weaker features");
    }
    offsets_[s + 1] = checkedSize(block.size(), "type 1 block");
  }
  if (flaws.inconsistentScanOffsets && numScans > 0) {
    // Let one scan offset in the middle fall back before its predecessor.
    std::uint32_t target = numScans / 2;
    // Looks for a scan with payload from the middle on; its end offset is the one to spoil.
    for (std::uint32_t s = numScans / 2; s < numScans; ++s) {
      if (offsets_[s + 1] > offsets_[s]) {
        target = s + 1;
        break;
      }
    }
    // With a single empty scan the middle is 0, which has no predecessor to fall behind.
    if (target == 0) {
      target = 1;
    }
    offsets_[target] = offsets_[target - 1] > 8 ? offsets_[target - 1] - 8 : offsets_[numScans] + 4096;
  }
  const std::uint32_t size = checkedSize(block.size(), "type 1 block");
  putU32(block, 0, size);
  // For type 1 this damage alters the scan count and leaves the size word true.
  putU32(block, 4, flaws.inconsistentBlockSize ? numScans + 3 : numScans);
  for (std::uint32_t s = 0; s <= numScans; ++s) {
    putU32(block, 8 + 4 * std::size_t{s}, offsets_[s]);
  }
}

// Feeds the zeros in pieces of 1 MiB, so 2^30 bytes need 1024 rounds and little memory. The
// pledged size puts the total in the frame header and must equal the bytes fed, or zstd reports an
// error at the end.
void BlockEncoder::zstdZeros(std::uint64_t size, std::vector<std::uint8_t>& out) {
  ZSTD_CCtx* cctx = context_->cctx;
  ZSTD_CCtx_reset(cctx, ZSTD_reset_session_and_parameters);
  ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, level_);
  ZSTD_CCtx_setParameter(cctx, ZSTD_c_contentSizeFlag, 1);
  ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, 0);
  ZSTD_CCtx_setPledgedSrcSize(cctx, size);
  const std::vector<std::uint8_t> zeros(std::size_t{1} << 20, 0);
  std::vector<std::uint8_t> chunk(ZSTD_CStreamOutSize());
  std::uint64_t left = size;
  for (;;) {
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(left, zeros.size()));
    left -= take;
    const ZSTD_EndDirective mode = left == 0 ? ZSTD_e_end : ZSTD_e_continue;
    ZSTD_inBuffer input{zeros.data(), take, 0};
    std::size_t remaining = 0;
    do {
      ZSTD_outBuffer output{chunk.data(), chunk.size(), 0};
      remaining = ZSTD_compressStream2(cctx, &output, &input, mode);
      if (ZSTD_isError(remaining)) {
        throw std::runtime_error(std::string("zstd compression failed: ") + ZSTD_getErrorName(remaining));
      }
      out.insert(out.end(), chunk.data(), chunk.data() + output.pos);
    } while (mode == ZSTD_e_end ? remaining != 0 : input.pos != input.size);
    if (left == 0) {
      return;
    }
  }
}

// Content is the scan index, optional unused words, then the delta pairs of all scans, stored as
// byte planes in one zstd frame. A frame without peaks is the bare 8-byte header.
void BlockEncoder::encodeType2(const FramePeaks& frame, std::vector<std::uint8_t>& block, const BlockFlaws& flaws) {
  const std::uint32_t numScans = frame.numScans;
  block.assign(8, 0);
  if (flaws.zstdBomb) {
    zstdZeros(std::uint64_t{1} << 30, block);
  } else if (!frame.peaks.empty()) {
    // The unused words hold a pattern that a reader which took them for pairs would turn into
    // peaks of intensity 0xA5A5.
    const std::uint32_t gap = flaws.unusedIndexWords;
    // Cuts off the previous frame's pairs; the index and gap words that remain are all assigned
    // below.
    words_.resize(std::size_t{numScans} + gap);
    words_[0] = static_cast<std::uint32_t>(checkedSize(std::size_t{numScans} + gap, "type 2 scan index"));
    for (std::uint32_t k = 0; k < gap; ++k) {
      words_[numScans + k] = k % 2 == 0 ? 1 : 0xA5A5u;
    }
    for (std::uint32_t s = 0; s < numScans; ++s) {
      const std::uint32_t peaks = frame.scanStart[s + 1] - frame.scanStart[s];
      // A peak takes two words, and the last scan has no index word. With 120 scans, a gap of 2
      // and 3 peaks in scan 0, scan 1 starts at word 122 + 6 = 128.
      if (s + 1 < numScans) {
        words_[s + 1] = 2 * peaks;
      }
      appendDeltaPairWords(frame.scan(s), words_);
    }
    if (flaws.scanIndexBeyondContent) {
      // The start of the middle scan (a sum of index words) passes the last word.
      words_[numScans / 2] += static_cast<std::uint32_t>(words_.size());
    }
    // Must come before the trailing bytes, because it resizes planes_ to exactly four bytes per
    // word.
    toBytePlanes(words_, planes_);
    // Trailing bytes after the planes (never a whole word), of a fixed pattern.
    for (std::uint32_t k = 0; k < std::min<std::uint32_t>(flaws.trailingBytes, 3); ++k) {
      planes_.push_back(static_cast<std::uint8_t>(0xA5 + k));
    }
    zstdCompress(planes_.data(), planes_.size(), !flaws.zstdWithoutContentSize, block);
  } else if (flaws.scanIndexBeyondContent) {
    throw std::runtime_error("the scan-index damage needs a frame with peaks (its block has no scan index)");
  }
  const std::uint32_t size = checkedSize(block.size(), "type 2 block");
  putU32(block, 0, flaws.inconsistentBlockSize ? size + 64 : size);
  putU32(block, 4, numScans);
}

// Writes up to two zstd frames: the line columns one after another as plain values, then the
// profile as byte planes. Ten lines take 160 raw bytes with widths and 120 without. An empty part
// writes no frame.
void BlockEncoder::encodeType3(std::span<const double> mz, std::span<const float> intensity,
                               std::span<const float> widths, bool withWidths,
                               std::span<const std::uint32_t> profile, std::vector<std::uint8_t>& block,
                               const BlockFlaws& flaws) {
  if (intensity.size() != mz.size() || (withWidths && widths.size() != mz.size())) {
    throw std::invalid_argument("line spectrum columns differ in length");
  }
  block.assign(8, 0);
  std::uint32_t lineSize = 0;
  if (!mz.empty()) {
    raw_.clear();
    appendLittleEndian(raw_, mz);
    appendLittleEndian(raw_, intensity);
    if (withWidths) {
      appendLittleEndian(raw_, widths);
    }
    zstdCompress(raw_.data(), raw_.size(), !flaws.zstdWithoutContentSize, block);
    lineSize = checkedSize(block.size() - 8, "line spectrum");
  }
  if (!profile.empty()) {
    toBytePlanes(profile, planes_);
    zstdCompress(planes_.data(), planes_.size(), !flaws.zstdWithoutContentSize, block);
  }
  const std::uint32_t size = checkedSize(block.size(), "type 3 block");
  putU32(block, 0, flaws.inconsistentBlockSize ? size + 64 : size);
  // The second header word is the compressed length of the line part, so the profile starts at
  // byte 8 + lineSize; 0 means there are no lines.
  putU32(block, 4, lineSize);
}

}  // namespace tdfsynth
