#pragma once

// The LC-MS "Ms" inside a small top-level workflow: a source that sends prepared acquisition
// descriptions, the sub-workflow, and a node that keeps every MS result; generated older-format
// acquisitions in temporary folders.

#include <zvx3d/zorvex_ms_nodes.hpp>
#include <zvx3d/zorvex_ms_workflow.hpp>

#include <ioutils/input_info_source.hpp>
#include <qdxsynth/generator.hpp>
#include <qdxsynth/options.hpp>

#include <mavo/datatypes/dummy_meta_data.hpp>
#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/ports.hpp>
#include <mavo/nodes/top_level_workflow.hpp>
#include <mavo/nodes/worker_thread_initializer.hpp>
#include <parameters/parameter_set.hpp>
#include <qarn/test_support/flow_test_nodes.hpp>
#include <qarn/test_support/log_capture.hpp>
#include <qarn/test_support/required_defaults.hpp>
#include <qarn/test_support/temp_dir.hpp>

#include <gtest/gtest.h>
#include <omp.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace zvx3d_ms_test {

using qarn::io::mavo::MsInputInfo;
using MsResult = qarn::zvx::ZvxMsResult<qarn::zvx::FeatureFinder3d>;
using ResultList = boost::mpl::vector<MsResult>;
using ResultItem = qarn::mavo::ItemOf<ResultList>;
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

/// A generated acquisition "<name>.d" in a fresh temporary folder, and its description as the
/// graph's input source makes it.
struct Acquisition {
  qarn::test_support::TempDir dir{"zvx3d-ms"};
  qdxsynth::GenerationResult generated;
  MsInputInfo info;

  explicit Acquisition(qdxsynth::Options const& options, std::string const& name = "run") {
    generated = qdxsynth::generate(options, std::filesystem::path(dir.path().string()) / (name + ".d"));
    qarn::mavo::ParameterSet p("InputInfoSource");
    qarn::io::mavo::InputInfoSource::getParameterDefinition(p);
    p.setParameterValue("filename", (generated.dDirectory / qdxsynth::kMainFileName).string());
    p.setParameterValue("dataFormat", std::string("qdx"));
    qarn::io::mavo::InputInfoSource source;
    source.setParameters(p);
    qarn::mavo::DummyMetaData metadata;
    if (!source.produce(info, metadata)) ADD_FAILURE() << "no description of " << generated.dDirectory;
  }
  std::filesystem::path featuresFile() const {
    return generated.dDirectory / (generated.dDirectory.filename().string() + ".features");
  }
};

/// The test's top-level workflow: source -> "Ms" -> collector.
struct MsRun {
  qarn::mavo::TopLevelWorkflow top{"Top"};
  std::vector<qarn::mavo::ItemOf<n::Description>> inputs;
  qarn::test_support::ItemSource<n::Description>* source = nullptr;
  qarn::zvx::ZorvexMsWorkflow& ms = qarn::mavo::addNewChild<qarn::zvx::ZorvexMsWorkflow>(top, "Ms");
  qarn::test_support::Collector<ResultList>& collector =
      qarn::mavo::addNewChild<qarn::test_support::Collector<ResultList>>(top, "Collector");
  std::vector<std::string> events;

  ~MsRun() { qarn::mavo::setWorkerThreadInitializer({}); }
  /// The run over `infos`, in this order.
  explicit MsRun(std::vector<MsInputInfo> const& infos) {
    // The program runs the calibration models' batch conversions on one OpenMP thread, on
    // every thread of a run.
    omp_set_num_threads(1);
    qarn::mavo::setWorkerThreadInitializer([] { omp_set_num_threads(1); });
    for (MsInputInfo const& info : infos) inputs.emplace_back(std::make_tuple(std::make_shared<MsInputInfo>(info)));
    source = &qarn::mavo::addNewChild<qarn::test_support::ItemSource<n::Description>>(top, "InputInfoSource", inputs);
    qarn::mavo::ports_details::makeEdge<0, 0>(source, &ms);
    qarn::mavo::ports_details::makeEdge<0, 0>(&ms, &collector);
  }

  /// Runs the graph with the ".features" file on or off and the path without recalibration
  /// unless `adjust` changes it; completes the file outputs as the program's top-level workflow
  /// does (commit after a complete run, discard after an aborted one); returns the run's log.
  std::string run(bool writeFeatures = true, std::function<void(qarn::mavo::ParameterSet&)> const& adjust = {}) {
    qarn::mavo::ParameterSet parameters = top.getParameterDefinition();
    // The required keys that the 3D workflow maps in a program run keep their defaults.
    qarn::test_support::setRequiredToDefaults(parameters);
    parameters.setParameterValue("Ms.IsotopeClustersOutput.enable", writeFeatures);
    parameters.setParameterValue("Ms.Calibration.DecideCalibrationPath.enableRecalibration", false);
    if (adjust) adjust(parameters);
    top.setParameters(parameters);
    std::string const log = qarn::test_support::capturedLog([this] {
      top.startExecution();
      top.joinAndMaybeRethrow();
      auto& writer = dynamic_cast<n::FeatureWriterNode&>(ms.getChildByName("IsotopeClustersOutput"));
      auto& densityView = dynamic_cast<n::DensityViewOutputNode&>(ms.getChildByName("DensityViewOutput"));
      if (top.wasAborted()) {
        if (writer.hasBody()) writer.getBody()->body->discard();
        if (densityView.hasBody()) densityView.getBody()->body->discard();
      } else {
        if (writer.hasBody()) writer.getBody()->body->commit();
        if (densityView.hasBody()) densityView.getBody()->body->commit();
      }
    });
    while (auto event = top.tryPopEventQueue()) events.push_back(event->getPathName());
    return log;
  }

  std::vector<MsResult> results() const {
    std::vector<MsResult> out;
    for (auto const& item : collector.items()) out.push_back(*std::get<0>(item.getData()));
    return out;
  }
};

}  // namespace zvx3d_ms_test
