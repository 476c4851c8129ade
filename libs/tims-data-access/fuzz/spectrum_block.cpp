// Reads arbitrary bytes as a binary file holding a spectrum block at offset 0: line part and
// profile part, filled in both orders, read out for several peak counts.
//
// Every input must end in filled parts or in the documented errors (CorruptFrameDataError, and
// CorruptDataError for a part asked for that is not filled); any other exception escapes and
// aborts. A filled part must equal what zstd itself makes of the block's bytes, whichever part
// was filled first, and peak counts beyond the line part must be refused. One reader per order
// serves every input, so a failure must leave it usable.

#include "fuzz_support.hpp"

#include <tims-data-reader/block_io.hpp>
#include <tims-data-reader/corrupt_frame_data_error.hpp>
#include <tims-data-reader/tsf_spectra_reader.hpp>

#include <zstd.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <stdexcept>

namespace {

using namespace qarn::io::tims;
using fuzz_support::require;

/// What zstd makes of `size` bytes at `at` (a single frame recording its size), when the
/// reader accepted them.
std::vector<std::uint8_t> plainPart(const std::uint8_t* data, std::size_t at, std::size_t size) {
  const unsigned long long content = ZSTD_getFrameContentSize(data + at, size);
  require(content <= binary::kMaxBlockBytes, "content size within the limit");
  std::vector<std::uint8_t> out(static_cast<std::size_t>(content));
  const std::size_t got = ZSTD_decompress(out.data(), out.size(), data + at, size);
  require(!ZSTD_isError(got) && got == out.size(), "zstd agrees with the filled part");
  return out;
}

struct Parts {
  std::optional<std::vector<std::uint8_t>> line;   ///< raw line part, when filled
  std::optional<std::vector<std::uint32_t>> profile;
};

void fillLine(TsfSpectraReader& r, std::istream& in, Parts& p, const std::uint8_t* data, std::size_t size,
              bool widths) {
  try {
    r.fillLineSpectrum(in, 1, 0);
  } catch (const CorruptFrameDataError&) {
    return;
  }
  require(size >= 8, "header read");
  const std::uint32_t lineSize = fuzz_support::u32(data + 4);
  require(std::size_t{8} + lineSize <= size, "line part inside the file");
  std::vector<std::uint8_t> raw = lineSize == 0 ? std::vector<std::uint8_t>{} : plainPart(data, 8, lineSize);

  const std::size_t perPeak = widths ? 16 : 12;
  const std::int64_t fit = static_cast<std::int64_t>(raw.size() / perPeak);
  std::vector<double> mz;
  std::vector<float> intensity;
  std::vector<float> width;
  for (std::int64_t n : {std::int64_t{-1}, std::int64_t{0}, std::int64_t{1}, fit, fit + 1, std::int64_t{1} << 60}) {
    try {
      r.getLineSpectrum(n, mz, intensity, widths ? &width : nullptr);
      require(n >= 0 && n <= fit, "peak count within the line part");
      const auto count = static_cast<std::size_t>(n);
      require(mz.size() == count && intensity.size() == count, "sizes");
      require(count == 0 || std::memcmp(mz.data(), raw.data(), count * 8) == 0, "m/z as stored");
      require(count == 0 || std::memcmp(intensity.data(), raw.data() + count * 8, count * 4) == 0,
              "intensities as stored");
      require(!widths || count == 0 || std::memcmp(width.data(), raw.data() + count * 12, count * 4) == 0,
              "widths as stored");
    } catch (const CorruptFrameDataError&) {
      require(n < 0 || n > fit, "a peak count that fits is read");
    }
  }
  p.line = std::move(raw);
}

void fillProfile(TsfSpectraReader& r, std::istream& in, Parts& p, const std::uint8_t* data, std::size_t size) {
  try {
    r.fillProfileSpectrum(in, 1, 0);
  } catch (const CorruptFrameDataError&) {
    return;
  }
  std::vector<std::uint32_t> words;
  r.getProfileSpectrum(words);
  const std::uint32_t lineSize = fuzz_support::u32(data + 4);
  const std::uint32_t profileSize = fuzz_support::u32(data) - 8 - lineSize;
  std::vector<std::uint32_t> expected;
  if (profileSize > 0) {
    require(std::size_t{8} + lineSize + profileSize <= size, "profile part inside the file");
    const auto raw = plainPart(data, 8 + std::size_t{lineSize}, profileSize);
    const std::size_t n = raw.size() / 4;
    expected.resize(n);
    for (std::size_t i = 0; i < n; ++i) expected[i] = binary::planeWord(raw.data(), n, i);
  }
  require(words == expected, "profile words as stored");
  p.profile = std::move(words);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TsfSpectraReader lineFirst(true, true, true, fuzz_support::scratchFile());
  static TsfSpectraReader profileFirst(true, false, true, fuzz_support::scratchFile());
  fuzz_support::writeScratch(data, size);
  std::ifstream in(fuzz_support::scratchFile(), std::ios::binary);

  // A spectrum without block: empty parts, and the block at 0 is read anew.
  for (TsfSpectraReader* r : {&lineFirst, &profileFirst}) {
    r->readHeader(in, 0, -1);
    std::vector<std::uint32_t> words{1};
    r->fillProfileSpectrum(in, 0, -1);
    r->getProfileSpectrum(words);
    require(words.empty(), "no profile without block");
  }

  Parts a;
  Parts b;
  fillLine(lineFirst, in, a, data, size, true);
  fillProfile(lineFirst, in, a, data, size);
  fillProfile(profileFirst, in, b, data, size);
  fillLine(profileFirst, in, b, data, size, false);
  require(a.line.has_value() == b.line.has_value() && (!a.line || *a.line == *b.line), "line part in both orders");
  require(a.profile.has_value() == b.profile.has_value() && (!a.profile || *a.profile == *b.profile),
          "profile part in both orders");
  return 0;
}
