// Writes the seeds of the zlib_decoder fuzz target: sample arrays compressed by the codec itself.

#include "seed_writer.hpp"

#include "compression/compress_zlib_impl.hpp"

int main(int argc, char** argv) {
  if (const int rc = qdx_seeds::usage(argc, argv)) return rc;
  qarn::compression::CompressZLibImpl codec;
  int k = 0;
  for (const auto& values : qdx_seeds::sampleArrays()) {
    qdx_seeds::write(argv[1], "array-" + std::to_string(k++), qdx_seeds::compress(codec, values));
  }
  return 0;
}
