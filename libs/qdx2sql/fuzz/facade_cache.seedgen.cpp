// Writes the seed of the facade fuzz target: the cache the facade builds for its acquisition.

#include "cache_generation_acquisition.hpp"

#include <qdx2sql/qdx2sql.hpp>

#include <qdxsynth/generator.hpp>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <random>
#include <string>

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed folder>\n", argc > 0 ? argv[0] : "seedgen");
    return 2;
  }
  const fs::path out = argv[1];
  const fs::path work = fs::temp_directory_path() / ("qarn-qdx-facade-seeds-" + std::to_string(std::random_device{}()));
  try {
    qdxsynth::generate(cache_fuzz::acquisitionOptions(), work / "run.d");
    { qarn::io::Qdx2Sql facade((work / "run.d").string(), {}, {}); }
    fs::create_directories(out);
    fs::copy_file(work / "run.d" / "analysis.sqlite", out / "facade-cache.sqlite", fs::copy_options::overwrite_existing);
    fs::remove_all(work);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "seed generation failed: %s\n", e.what());
    std::error_code ignored;
    fs::remove_all(work, ignored);
    return 1;
  }
  return 0;
}
