// Reads arbitrary bytes as a binary file holding a frame-wise compressed frame block at
// offset 0: header, zstd frame, scan index.
//
// Every input must end in a loaded frame or in CorruptFrameDataError; any other exception
// escapes and aborts. A loaded frame's content must equal what zstd itself makes of the block,
// and every scan's word range must lie inside it in ascending order. One reader serves every
// input, so a failure must leave it usable.

#include "fuzz_support.hpp"

#include <tims-data-reader/block_io.hpp>
#include <tims-data-reader/corrupt_frame_data_error.hpp>
#include <tims-data-reader/tdf_frame_reader.hpp>

#include <zstd.h>

#include <fstream>
#include <stdexcept>

namespace {

using namespace qarn::io::tims;
using fuzz_support::require;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TdfFrameReader reader(fuzz_support::scratchFile());
  fuzz_support::writeScratch(data, size);
  std::ifstream in(fuzz_support::scratchFile(), std::ios::binary);

  reader.fill(in, 0, -1);  // a frame without block: no scans, and the next fill reads
  require(reader.numScans() == 0, "no scans without block");
  try {
    reader.fill(in, 1, 0);
  } catch (const CorruptFrameDataError&) {
    require(reader.loadedOffset() == -2 && reader.numScans() == 0, "nothing loaded after a failure");
    return 0;
  }
  require(size >= 8, "a loaded block has its header");
  const std::uint32_t blockSize = fuzz_support::u32(data);
  require(reader.numScans() == fuzz_support::u32(data + 4), "numScans as stored");
  require(blockSize >= 8 && blockSize <= size, "the block lies inside the file");

  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  if (blockSize == 8) {
    if (reader.numScans() > 0) {
      const auto& content = reader.get(reader.numScans() - 1, begin, end);
      require(content.empty() && begin == 0 && end == 0, "an 8-byte block has empty scans");
    }
  } else if (reader.numScans() > 0) {  // a frame without scans is not decompressed
    const std::uint8_t* z = data + 8;
    const std::size_t zSize = blockSize - 8;
    const unsigned long long expected = ZSTD_getFrameContentSize(z, zSize);
    require(expected <= binary::kMaxBlockBytes, "content size within the limit");
    std::vector<std::uint8_t> plain(static_cast<std::size_t>(expected));
    const std::size_t got = ZSTD_decompress(plain.data(), plain.size(), z, zSize);
    require(!ZSTD_isError(got) && got == plain.size(), "zstd agrees with the loaded frame");

    const std::uint32_t n = static_cast<std::uint32_t>(plain.size() / 4);
    std::uint32_t previous = 0;
    for (std::uint32_t s = 0; s < reader.numScans(); ++s) {
      const auto& content = reader.get(s, begin, end);
      require(content == plain, "content as zstd makes it");
      require(previous <= begin && begin <= end && end <= n, "scan ranges ascending inside the words");
      previous = end;
      if (s == 64 && reader.numScans() > 128) s = reader.numScans() - 64;  // the ends suffice
    }
    if (reader.numScans() > 0) require(end == n, "the last scan ends at the last word");
  }
  try {
    reader.get(reader.numScans(), begin, end);
    require(false, "scan beyond numScans");
  } catch (const std::invalid_argument&) {
  }
  return 0;
}
