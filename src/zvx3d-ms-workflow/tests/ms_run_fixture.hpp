#pragma once

// The LC-MS "Ms" inside a small top-level workflow (qarn/test_support/ms_workflow_run.hpp) and
// generated older-format acquisitions in temporary folders.

#include <zvx3d/zorvex_ms_nodes.hpp>
#include <zvx3d/zorvex_ms_workflow.hpp>

#include <qdxsynth/generator.hpp>
#include <qdxsynth/options.hpp>

#include <qarn/test_support/ms_workflow_run.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace zvx3d_ms_test {

using qarn::io::mavo::MsInputInfo;
using MsResult = qarn::zvx::ZvxMsResult<qarn::zvx::FeatureFinder3d>;
namespace n = qarn::zvx::zvx3d_ms_nodes;

/// A short run of line spectra with MS/MS after every MS1 spectrum; small enough for a unit test.
inline qdxsynth::Options smallOptions(std::uint64_t seed = 1) {
  qdxsynth::Options o;
  o.seed = seed;
  o.spectra = 90;
  o.features = 8;
  o.threads = 1;
  return o;
}

/// A generated acquisition "<name>.d" in a fresh temporary folder and its description.
struct Acquisition : qarn::test_support::GeneratedAcquisition<qdxsynth::GenerationResult> {
  explicit Acquisition(qdxsynth::Options const& options, std::string const& name = "run")
      : GeneratedAcquisition(
            "zvx3d-ms", name, [&options](std::filesystem::path const& d) { return qdxsynth::generate(options, d); },
            qdxsynth::kMainFileName, "qdx") {}
};

/// The test's top-level workflow over `infos`, in this order: source -> "Ms" -> collector; the
/// ".features" file and the density view completed after every run.
struct MsRun : qarn::test_support::MsWorkflowRun<qarn::zvx::ZorvexMsWorkflow, MsResult, n::FeatureWriterNode,
                                                 n::DensityViewOutputNode> {
  explicit MsRun(std::vector<MsInputInfo> const& infos)
      : MsWorkflowRun({"IsotopeClustersOutput", "DensityViewOutput"}, infos) {}
};

}  // namespace zvx3d_ms_test
