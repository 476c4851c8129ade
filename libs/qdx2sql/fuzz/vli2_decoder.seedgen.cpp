// Writes the seeds of the vli2_decoder fuzz target: sample arrays compressed by the codec itself.

#include "seed_writer.hpp"

#include "compression/compress_variable_vli2_impl.hpp"

int main(int argc, char** argv) {
  if (const int rc = qdx_seeds::usage(argc, argv)) return rc;
  qarn::compression::CompressVariableVLI2Impl codec;
  int k = 0;
  for (const auto& values : qdx_seeds::sampleArrays()) {
    qdx_seeds::write(argv[1], "array-" + std::to_string(k++), qdx_seeds::compress(codec, values));
  }
  return 0;
}
