// Writes the seeds of this fuzz target: the extra files of two generated acquisitions and the
// generator's quick-info containers behind the marker that opens the entries.

#include "synth_seeds.hpp"

int main(int argc, char** argv) {
  return qdx_seeds::run(argc, argv, [](const qdx_seeds::Generated& g, const qdx_seeds::fs::path& out) {
    qdx_seeds::copyFiles(g.vlcRun, "analysis.qdx_xtr", out);
    qdx_seeds::copyFiles(g.zlibRun, "analysis.qdx_xtr", out);
    qdx_seeds::copyFiles(g.seeds / "blocks", "quick-info", out, qdx_seeds::marker(0x7004));
  });
}
