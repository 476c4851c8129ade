#pragma once

// Seed generators of the variable-table, condition and quick-info fuzz targets: blocks built by
// the tests' byte fixtures, written as files into the folder given as the only argument.

#include "../tests/var_tab_test_bytes.hpp"

#include <cstdio>
#include <filesystem>
#include <string>

namespace qdx_seeds {

inline int writeAll(int argc, char** argv, const std::vector<std::pair<std::string, qdx_test::Bytes>>& seeds) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed folder>\n", argc > 0 ? argv[0] : "seedgen");
    return 2;
  }
  std::filesystem::create_directories(argv[1]);
  for (const auto& [name, bytes] : seeds) qdx_test::writeBytes((std::filesystem::path(argv[1]) / name).string(), bytes);
  return 0;
}

}  // namespace qdx_seeds
