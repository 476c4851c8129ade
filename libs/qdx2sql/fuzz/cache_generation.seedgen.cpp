// Writes the seeds of the cache-generation fuzz target: each of the three files of its
// acquisition behind the byte that chooses it.

#include "cache_generation_acquisition.hpp"
#include "synth_seeds.hpp"

#include <qdxsynth/generator.hpp>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  return qdx_seeds::inWorkFolder(argc, argv, "qarn-qdx-cache-seeds-", [](const fs::path& work, const fs::path& out) {
    qdxsynth::generate(cache_fuzz::acquisitionOptions(), work / "run.d");
    fs::create_directories(out);
    for (std::size_t i = 0; i < cache_fuzz::kFileNames.size(); ++i) {
      qdx_seeds::copyWithHead(work / "run.d" / cache_fuzz::kFileNames[i],
                              out / (std::string("cache-") + cache_fuzz::kFileNames[i]), {static_cast<std::uint8_t>(i)});
    }
  });
}
