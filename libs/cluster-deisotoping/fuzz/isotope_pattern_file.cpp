// Reads arbitrary bytes as an isotope-pattern file of small molecules and builds the pattern
// source over it (the file reader, the window trees and search intervals), then asks it for
// patterns and predictors at charges -2 to 2 across the m/z range.
//
// Every input must end in a source or one of the reader's and the lookup's events
// ("readcsvBufferTooSmall", "readcsvWrongRowSize", "gapInInputData",
// "IsotopePatternFileNotFound", "noPatternTrees", "emptyPatternTree") or the documented logic
// error of a source without search intervals. Anything else aborts the run.

#include <cluster-deisotoping/mz_predictor.hpp>
#include <cluster-deisotoping/parameters/pattern_parameters.hpp>
#include <cluster-deisotoping/small_molecules_pattern_source.hpp>

#include <mavo/nodes/processing_event.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

using namespace qarn::algorithm::cluster_deisotoping;

namespace {

void require(bool condition, char const* what, std::string const& detail = std::string()) {
  if (!condition) {
    std::fprintf(stderr, "isotope_pattern_file: %s %s\n", what, detail.c_str());
    std::abort();
  }
}

bool isFileEvent(std::string const& name) {
  // "noPatternTrees": a file without any line.
  static std::set<std::string> const names{"readcsvBufferTooSmall", "readcsvWrongRowSize", "gapInInputData",
                                           "IsotopePatternFileNotFound", "noPatternTrees"};
  return names.count(name) == 1;
}

bool isLookupEvent(std::string const& name) { return name == "noPatternTrees" || name == "emptyPatternTree"; }

/// The file every input is written to (one per process).
std::string const& scratchFile() {
  static std::string const path = [] {
    char name[] = "/tmp/qarn-fuzz-patterns-XXXXXX";
    int const fd = ::mkstemp(name);
    require(fd >= 0, "cannot create the scratch file");
    ::close(fd);
    return std::string(name);
  }();
  return path;
}

void exercise(PatternSource& source) {
  std::vector<float> const profiles[] = {{1.0f, 0.5f, 0.1f}, {0.0f, 0.0f}, {1.0f, 0.1f, 0.9f, 0.05f, 0.3f, 0.1f, 4.0f}};
  for (double mz : {10.0, 150.0, 499.5, 1200.0, 1e6}) {
    for (std::int32_t z = -2; z <= 2; ++z) {
      for (auto const& profile : profiles) {
        try {
          IsotpPattern const p = source.getPattern(mz, z, &profile, false);
          require(p.masses.size() == p.intensities.size(), "pattern sizes differ");
        } catch (qarn::mavo::ProcessingEvent const& e) {
          require(isLookupEvent(e.getName()), "unexpected lookup event", e.getName());
        }
      }
      try {
        auto const predictor = source.getPredictor(mz, z, 0.01);
        for (std::int32_t k = 1 - predictor->numIsotopes(); k < predictor->numIsotopes(); ++k) {
          (void)predictor->predict(mz, k);
        }
      } catch (std::logic_error const& e) {
        require(std::strcmp(e.what(), "in getPredictor: searchIntervals empty") == 0, "unexpected logic error",
                e.what());
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  std::string const& path = scratchFile();
  std::FILE* out = std::fopen(path.c_str(), "wb");
  require(out != nullptr, "cannot write the scratch file");
  require(std::fwrite(data, 1, size, out) == size, "cannot write the scratch file");
  std::fclose(out);

  PatternParameters parameters;
  parameters.substanceClass = qarn::algorithm::SubstanceClass::SmallMolecules;
  parameters.isotopePatternsFile = path;
  try {
    SmallMoleculesPatternSource source(parameters);
    exercise(source);
    auto const clone = source.clone();
    exercise(*clone);
  } catch (qarn::mavo::ProcessingEvent const& e) {
    require(isFileEvent(e.getName()), "unexpected event", e.getName());
  }
  return 0;
}
