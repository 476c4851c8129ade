#pragma once

// An MS sub-workflow "Ms" inside a small top-level workflow: a source that sends prepared
// acquisition descriptions, the sub-workflow, and a node that keeps every MS result. Shared by
// the tests and the benchmarks of the 4D and the 3D MS sub-workflows.

#include <qarn/test_support/flow_test_nodes.hpp>
#include <qarn/test_support/required_defaults.hpp>

#include <ioutils/input_info_source.hpp>
#include <ioutils/ms_input_info.hpp>
#include <mavo/datatypes/dummy_meta_data.hpp>
#include <mavo/datatypes/workflow_item.hpp>
#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/ports.hpp>
#include <mavo/nodes/top_level_workflow.hpp>
#include <mavo/nodes/worker_thread_initializer.hpp>
#include <parameters/parameter_set.hpp>

#include <boost/mpl/vector.hpp>
#include <omp.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace qarn::test_support {

/// The description of the acquisition whose main file is `file` (`dataFormat` "tdf" or "qdx"),
/// as the graph's input source makes it; nothing when the source makes none.
inline std::optional<qarn::io::mavo::MsInputInfo> describeAcquisition(std::filesystem::path const& file,
                                                                     std::string const& dataFormat) {
  qarn::mavo::ParameterSet p("InputInfoSource");
  qarn::io::mavo::InputInfoSource::getParameterDefinition(p);
  p.setParameterValue("filename", file.string());
  p.setParameterValue("dataFormat", dataFormat);
  qarn::io::mavo::InputInfoSource source;
  source.setParameters(p);
  qarn::mavo::DummyMetaData metadata;
  qarn::io::mavo::MsInputInfo info;
  if (!source.produce(info, metadata)) return std::nullopt;
  return info;
}

/// "Top" with the children "InputInfoSource" -> "Ms" (a `Workflow`, whose output is one
/// `Result` per description) -> "Collector", in this order. The descriptions are sent in the
/// order given.
template <class Workflow, class Result>
class MsWorkflowGraph {
public:
  using DescriptionList = boost::mpl::vector<qarn::io::mavo::MsInputInfo>;
  using DescriptionItem = qarn::mavo::ItemOf<DescriptionList>;
  using ResultList = boost::mpl::vector<Result>;

  qarn::mavo::TopLevelWorkflow top{"Top"};
  ItemSource<DescriptionList>& source;
  Workflow& ms;
  Collector<ResultList>& collector;

  /// `workflowArguments` go to the constructor of "Ms" after its name.
  template <class... Args>
  explicit MsWorkflowGraph(std::vector<qarn::io::mavo::MsInputInfo> const& infos, Args&&... workflowArguments)
      : source(qarn::mavo::addNewChild<ItemSource<DescriptionList>>(top, "InputInfoSource", items(infos))),
        ms(qarn::mavo::addNewChild<Workflow>(top, "Ms", std::forward<Args>(workflowArguments)...)),
        collector(qarn::mavo::addNewChild<Collector<ResultList>>(top, "Collector")) {
    // The program runs the calibration models' batch conversions on one OpenMP thread, on
    // every thread of a run.
    omp_set_num_threads(1);
    qarn::mavo::setWorkerThreadInitializer([] { omp_set_num_threads(1); });
    qarn::mavo::ports_details::makeEdge<0, 0>(&source, &ms);
    qarn::mavo::ports_details::makeEdge<0, 0>(&ms, &collector);
  }
  ~MsWorkflowGraph() { qarn::mavo::setWorkerThreadInitializer({}); }
  MsWorkflowGraph(MsWorkflowGraph const&) = delete;
  MsWorkflowGraph& operator=(MsWorkflowGraph const&) = delete;

  /// Sets the parameters of a run: the required keys that the top-level workflow fills in a
  /// program run keep their defaults, the ".features" file on or off, the path without
  /// recalibration; then `adjust` may change any of them.
  void configure(bool writeFeatures, std::function<void(qarn::mavo::ParameterSet&)> const& adjust = {}) {
    qarn::mavo::ParameterSet parameters = top.getParameterDefinition();
    setRequiredToDefaults(parameters);
    parameters.setParameterValue("Ms.IsotopeClustersOutput.enable", writeFeatures);
    parameters.setParameterValue("Ms.Calibration.DecideCalibrationPath.enableRecalibration", false);
    if (adjust) adjust(parameters);
    top.setParameters(parameters);
  }

  /// Runs the graph to its end and passes on the first exception of the run.
  void execute() {
    top.startExecution();
    top.joinAndMaybeRethrow();
  }

  /// The MS results that arrived, in the order of arrival.
  std::vector<Result> results() const {
    std::vector<Result> out;
    for (auto const& item : collector.items()) out.push_back(*std::get<0>(item.getData()));
    return out;
  }

private:
  static std::vector<DescriptionItem> items(std::vector<qarn::io::mavo::MsInputInfo> const& infos) {
    std::vector<DescriptionItem> out;
    for (qarn::io::mavo::MsInputInfo const& info : infos)
      out.emplace_back(std::make_tuple(std::make_shared<qarn::io::mavo::MsInputInfo>(info)));
    return out;
  }
};

}  // namespace qarn::test_support
