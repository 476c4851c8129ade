// Writes the seeds of the zlib_decoder fuzz target: the generator's zlib arrays (the format's worked
// examples, empty arrays and real profiles).

#include "synth_seeds.hpp"

int main(int argc, char** argv) {
  return qdx_seeds::run(argc, argv, [](const qdx_seeds::Generated& g, const qdx_seeds::fs::path& out) {
    qdx_seeds::copyFiles(g.seeds / "zlib", "", out);
  });
}
