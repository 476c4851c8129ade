// Writes the seeds of the vli2_decoder fuzz target: the generator's vli2 arrays (the format's worked
// examples, empty arrays and real profiles).

#include "synth_seeds.hpp"

int main(int argc, char** argv) {
  return qdx_seeds::run(argc, argv, [](const qdx_seeds::Generated& g, const qdx_seeds::fs::path& out) {
    qdx_seeds::copyFiles(g.seeds / "vli2", "", out);
  });
}
