// Writes the seeds of the line_block fuzz target: the generator's line blocks of every layout.

#include "synth_seeds.hpp"

int main(int argc, char** argv) {
  return qdx_seeds::run(argc, argv, [](const qdx_seeds::Generated& g, const qdx_seeds::fs::path& out) {
    qdx_seeds::copyFiles(g.seeds / "blocks", "line-", out);
  });
}
