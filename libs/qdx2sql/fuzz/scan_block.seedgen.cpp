// Writes the seeds of the scan_block fuzz target: raw blocks of every value type and blocks
// compressed by each codec.

#include "seed_writer.hpp"

#include "compression/compress_variable_vli2_impl.hpp"
#include "compression/compress_vlc_impl.hpp"
#include "compression/compress_zlib_impl.hpp"

int main(int argc, char** argv) {
  if (const int rc = qdx_seeds::usage(argc, argv)) return rc;
  using qdx_seeds::bytesOf;
  using qdx_seeds::scanBlock;
  const std::string out = argv[1];
  qdx_seeds::write(out, "raw-s32", scanBlock(5, 0xFF, 3, bytesOf(std::vector<std::int32_t>{-1, 2, 3})));
  qdx_seeds::write(out, "raw-u32", scanBlock(6, 0xFF, 2, bytesOf(std::vector<std::uint32_t>{4000000000u, 1})));
  qdx_seeds::write(out, "raw-s64", scanBlock(7, 0xFF, 2, bytesOf(std::vector<std::int64_t>{1, -1})));
  qdx_seeds::write(out, "raw-f32", scanBlock(9, 0xFF, 3, bytesOf(std::vector<float>{-0.5f, 2.5f, 1e20f})));
  qdx_seeds::write(out, "raw-f64", scanBlock(10, 0xFF, 2, bytesOf(std::vector<double>{7.5, -1e300})));
  qarn::compression::CompressVLCImpl vlc;
  qarn::compression::CompressVariableVLI2Impl vli2;
  qarn::compression::CompressZLibImpl zlib;
  const auto arrays = qdx_seeds::sampleArrays();
  const auto& peaks = arrays[3];
  const qdx_seeds::Bytes v = qdx_seeds::compress(vlc, peaks);
  const qdx_seeds::Bytes w = qdx_seeds::compress(vli2, peaks);
  const qdx_seeds::Bytes z = qdx_seeds::compress(zlib, peaks);
  const qdx_seeds::Bytes f = qdx_seeds::compress(zlib, std::vector<float>{1.0f, -2.0f, 3.5f});
  qdx_seeds::write(out, "vlc-s32", scanBlock(0xFF, 5, static_cast<std::uint32_t>(v.size()), v));
  qdx_seeds::write(out, "vli2-u32", scanBlock(0xFF, 6, static_cast<std::uint32_t>(w.size()), w));
  qdx_seeds::write(out, "zlib-s32", scanBlock(0xFF, 5, static_cast<std::uint32_t>(z.size()), z));
  qdx_seeds::write(out, "zlib-f32", scanBlock(0xFF, 9, static_cast<std::uint32_t>(f.size()), f));
  return 0;
}
