// Writes the seeds of the scan_block fuzz target: the generator's scan blocks (raw and compressed).

#include "synth_seeds.hpp"

int main(int argc, char** argv) {
  return qdx_seeds::run(argc, argv, [](const qdx_seeds::Generated& g, const qdx_seeds::fs::path& out) {
    qdx_seeds::copyFiles(g.seeds / "blocks", "scan-", out);
  });
}
