// Writes the seeds of the cache-generation fuzz target: each of the three files of its
// acquisition behind the byte that chooses it.

#include "cache_generation_acquisition.hpp"

#include <qdxsynth/generator.hpp>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed folder>\n", argc > 0 ? argv[0] : "seedgen");
    return 2;
  }
  const fs::path out = argv[1];
  const fs::path work = fs::temp_directory_path() / ("qarn-qdx-cache-seeds-" + std::to_string(std::random_device{}()));
  try {
    qdxsynth::generate(cache_fuzz::acquisitionOptions(), work / "run.d");
    fs::create_directories(out);
    for (std::size_t i = 0; i < cache_fuzz::kFileNames.size(); ++i) {
      std::ifstream in(work / "run.d" / cache_fuzz::kFileNames[i], std::ios::binary);
      const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      std::ofstream seed(out / (std::string("cache-") + cache_fuzz::kFileNames[i]), std::ios::binary | std::ios::trunc);
      seed.put(static_cast<char>(i));
      seed.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    fs::remove_all(work);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "seed generation failed: %s\n", e.what());
    std::error_code ignored;
    fs::remove_all(work, ignored);
    return 1;
  }
  return 0;
}
