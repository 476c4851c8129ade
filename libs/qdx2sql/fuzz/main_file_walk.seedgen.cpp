// Writes the seeds of the main_file_walk fuzz target: the main files of two generated
// acquisitions and the generator's single head blocks.

#include "synth_seeds.hpp"

int main(int argc, char** argv) {
  return qdx_seeds::run(argc, argv, [](const qdx_seeds::Generated& g, const qdx_seeds::fs::path& out) {
    qdx_seeds::copyFiles(g.vlcRun, "analysis.qdx", out);
    qdx_seeds::copyFiles(g.zlibRun, "analysis.qdx", out);
    for (const char* prefix : {"analysis-", "compression-info", "instrument-info", "end"}) {
      qdx_seeds::copyFiles(g.seeds / "blocks", prefix, out);
    }
  });
}
