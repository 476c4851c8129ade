// Reads arbitrary bytes as a scan spectrum block without a codec and with each of the three
// codecs, and converts the values to every type asked for.
//
// Every input must end in values or Qdx2SqlFileFormatError naming the file; the values never
// exceed what the block's count and the codec allow.

#include "qdx_fuzz_support.hpp"

#include "compression/compress_variable_vli2_impl.hpp"
#include "compression/compress_vlc_impl.hpp"
#include "compression/compress_zlib_impl.hpp"
#include "qdx2sql/qdxlib/scan_spectrum_block.hpp"

#include <array>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  // A limit far below the default keeps every execution fast; inflation still reaches it.
  constexpr std::uint32_t kLimit = 1u << 16;
  static const std::array<qarn::compression::ICompressorPtr, 4> codecs = {
      nullptr, std::make_shared<qarn::compression::CompressVLCImpl>(kLimit),
      std::make_shared<qarn::compression::CompressVariableVLI2Impl>(kLimit),
      std::make_shared<qarn::compression::CompressZLibImpl>(kLimit)};
  static QARN::io::QDX::ScanSpectrumBlock block;
  for (const auto& codec : codecs) {
    qdx_fuzz::runOnFile(data, size, [&](qarn::io::QDXBlockedReader& reader) {
      reader.guarded([&] {
        block.Read(reader, codec);
        qdx_fuzz::require(block.storedBytes <= size, "stored bytes lie in the file");
        std::vector<double> d;
        std::vector<float> f;
        std::vector<std::uint32_t> u;
        block.GetScanDataSave(d);
        block.GetScanDataSave(f);
        block.GetScanDataSave(u);
        qdx_fuzz::require(d.size() == f.size() && d.size() == u.size(), "conversions keep the count");
        qdx_fuzz::require(d.size() * 4 <= block.decodedBytes, "no values beyond the decoded bytes");
        if (codec == nullptr) qdx_fuzz::require(d.size() == block.count, "raw count");
        qdx_fuzz::require(d.size() <= std::max<std::uint64_t>(kLimit, size), "bounded values");
      });
    });
  }
  return 0;
}
