// Reads arbitrary bytes as a binary file holding a scan-wise compressed frame block at offset 0:
// its header and scan offsets, the whole scan range in one piece and single scans.
//
// Every input must end in bytes or in the documented errors: CorruptFrameDataError for the
// header and the range, CorruptScanDataError for a single scan. Any other exception escapes and
// aborts. Bytes that were read must be exactly those of the file at the offsets the header
// names, and one cache object serves every input, so a failure must leave it usable.

#include "fuzz_support.hpp"

#include <tims-data-reader/corrupt_frame_data_error.hpp>
#include <tims-data-reader/tdf_reader_cache.hpp>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace {

using namespace qarn::io::tims;
using fuzz_support::require;

/// The scan's bytes from the cache equal those of the input at the header's offsets.
void checkScan(const TdfReaderCache& cache, std::uint32_t scan, const std::uint8_t* data, std::size_t size) {
  const auto& offsets = cache.header().scanOffsets();
  const auto [pointer, length] = cache.get(scan);
  require(length == offsets[scan + 1] - offsets[scan], "scan length from the offsets");
  if (length == 0) {
    require(pointer == nullptr, "empty scan without bytes");
    return;
  }
  require(offsets[scan + 1] <= size, "a scan read lies inside the file");
  require(std::memcmp(pointer, data + offsets[scan], length) == 0, "scan bytes as in the file");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TdfReaderCache cache(fuzz_support::scratchFile());
  fuzz_support::writeScratch(data, size);
  std::ifstream in(fuzz_support::scratchFile(), std::ios::binary);

  // A frame without block: fails, and forgets the previous input's header and bytes.
  try {
    cache.fillScanRange(in, 0, -1, 0, 0);
    require(false, "no block read");
  } catch (const CorruptFrameDataError&) {
  }
  require(!cache.contains(0, 0), "nothing cached after a failure");

  try {
    cache.ensureFrameHeaderLoaded(in, 1, 0);
  } catch (const CorruptFrameDataError&) {
    require(!cache.header().loaded(), "no header after a failed load");
    return 0;
  }
  const TdfFrameHeader& header = cache.header();
  const std::uint32_t numScans = header.numScans();
  require(size >= 8 + 4 * (std::size_t{numScans} + 1), "the header lies inside the file");
  require(numScans == fuzz_support::u32(data + 4) && numScans <= TdfFrameHeader::kMaxScans, "numScans as stored");
  require(header.reservedWord() == fuzz_support::u32(data), "reserved word as stored");
  const auto& offsets = header.scanOffsets();
  for (std::uint32_t k = 0; k <= numScans; ++k) {
    require(offsets[k] == fuzz_support::u32(data + 8 + 4 * k), "offsets as stored");
    require(k == 0 || offsets[k] >= offsets[k - 1], "offsets ascending");
  }

  // The whole range in one piece.
  const bool rangeInFile = offsets[numScans] <= size;
  try {
    cache.fillScanRange(in, 1, 0, 0, numScans);
    require(rangeInFile || offsets[numScans] == offsets[0], "a range past the file fails");
    for (std::uint32_t s = 0; s < numScans; ++s) checkScan(cache, s, data, size);
  } catch (const CorruptFrameDataError&) {
    require(!rangeInFile, "a range inside the file reads");
  }

  // Single scans: the first and last few.
  for (std::uint32_t s = 0; s < numScans; s = (s == 7 && numScans > 16) ? numScans - 8 : s + 1) {
    const bool inFile = offsets[s + 1] <= size;
    const bool small = offsets[s + 1] - offsets[s] <= TdfReaderCache::kMaxScanBytes;
    try {
      if (!cache.contains(0, s)) cache.fillScan(in, 1, 0, s);
      require((inFile && small) || offsets[s + 1] == offsets[s], "an oversized or cut scan fails");
      checkScan(cache, s, data, size);
    } catch (const CorruptScanDataError&) {
      require(!(inFile && small), "a scan inside the file reads");
    }
  }
  try {
    cache.fillScan(in, 1, 0, numScans);
    require(false, "scan beyond numScans");
  } catch (const std::invalid_argument&) {
  }
  return 0;
}
