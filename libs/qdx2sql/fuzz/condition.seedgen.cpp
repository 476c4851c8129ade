// Writes the seeds of the condition fuzz target: the generator's segment and spectrum conditions
// with their pools.

#include "synth_seeds.hpp"

int main(int argc, char** argv) {
  return qdx_seeds::run(argc, argv, [](const qdx_seeds::Generated& g, const qdx_seeds::fs::path& out) {
    qdx_seeds::copyFiles(g.seeds / "blocks", "segment-condition", out);
    qdx_seeds::copyFiles(g.seeds / "blocks", "spectrum-condition", out);
  });
}
