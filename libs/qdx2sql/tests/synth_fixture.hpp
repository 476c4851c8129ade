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

/// A generated acquisition of the given options, with the generator's truth and plan, in a
/// temporary folder named after `folderPrefix`.
class GeneratedAcquisition {
 public:
  explicit GeneratedAcquisition(qdxsynth::Options options, const std::string& folderPrefix = "qdx2sql-synth")
      : dir_(folderPrefix), options_(prepare(std::move(options))), synth_(options_) {
    result_ = qdxsynth::generate(options_, directory());
  }

  /// Small runs (30 slots, 20,000 index points) that still have MS/MS, both spectrum kinds and
  /// two polarities where asked.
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
  const qdxsynth::GenerationResult& result() const { return result_; }

 private:
  static qdxsynth::Options prepare(qdxsynth::Options o) {
    o.threads = 1;
    return o;
  }

  qarn::test_support::TempDir dir_;
  qdxsynth::Options options_;
  qdxsynth::Synthesizer synth_;
  qdxsynth::GenerationResult result_;
};

}  // namespace synth_test
