// Writes the seed of the peak-list reader fuzz target: the cache the facade builds for its
// acquisition with the fragmentation mode requested, as the reader target opens it.

#include "cache_generation_acquisition.hpp"
#include "synth_seeds.hpp"

#include <qdx2sql/qdx2sql.hpp>

#include <qdxsynth/generator.hpp>

#include <filesystem>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  return qdx_seeds::inWorkFolder(argc, argv, "qarn-qdx-reader-seeds-", [](const fs::path& work, const fs::path& out) {
    qdxsynth::generate(cache_fuzz::acquisitionOptions(), work / "run.d");
    {
      qarn::io::Qdx2Sql::VariablesPrefs prefs;
      prefs.selection = 1;
      prefs.requestedVariables = {"MSMS_FragmentationMode_Act"};
      qarn::io::Qdx2Sql facade((work / "run.d").string(), {}, prefs);
    }
    fs::create_directories(out);
    fs::copy_file(work / "run.d" / "analysis.sqlite", out / "reader-cache.sqlite", fs::copy_options::overwrite_existing);
  });
}
