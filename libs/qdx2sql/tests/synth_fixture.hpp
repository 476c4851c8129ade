#pragma once

// Acquisitions of the older format written by the project's generator (qdx-synth) into a
// temporary folder, and a reader pass over all three files that reports the first error.

#include "qdx2sql/qdx_blocked_reader.hpp"

#include <qdxsynth/generator.hpp>
#include <qdxsynth/options.hpp>
#include <qdxsynth/synthesizer.hpp>

#include <qarn/test_support/temp_dir.hpp>

#include <string>

namespace synth_test {

/// A small generated acquisition (30 slots, 20,000 index points) of the given options.
class GeneratedAcquisition {
 public:
  explicit GeneratedAcquisition(qdxsynth::Options options) : options_(prepare(std::move(options))), synth_(options_) {
    qdxsynth::generate(options_, dir_.path().string() + "/run.d");
  }

  static qdxsynth::Options small() {
    qdxsynth::Options o;
    o.spectra = 30;
    o.bins = 20000;
    o.spectraKind = qdxsynth::SpectraKind::Both;
    o.threads = 1;
    return o;
  }

  std::string directory() const { return dir_.path().string() + "/run.d"; }
  std::string mainFile() const { return directory() + "/analysis.qdx"; }
  std::string indexFile() const { return directory() + "/analysis.qdx_idx"; }
  std::string extraFile() const { return directory() + "/analysis.qdx_xtr"; }
  const qdxsynth::Synthesizer& synth() const { return synth_; }
  const qdxsynth::Options& options() const { return options_; }

 private:
  static qdxsynth::Options prepare(qdxsynth::Options o) {
    o.threads = 1;
    return o;
  }

  qarn::test_support::TempDir dir_{"qdx2sql-synth"};
  qdxsynth::Options options_;
  qdxsynth::Synthesizer synth_;
};

}  // namespace synth_test
