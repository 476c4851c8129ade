#pragma once

// "Ms" inside a small top-level workflow (qarn/test_support/ms_workflow_run.hpp) and generated
// acquisitions in temporary folders.

#include <pelta/velquist_ms_nodes.hpp>
#include <pelta/velquist_ms_workflow.hpp>

#include <tdfsynth/generator.hpp>
#include <tdfsynth/options.hpp>

#include <qarn/test_support/ms_workflow_run.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pelta_ms_test {

using qarn::io::mavo::MsInputInfo;
using MsResult = qarn::zvx::ZvxMsResult<qarn::zvx::FeatureFinder4d>;

/// A few MS1 frames of few scans with QUELF MS/MS; small enough for a unit test.
inline tdfsynth::Options smallOptions(std::uint64_t seed = 1) {
  tdfsynth::Options o;
  o.seed = seed;
  o.frames = 30;
  o.scans = 60;
  o.bins = 100000;
  o.features = 6;
  o.threads = 1;
  return o;
}

/// A generated acquisition "<name>.d" in a fresh temporary folder and its description.
struct Analysis : qarn::test_support::GeneratedAcquisition<tdfsynth::GenerationResult> {
  explicit Analysis(tdfsynth::Options const& options, std::string const& name = "run")
      : GeneratedAcquisition(
            "pelta-ms", name, [&options](std::filesystem::path const& d) { return tdfsynth::generate(options, d); },
            "analysis.tdf", "tdf") {}
};

/// The test's top-level workflow over `infos`: source -> "Ms" (limit 1) -> collector; the
/// ".features" file completed after every run.
struct MsRun : qarn::test_support::MsWorkflowRun<qarn::zvx::pelta::VelquistMsWorkflow, MsResult,
                                                 qarn::zvx::pelta::ms_nodes::FeatureWriterNode> {
  explicit MsRun(std::vector<MsInputInfo> const& infos)
      : MsWorkflowRun({"IsotopeClustersOutput"}, infos, std::uint64_t{1}) {}
};

}  // namespace pelta_ms_test
