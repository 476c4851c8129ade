/*
 * Reads blocks made of little-endian header words and one zstd frame, and decompresses them into
 * buffers the caller reuses. readBlockHeader leaves the stream at the block's data, readZstdFrame
 * loads the frame and checks its recorded size, and decompressZstdFrame or peekZstdFrame then
 * works on that same compressed buffer. Sizes found in the file are bounded before use, and large
 * buffers grow only as data really arrives. The small stream helpers report failure as false, the
 * other functions throw an error carrying the frame id.
 */
#include <tims-data-reader/block_io.hpp>

#include <tims-data-reader/corrupt_frame_data_error.hpp>

#include <qarn/diag/throw.hpp>

#include <zstd.h>

#include <algorithm>
#include <bit>
#include <limits>
#include <sstream>
#include <string>

namespace qarn::io::tims::binary {

static_assert(std::endian::native == std::endian::little, "block words are read in host order");

namespace {

/// First size of a decompression buffer that has to grow beyond its capacity.
constexpr std::size_t kFirstGrowth = std::size_t{1} << 20;

[[noreturn]] void decompressionFailed(std::int64_t frameId, const std::string& reason) {
  QARN_THROW(CorruptFrameDataError(frameId, "Error decompressing frame data: " + reason));
}

/// Decompresses into `out` while it grows with the data actually produced, never beyond
/// `content` bytes; for frames larger than the buffer's capacity, so that a size recorded in a
/// corrupt frame header costs no memory the frame does not fill.
std::size_t decompressGrowing(ZSTD_DCtx* context, const std::uint8_t* data, std::size_t size, std::size_t content,
                              std::vector<std::uint8_t>& out, std::int64_t frameId) {
  // An earlier frame that failed or was left halfway may still sit in the context; the reset drops
  // it and keeps the context's parameters.
  ZSTD_DCtx_reset(context, ZSTD_reset_session_only);
  out.resize(std::min(content, std::max(out.capacity(), kFirstGrowth)));
  ZSTD_inBuffer in{data, size, 0};
  std::size_t produced = 0;
  for (;;) {
    const std::size_t inBefore = in.pos;
    // Rebuilt on each pass because a resize can move the buffer; starting at produced appends
    // behind the bytes already written.
    ZSTD_outBuffer target{out.data(), out.size(), produced};
    const std::size_t result = ZSTD_decompressStream(context, &target, &in);
    if (ZSTD_isError(result)) decompressionFailed(frameId, ZSTD_getErrorName(result));
    const bool progressed = target.pos != produced || in.pos != inBefore;
    produced = target.pos;
    // Zero means that the frame is fully decoded and flushed.
    if (result == 0) break;
    // A full buffer is the harmless reason for a stall, so growth is tried before the lack of
    // progress counts as an error. Once the buffer has reached content it cannot grow, and a
    // stalled pass fails.
    if (produced == out.size() && out.size() < content) {
      out.resize(std::min(content, 2 * out.size()));
    } else if (!progressed) {
      // Input used up before the frame ended, or output beyond the recorded size.
      decompressionFailed(frameId, "the frame does not match its recorded content size.");
    }
  }
  return produced;
}

}  // namespace

// Clears the flags first, since a stream that failed or hit its end in an earlier read would
// refuse the seek. A negative offset sets failbit by hand, so the stream looks the same as after a
// real failed seek.
bool seekTo(std::istream& in, std::int64_t offset) {
  in.clear();
  if (offset < 0) {
    in.setstate(std::ios::failbit);
    return false;
  }
  in.seekg(static_cast<std::streamoff>(offset), std::ios::beg);
  return !in.fail();
}

// A short read returns false and leaves the stream's flags set until the next seekTo. Size zero
// succeeds without touching the stream or the pointer.
bool readExactly(std::istream& in, void* data, std::uint64_t size) {
  if (size == 0) return true;
  in.read(static_cast<char*>(data), static_cast<std::streamsize>(size));
  return static_cast<std::uint64_t>(in.gcount()) == size;
}

// Gives back memory after an unusually large block, and discards the contents, so it must run
// before the buffer is filled. Above the kept size, a capacity of 400 MiB is replaced when 50 MiB
// are needed (100 > 50) but stays when 150 MiB are needed.
void fitCapacity(std::vector<std::uint8_t>& buffer, std::size_t needed) {
  if (buffer.capacity() <= kKeptBufferBytes || buffer.capacity() / 4 <= needed) return;
  std::vector<std::uint8_t> fitted;
  fitted.reserve(std::max(needed, kKeptBufferBytes));
  buffer.swap(fitted);
}

// Reads in doubling steps so that a false size costs little memory before the file runs out. An
// empty buffer and a size of 5 MiB give reads up to 1, 2, 4 and 5 MiB; a buffer with enough
// capacity is filled in one step.
bool readGrowing(std::istream& in, std::vector<std::uint8_t>& buffer, std::uint64_t size) {
  std::uint64_t step = std::min<std::uint64_t>(size, std::max<std::uint64_t>(buffer.capacity(), kFirstGrowth));
  std::uint64_t have = 0;
  for (;;) {
    buffer.resize(step);
    if (!readExactly(in, buffer.data() + have, step - have)) return false;
    have = step;
    if (have == size) return true;
    step = std::min(size, 2 * step);
  }
}

// Must run before the flags are cleared. On a failed stream tellg yields -1, so the flags tell
// more than the position.
void throwSeekError(std::istream& in, std::int64_t frameId, const char* what) {
  std::ostringstream text;
  text << what << ". Current position: " << static_cast<std::streamoff>(in.tellg())
       << ". Error flags: good: " << in.good() << ", eof " << in.eof() << ", fail " << in.fail() << ", bad "
       << in.bad();
  QARN_THROW(CorruptFrameDataError(frameId, text.str()));
}

template <std::size_t N>
std::array<std::uint32_t, N> readBlockHeader(std::istream& in, std::int64_t offset, std::int64_t frameId) {
  // An offset whose header would end beyond the largest file offset counts as a failed seek.
  const bool reachable = offset <= std::numeric_limits<std::int64_t>::max() - static_cast<std::int64_t>(4 * N);
  // Testing against the maximum minus the header size avoids overflowing offset + 4 * N. Negative
  // offsets pass that test and are turned down by seekTo.
  if (!reachable || !seekTo(in, offset)) {
    // seekTo was skipped in this case, so the flag is set here for the error text to show a
    // failure.
    if (!reachable) in.setstate(std::ios::failbit);
    throwSeekError(in, frameId, "Can't seek to binary header");
  }
  std::array<std::uint8_t, 4 * N> bytes{};
  if (!readExactly(in, bytes.data(), bytes.size())) {
    QARN_THROW(CorruptFrameDataError(frameId, "Error reading binary header."));
  }
  // The read leaves the stream where the block's data start; the seek states it for streams
  // whose read position may lag.
  in.seekg(static_cast<std::streamoff>(offset) + static_cast<std::streamoff>(bytes.size()), std::ios::beg);
  if (in.fail()) QARN_THROW(CorruptFrameDataError(frameId, "Error seeking to frame data."));
  std::array<std::uint32_t, N> words{};
  for (std::size_t i = 0; i < N; ++i) words[i] = littleEndianWord(bytes.data() + 4 * i);
  return words;
}

// The template's body is in this source, so a header with another number of words needs its own
// instantiation here to link.
template std::array<std::uint32_t, 2> readBlockHeader<2>(std::istream&, std::int64_t, std::int64_t);

// Returns the content size the frame records, after loading exactly size bytes into compressed.
// maxContent is the caller's own limit, applied after the general ones.
std::uint64_t readZstdFrame(std::uint32_t size, std::int64_t frameId, std::istream& in,
                            std::vector<std::uint8_t>& compressed, std::uint64_t maxContent) {
  fitCapacity(compressed, size);
  if (!readGrowing(in, compressed, size)) QARN_THROW(CorruptFrameDataError(frameId, "Error reading frame data."));

  const unsigned long long content = ZSTD_getFrameContentSize(compressed.data(), size);
  // Both markers are huge values when taken as a number, so they must be sorted out before content
  // is used as a size.
  if (content == ZSTD_CONTENTSIZE_UNKNOWN || content == ZSTD_CONTENTSIZE_ERROR) {
    decompressionFailed(frameId, ZSTD_getErrorName(static_cast<std::size_t>(content)));
  }
  // Measures the first frame alone, so anything behind it shows as a difference: a first frame of
  // 80 bytes in a block of 100 is refused.
  const std::size_t frameBytes = ZSTD_findFrameCompressedSize(compressed.data(), size);
  if (ZSTD_isError(frameBytes)) decompressionFailed(frameId, ZSTD_getErrorName(frameBytes));
  if (frameBytes != size) decompressionFailed(frameId, "the block holds data after its zstd frame.");
  if (content > kMaxBlockBytes) decompressionFailed(frameId, "recorded content size above 1073741824 bytes.");
  // The size is widened to 64 bits before the multiplication, as the product can exceed 32 bits.
  if (content > kMaxZstdRatio * std::uint64_t{size}) {
    decompressionFailed(frameId, "recorded content size of " + std::to_string(content) + " bytes above the " +
                                     std::to_string(kMaxZstdRatio * std::uint64_t{size}) + " bytes that " +
                                     std::to_string(size) + " bytes of zstd data can hold.");
  }
  if (content > maxContent) {
    decompressionFailed(frameId, "recorded content size of " + std::to_string(content) + " bytes above the " +
                                     std::to_string(maxContent) + " bytes that its frame can hold.");
  }
  return content;
}

void decompressZstdFrame(std::int64_t frameId, ZStdDeompressionHandler& zstd, const std::vector<std::uint8_t>& compressed,
                         std::uint32_t size, std::uint64_t content, std::vector<std::uint8_t>& decompressed) {
  const auto contentSize = static_cast<std::size_t>(content);
  // Has to come before the branch below, because it can shrink the capacity that the branch tests.
  fitCapacity(decompressed, contentSize);
  std::size_t produced = 0;
  // Content that fits the memory already held is decompressed in one call; larger content takes
  // the growing path, where memory follows the output.
  if (contentSize <= decompressed.capacity()) {
    decompressed.resize(contentSize);
    produced = ZSTD_decompressDCtx(zstd.get(), decompressed.data(), decompressed.size(), compressed.data(), size);
    if (ZSTD_isError(produced)) decompressionFailed(frameId, ZSTD_getErrorName(produced));
  } else {
    produced = decompressGrowing(zstd.get(), compressed.data(), size, contentSize, decompressed, frameId);
  }
  // Neither path sizes the buffer beyond contentSize, so after this check decompressed holds
  // exactly that many bytes.
  if (produced != contentSize) {
    decompressionFailed(frameId, "decompressed size differs from the recorded content size.");
  }
}

// Picks single content bytes without keeping the whole content. Positions must be in ascending
// order, since a window is gone once passed; equal positions are fine. picked needs room for one
// byte per position.
void peekZstdFrame(std::int64_t frameId, ZStdDeompressionHandler& zstd, const std::vector<std::uint8_t>& compressed,
                   std::uint32_t size, std::span<const std::uint64_t> positions, std::span<std::uint8_t> picked,
                   std::vector<std::uint8_t>& window) {
  if (positions.empty()) return;
  if (window.size() < ZSTD_DStreamOutSize()) window.resize(ZSTD_DStreamOutSize());
  ZSTD_DCtx* context = zstd.get();
  ZSTD_DCtx_reset(context, ZSTD_reset_session_only);
  ZSTD_inBuffer in{compressed.data(), size, 0};
  std::uint64_t windowStart = 0;  // content position of window[0]
  std::size_t next = 0;           // the first position not yet picked
  // Stops after the last wanted byte, so the rest of the frame is never decompressed.
  while (next < positions.size()) {
    const std::size_t inBefore = in.pos;
    ZSTD_outBuffer target{window.data(), window.size(), 0};
    const std::size_t result = ZSTD_decompressStream(context, &target, &in);
    if (ZSTD_isError(result)) decompressionFailed(frameId, ZSTD_getErrorName(result));
    const std::uint64_t windowEnd = windowStart + target.pos;
    for (; next < positions.size() && positions[next] < windowEnd; ++next) {
      // With a window covering content bytes 100 to 199, position 150 is taken from window[50].
      picked[next] = window[static_cast<std::size_t>(positions[next] - windowStart)];
    }
    windowStart = windowEnd;
    // Positions are still open but the frame has ended or stalled, as happens when a position lies
    // at or behind the end of the content.
    if (next < positions.size() && (result == 0 || (target.pos == 0 && in.pos == inBefore))) {
      decompressionFailed(frameId, "the frame does not match its recorded content size.");
    }
  }
  // The context is left in the middle of a frame; the next use starts a new one.
  ZSTD_DCtx_reset(context, ZSTD_reset_session_only);
}

// Runs both halves in one go; on success the stream has moved size bytes, to just behind the
// frame.
void readAndDecompress(std::uint32_t size, std::int64_t frameId, std::istream& in, ZStdDeompressionHandler& zstd,
                       std::vector<std::uint8_t>& compressed, std::vector<std::uint8_t>& decompressed,
                       std::uint64_t maxContent) {
  const std::uint64_t content = readZstdFrame(size, frameId, in, compressed, maxContent);
  decompressZstdFrame(frameId, zstd, compressed, size, content, decompressed);
}

}  // namespace qarn::io::tims::binary
