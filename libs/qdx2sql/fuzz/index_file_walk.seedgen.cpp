// Writes the seeds of the index_file_walk fuzz target: the index files of two generated
// acquisitions and the generator's index entry behind the marker that opens the entries.

#include "synth_seeds.hpp"

int main(int argc, char** argv) {
  return qdx_seeds::run(argc, argv, [](const qdx_seeds::Generated& g, const qdx_seeds::fs::path& out) {
    qdx_seeds::copyFiles(g.vlcRun, "analysis.qdx_idx", out);
    qdx_seeds::copyFiles(g.zlibRun, "analysis.qdx_idx", out);
    qdx_seeds::copyFiles(g.seeds / "blocks", "index-entry", out, qdx_seeds::marker(0x7002));
  });
}
