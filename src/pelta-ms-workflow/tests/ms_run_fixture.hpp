#pragma once

// "Ms" inside a small top-level workflow: a source that sends prepared analysis descriptions,
// the sub-workflow, and a node that keeps every MS result; generated acquisitions in temporary
// folders.

#include <pelta/velquist_ms_nodes.hpp>
#include <pelta/velquist_ms_workflow.hpp>

#include <ioutils/input_info_source.hpp>
#include <tdfsynth/generator.hpp>
#include <tdfsynth/options.hpp>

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
#include <utility>
#include <vector>

namespace pelta_ms_test {

using qarn::io::mavo::MsInputInfo;
using MsResult = qarn::zvx::ZvxMsResult<qarn::zvx::FeatureFinder4d>;
using DescriptionList = boost::mpl::vector<MsInputInfo>;
using DescriptionItem = qarn::mavo::ItemOf<DescriptionList>;
using ResultList = boost::mpl::vector<MsResult>;
using ResultItem = qarn::mavo::ItemOf<ResultList>;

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

/// A generated acquisition "<name>.d" in a fresh temporary folder, and its description as the
/// graph's input source makes it.
struct Analysis {
  qarn::test_support::TempDir dir{"pelta-ms"};
  tdfsynth::GenerationResult generated;
  MsInputInfo info;

  explicit Analysis(tdfsynth::Options const& options, std::string const& name = "run") {
    generated = tdfsynth::generate(options, std::filesystem::path(dir.path().string()) / (name + ".d"));
    qarn::mavo::ParameterSet p("InputInfoSource");
    qarn::io::mavo::InputInfoSource::getParameterDefinition(p);
    p.setParameterValue("filename", (generated.dDirectory / "analysis.tdf").string());
    p.setParameterValue("dataFormat", std::string("tdf"));
    qarn::io::mavo::InputInfoSource source;
    source.setParameters(p);
    qarn::mavo::DummyMetaData metadata;
    if (!source.produce(info, metadata)) ADD_FAILURE() << "no description of " << generated.dDirectory;
  }
  std::filesystem::path featuresFile() const {
    return generated.dDirectory / (generated.dDirectory.filename().string() + ".features");
  }
};

/// The test's top-level workflow: source -> "Ms" (limit 1) -> collector.
struct MsRun {
  qarn::mavo::TopLevelWorkflow top{"Top"};
  qarn::test_support::ItemSource<DescriptionList>& source =
      qarn::mavo::addNewChild<qarn::test_support::ItemSource<DescriptionList>>(top, "InputInfoSource", std::vector<DescriptionItem>{});
  qarn::zvx::pelta::VelquistMsWorkflow& ms = qarn::mavo::addNewChild<qarn::zvx::pelta::VelquistMsWorkflow>(top, "Ms", std::uint64_t{1});
  qarn::test_support::Collector<ResultList>& collector =
      qarn::mavo::addNewChild<qarn::test_support::Collector<ResultList>>(top, "Collector");
  std::vector<std::string> events;

  ~MsRun() { qarn::mavo::setWorkerThreadInitializer({}); }
  MsRun() {
    // The program runs the calibration models' batch conversions on one OpenMP thread, on
    // every thread of a run.
    omp_set_num_threads(1);
    qarn::mavo::setWorkerThreadInitializer([] { omp_set_num_threads(1); });
    qarn::mavo::ports_details::makeEdge<0, 0>(&source, &ms);
    qarn::mavo::ports_details::makeEdge<0, 0>(&ms, &collector);
  }

  /// Runs the graph over `infos` with the ".features" file on or off; returns the run's log.
  std::string run(std::vector<MsInputInfo> infos, bool writeFeatures = true,
                  std::function<void(qarn::mavo::ParameterSet&)> const& adjust = {}) {
    std::vector<DescriptionItem> items;
    for (MsInputInfo const& info : infos) items.emplace_back(std::make_tuple(std::make_shared<MsInputInfo>(info)));
    source.setItems(std::move(items));
    qarn::mavo::ParameterSet parameters = top.getParameterDefinition();
    // The required keys that the top-level workflow fills in a program run keep their defaults.
    qarn::test_support::setRequiredToDefaults(parameters);
    parameters.setParameterValue("Ms.IsotopeClustersOutput.enable", writeFeatures);
    // The path without recalibration unless a test asks for the other one.
    parameters.setParameterValue("Ms.Calibration.DecideCalibrationPath.enableRecalibration", false);
    if (adjust) adjust(parameters);
    top.setParameters(parameters);
    std::string const log = qarn::test_support::capturedLog([this] {
      top.startExecution();
      top.joinAndMaybeRethrow();
      // The ".features" files wait under temporary names until the run is completed, as the
      // program's top-level workflow completes it.
      auto& writer = dynamic_cast<qarn::zvx::pelta::ms_nodes::FeatureWriterNode&>(ms.getChildByName("IsotopeClustersOutput"));
      if (writer.hasBody()) {
        if (top.wasAborted()) {
          writer.getBody()->body->discard();
        } else {
          writer.getBody()->body->commit();
        }
      }
    });
    while (auto event = top.tryPopEventQueue()) events.push_back(event->getPathName());
    return log;
  }
};

}  // namespace pelta_ms_test
