#pragma once

// Generated older-format acquisitions in temporary folders, for the tests of the bodies that read
// them.

#include <qdxsynth/generator.hpp>
#include <qdxsynth/options.hpp>

#include <qarn/test_support/temp_dir.hpp>

#include <filesystem>
#include <string>

namespace ioutils_test {

/// A small acquisition: 40 slots, line spectra only, one generator thread.
inline qdxsynth::Options smallQdxOptions() {
  qdxsynth::Options o;
  o.spectra = 40;
  o.bins = 20000;
  o.threads = 1;
  return o;
}

/// An acquisition "run.d" written into a fresh temporary folder whose name starts with `prefix`.
struct QdxAcquisition {
  qarn::test_support::TempDir dir;
  qdxsynth::Options options;
  qdxsynth::GenerationResult result;

  explicit QdxAcquisition(qdxsynth::Options const& o = smallQdxOptions(), std::string const& prefix = "ioutils-qdx")
      : dir(prefix), options(o) {
    result = qdxsynth::generate(options, std::filesystem::path(dir.path().string()) / "run.d");
  }
  std::string directory() const { return result.dDirectory.string(); }
  std::string mainFile() const { return (result.dDirectory / qdxsynth::kMainFileName).string(); }
};

}  // namespace ioutils_test
