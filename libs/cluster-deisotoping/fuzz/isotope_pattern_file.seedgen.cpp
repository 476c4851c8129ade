// Writes the seed files of the isotope_pattern_file fuzz target into the folder given as the
// only argument: every case of the format's rules that the reader's tests use, and a small table
// of plausible patterns.

#include <deisotoping-testdata/isotope_pattern_files.hpp>

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
    return 2;
  }
  std::string const folder = argv[1];
  try {
    int n = 0;
    for (auto const& c : qarn::testdata::patternFileCases()) {
      qarn::testdata::writeTextFile(folder + "/case-" + std::to_string(n++), c.text);
    }
    qarn::testdata::writeTextFile(folder + "/table-40", qarn::testdata::syntheticPatternTable(40, 1, 60.0, 600.0, 0.2));
  } catch (std::exception const& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
