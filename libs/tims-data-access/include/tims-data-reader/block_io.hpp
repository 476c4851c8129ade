#pragma once

#include <tims-data-reader/zstd_decompression_handler.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <span>
#include <vector>

// Reading the blocks of the binary files of frame and spectra stores. Integers in the files are
// little-endian; an offset is a byte offset from the start of the file and a negative offset
// means "no block". Every read seeks first, after clearing the stream's error flags, so a failed
// read never spoils the next one.
namespace qarn::io::tims::binary {

/// Largest block, block part or decompressed content accepted (2^30 bytes).
inline constexpr std::uint32_t kMaxBlockBytes = 1u << 30;

/// Buffers of block bytes up to this capacity (32 MiB) are kept from block to block; a larger one
/// is given back as soon as a block needs less than a quarter of it (fitCapacity).
inline constexpr std::size_t kKeptBufferBytes = std::size_t{32} << 20;

/// Gives the buffer's memory back when its capacity is above kKeptBufferBytes and more than four
/// times `needed`: it then holds max(needed, kKeptBufferBytes) bytes of capacity (its content is
/// lost). One damaged or unusually large block thus costs its memory only while it is in use.
void fitCapacity(std::vector<std::uint8_t>& buffer, std::size_t needed);

/// The first N little-endian uint32 words of the block at `offset`; leaves the stream at
/// offset + 4 N. Failures are CorruptFrameDataError for `frameId`: the seek message (negative
/// offsets included), "Error reading binary header.", "Error seeking to frame data.".
template <std::size_t N>
std::array<std::uint32_t, N> readBlockHeader(std::istream& in, std::int64_t offset, std::int64_t frameId);

/// The most content a zstd frame of `size` bytes can decompress to is kMaxZstdRatio times its
/// size: a zstd block yields at most 128 KiB and takes at least 4 bytes (its 3-byte header and one
/// byte to repeat). A recorded content size above that cannot be what the frame holds.
inline constexpr std::uint64_t kMaxZstdRatio = 32768;

/// Reads `size` bytes at the stream's position into `compressed` (resized to size), checks that
/// they form exactly one zstd frame and returns the content size its header records, nothing
/// decompressed yet. Failures are CorruptFrameDataError for `frameId`: "Error reading frame
/// data." when fewer bytes arrive, and "Error decompressing frame data: " followed by zstd's error
/// name, or by the reason when the bytes are not exactly one frame, or the recorded content size
/// is above 2^30 bytes ("recorded content size above 1073741824 bytes."), above kMaxZstdRatio
/// times `size` ("recorded content size of <c> bytes above the <r> bytes that <size> bytes of
/// zstd data can hold.") or above `maxContent` ("recorded content size of <c> bytes above the
/// <maxContent> bytes that its frame can hold."). `compressed` grows beyond its capacity only as
/// bytes arrive and is fitted to the block first (fitCapacity).
std::uint64_t readZstdFrame(std::uint32_t size, std::int64_t frameId, std::istream& in,
                            std::vector<std::uint8_t>& compressed, std::uint64_t maxContent = kMaxBlockBytes);

/// Decompresses the zstd frame of readZstdFrame (the first `size` bytes of `compressed`, which
/// records `content` bytes) into `decompressed`, resized to content. "Error decompressing frame
/// data: " with zstd's error name, or "decompressed size differs from the recorded content
/// size.". `decompressed` grows beyond its capacity only as data are actually produced, so a
/// size recorded in a damaged block costs no memory that the data do not fill.
void decompressZstdFrame(std::int64_t frameId, ZStdDeompressionHandler& zstd, const std::vector<std::uint8_t>& compressed,
                         std::uint32_t size, std::uint64_t content, std::vector<std::uint8_t>& decompressed);

/// Decompresses the same frame without keeping its content: only the content bytes at
/// `positions` (increasing) are copied to `picked` (as many), and decompression stops as soon as
/// the last of them is there. It costs `window` (a scratch buffer that keeps its size from call
/// to call) and zstd's own window, which zstd limits to 128 MiB; so a frame can be looked into
/// before memory is spent on all of its content. The errors of decompressZstdFrame, and "the
/// frame does not match its recorded content size." when it ends before the last position.
void peekZstdFrame(std::int64_t frameId, ZStdDeompressionHandler& zstd, const std::vector<std::uint8_t>& compressed,
                   std::uint32_t size, std::span<const std::uint64_t> positions, std::span<std::uint8_t> picked,
                   std::vector<std::uint8_t>& window);

/// readZstdFrame followed by decompressZstdFrame.
void readAndDecompress(std::uint32_t size, std::int64_t frameId, std::istream& in, ZStdDeompressionHandler& zstd,
                       std::vector<std::uint8_t>& compressed, std::vector<std::uint8_t>& decompressed,
                       std::uint64_t maxContent = kMaxBlockBytes);

/// Clears the stream's flags and seeks to `offset`; false for a negative offset or a failed seek.
bool seekTo(std::istream& in, std::int64_t offset);

/// Reads exactly `size` bytes; false when fewer arrive.
bool readExactly(std::istream& in, void* data, std::uint64_t size);

/// Reads exactly `size` bytes into `buffer`, resized to size. Within the buffer's capacity this
/// is one read; beyond it the buffer grows step by step (doubling) as the bytes arrive, so a
/// size larger than the rest of the file never allocates more than twice what is there. False
/// when fewer bytes arrive.
bool readGrowing(std::istream& in, std::vector<std::uint8_t>& buffer, std::uint64_t size);

/// The seek message: `what` + ". Current position: " p ". Error flags: good: " g ", eof " e
/// ", fail " f ", bad " b.
[[noreturn]] void throwSeekError(std::istream& in, std::int64_t frameId, const char* what);

/// Word i of `n` words stored as four byte planes (byte j of word i at j n + i).
inline std::uint32_t planeWord(const std::uint8_t* planes, std::size_t n, std::size_t i) {
  return std::uint32_t{planes[i]} | std::uint32_t{planes[n + i]} << 8 | std::uint32_t{planes[2 * n + i]} << 16 |
         std::uint32_t{planes[3 * n + i]} << 24;
}

/// A little-endian uint32 at p.
inline std::uint32_t littleEndianWord(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

}  // namespace qarn::io::tims::binary
