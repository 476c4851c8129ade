// Writes the seed of the facade fuzz target: the cache the facade builds for its acquisition.

#include "cache_generation_acquisition.hpp"
#include "synth_seeds.hpp"

#include <qdx2sql/qdx2sql.hpp>

#include <qdxsynth/generator.hpp>

#include <filesystem>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  return qdx_seeds::inWorkFolder(argc, argv, "qarn-qdx-facade-seeds-", [](const fs::path& work, const fs::path& out) {
    qdxsynth::generate(cache_fuzz::acquisitionOptions(), work / "run.d");
    { qarn::io::Qdx2Sql facade((work / "run.d").string(), {}, {}); }
    fs::create_directories(out);
    fs::copy_file(work / "run.d" / "analysis.sqlite", out / "facade-cache.sqlite", fs::copy_options::overwrite_existing);
  });
}
