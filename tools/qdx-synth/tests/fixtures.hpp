#pragma once

#include "plain_reader.hpp"

#include <qdxsynth/generator.hpp>
#include <qdxsynth/options.hpp>
#include <qdxsynth/synthesizer.hpp>

#include <qarn/test_support/temp_dir.hpp>

#include <memory>
#include <string>

namespace fixtures {

/// Small options for tests: one thread, every kind of feature.
inline qdxsynth::Options small() {
  qdxsynth::Options o;
  o.threads = 1;
  o.denseFeatures = 4;
  return o;
}

/// A small acquisition written into a fresh temporary folder and read back plainly.
struct Written {
  qarn::test_support::TempDir dir{"qdx-synth"};
  qdxsynth::Options options;
  qdxsynth::GenerationResult result;
  std::unique_ptr<plain::Acquisition> files;

  explicit Written(const qdxsynth::Options& o, const std::string& name = "run.d") : options(o) {
    result = qdxsynth::generate(o, std::filesystem::path(dir.path().string()) / name);
    files = std::make_unique<plain::Acquisition>(result.dDirectory);
  }
};

}  // namespace fixtures
