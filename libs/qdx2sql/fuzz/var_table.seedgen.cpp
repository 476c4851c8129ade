// Writes the seeds of the var_table fuzz target: the generator's variable tables of every kind and
// its description tables.

#include "synth_seeds.hpp"

int main(int argc, char** argv) {
  return qdx_seeds::run(argc, argv, [](const qdx_seeds::Generated& g, const qdx_seeds::fs::path& out) {
    qdx_seeds::copyFiles(g.seeds / "variable-tables", "", out);
  });
}
