#pragma once

// Seed generators of the block fuzz targets: the generator's seed corpora written into a
// temporary folder, one of its folders copied into the target's seed folder.

#include <tdfsynth/options.hpp>
#include <tdfsynth/seeds.hpp>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <random>
#include <string>

namespace fuzz_support {

inline int copySeedFolder(int argc, char** argv, const char* folder) {
  namespace fs = std::filesystem;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed folder>\n", argc > 0 ? argv[0] : "seedgen");
    return 2;
  }
  const fs::path out = argv[1];
  const fs::path work = fs::temp_directory_path() / ("qarn-block-seeds-" + std::to_string(std::random_device{}()));
  try {
    tdfsynth::Options o;
    o.scans = 48;
    o.bins = 20000;
    o.threads = 1;
    tdfsynth::writeSeeds(o, work);
    fs::create_directories(out);
    for (const auto& e : fs::directory_iterator(work / folder)) {
      fs::copy_file(e.path(), out / e.path().filename(), fs::copy_options::overwrite_existing);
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

}  // namespace fuzz_support
