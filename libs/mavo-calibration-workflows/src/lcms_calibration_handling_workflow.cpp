/*
 * Wires the node graph that either recalibrates an LC-MS map or passes it on with the calibration
 * it has. Each input is numbered and then routed: one path recalibrates the masses, merges the new
 * transformations, writes them and builds a result, while the other only builds a result. The
 * joins use the input's number to bring the parts of one acquisition back together. Both paths end
 * in the same exit with the same three parts, so what follows needn't know which one was taken.
 */
#include <mavo-calibration-workflows/lcms_calibration_handling_workflow.hpp>

#include <mavo-calibration-workflows/calibration_handling_wiring.hpp>
#include <mavo-calibration-workflows/lcms_calibration_workflow.hpp>
#include <mavo-calibration-workflows/lcms_decide_calibration_path.hpp>
#include <mavo-calibration-workflows/make_calibration_result_no_recalibration.hpp>
#include <mavo-calibration-workflows/make_recalibration_result.hpp>
#include <mavo-calibration-workflows/merge_calibration_data_non_tims.hpp>
#include <mavo-calibration-workflows/transformation_map.hpp>
#include <mavo-calibration-workflows/write_calibration.hpp>

#include <lcms-calibration/calibration_characteristics_mobility.hpp>
#include <mavo-tims-readers/scan_meta_data.hpp>
#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/algorithm_node.hpp>
#include <mavo/nodes/event_policy.hpp>
#include <mavo/nodes/join_node.hpp>
#include <mavo/nodes/make_join_node.hpp>
#include <mavo/nodes/numbering_node.hpp>
#include <mavo/nodes/ports.hpp>
#include <mavo/nodes/router_node.hpp>
#include <mavo/nodes/split_node.hpp>

#include <optional>
#include <utility>

namespace qarn::mavo_calibration::lcms {

// The whole graph is built in the constructor. In makeEdge<a, b> the first number is the output
// port of the source and the second the input port of the target; output ports of a split follow
// the order of its type lists.
template <class Table>
LcmsCalibrationHandlingWorkflow<Table>::LcmsCalibrationHandlingWorkflow(qarn::mavo::ITopLevelWorkflow& topLevelWorkflow,
                                                                        std::string const& name)
    : base_type(topLevelWorkflow, name) {
  using namespace qarn::mavo;
  using qarn::calibration::ICalibrationTransformatorConstPtr;
  using qarn::io::mavo::CalibrationMetaDataList;
  using qarn::io::mavo::MsInputInfo;
  using Description = boost::mpl::vector<MsInputInfo>;
  using TableWithReference = boost::mpl::vector<Table, ICalibrationTransformatorConstPtr>;
  using Input = boost::mpl::vector<MsInputInfo, Table, ICalibrationTransformatorConstPtr>;
  using Mobility = std::optional<qarn::algorithm::CalibrationCharacteristicsMobility>;

  using Numbering = NumberingNode<Input>;
  using Router = RouterNode<DecideCalibrationPath<Table>>;
  using InputSplit = SplitNode<Description, TableWithReference>;
  using MassRecalibration = LcmsCalibrationWorkflow<Table, Table>;
  using RecalibrationSplit =
      SplitNode<boost::mpl::vector<Table>, boost::mpl::vector<LcmsCalibrationDiagnostics>, boost::mpl::vector<TransformationMap>>;
  using Merge = AlgorithmNode<MergeCalibrationDataNonTims<Table>>;
  using MetadataSplit = SplitNode<boost::mpl::vector<CalibrationMetaDataList>, boost::mpl::vector<Mobility>>;
  using Write = AlgorithmNode<WriteCalibration>;
  using ResultJoin = JoinNode<TagMatching, Description, boost::mpl::vector<LcmsCalibrationDiagnostics>>;
  using MakeResult = AlgorithmNode<MakeReCalibrationResult>;
  using TableSplit = SplitNode<boost::mpl::vector<Table>, boost::mpl::vector<ICalibrationTransformatorConstPtr>>;
  using NoRecalibration = AlgorithmNode<MakeCalibrationResultNoRecalibration>;
  using ports_details::makeEdge;

  auto const [numbering, decide] = handling::addPathDecision<Numbering, Router>(*this, this->entryTimeRecorder);
  // Every join below is given this one numberer. Parts of an acquisition reach a join by branches
  // of different length, so arrival order can't pair them.
  ItemNumberer& acquisitionNumber = numbering;

  // Recalibration path.
  auto& recalibrationInput = addNewChild<InputSplit>(*this);
  // Port 0 of the router is the recalibration path and port 1, wired further down, the path
  // without it.
  makeEdge<0, 0>(&decide, &recalibrationInput);

  // The split after the recalibration offers the map on port 0, the diagnostics on port 1 and the
  // transformations on port 2. Later edges and joins rely on these positions.
  auto const [massRecalibration, recalibrationSplit] =
      handling::addMassRecalibration<MassRecalibration, RecalibrationSplit, 1>(*this, recalibrationInput);

  // The new transformations merged into the recalibrated map.
  auto& merge = handling::addMerge<Merge, 0>(*this, acquisitionNumber, recalibrationSplit, recalibrationSplit);

  // Added unnamed like the other splits (it takes the next generated number), then named.
  auto& metadataSplit = addNewChild<MetadataSplit>(*this);
  metadataSplit.setNodeName("SplitScanMetaData");
  // From here port 0 carries the scan metadata and port 1 the mobility characteristics, which the
  // non-TIMS merge leaves empty.
  makeEdge<0, 0>(&merge, &metadataSplit);

  // The port numbers pair with the nodes by position: input description (0), scan metadata (0),
  // diagnostics (1), mobility (1). Numbers and nodes have to be changed together.
  auto& writeJoin = join_split::addJoinNode<0, 0, 1, 1>(*this, acquisitionNumber, recalibrationInput, metadataSplit,
                                                        recalibrationSplit, metadataSplit);
  auto& write = handling::addWrite<Write>(*this, writeJoin);

  auto& resultJoin = addNewChild<ResultJoin>(*this, acquisitionNumber);
  // The description is taken from the write node and not from the input split, so a result is made
  // only for an acquisition that has passed the write step.
  makeEdge<0, 0>(&write, &resultJoin);
  makeEdge<1, 1>(&recalibrationSplit, &resultJoin);

  auto& makeResult = addNewChild<MakeResult>(*this, "MakeReCalibrationResult");
  makeEdge<0, 0>(&resultJoin, &makeResult);

  // Joins description, result and recalibrated map, in that order.
  auto& recalibratedExit = join_split::addJoinNode<0, 0, 0>(*this, acquisitionNumber, write, makeResult, recalibrationSplit);

  // Path without recalibration: the reference transformation goes no further.
  auto& keepInput = addNewChild<InputSplit>(*this);
  makeEdge<1, 0>(&decide, &keepInput);

  auto& keepTable = addNewChild<TableSplit>(*this);
  // This split separates the map from the reference transformation, so that the exit join can take
  // the map alone from port 0.
  makeEdge<1, 0>(&keepInput, &keepTable);

  auto& noRecalibration = addNewChild<NoRecalibration>(*this, "NoRecalibrationResult");
  makeEdge<0, 0>(&keepInput, &noRecalibration);

  // Same order of parts as recalibratedExit: description, result, map. Both joins feed one exit
  // port and so must deliver the same types.
  auto& keepExit = join_split::addJoinNode<0, 0, 0>(*this, acquisitionNumber, keepInput, noRecalibration, keepTable);

  makeEdge<0, 0>(&recalibratedExit, this->exitTimeRecorder);
  makeEdge<0, 0>(&keepExit, this->exitTimeRecorder);

  // The two weights add up to 1.0, the full progress of this workflow; a further progress node
  // would need a share of it.
  this->addProgressNode(massRecalibration, 0.95);
  this->addProgressNode(write, 0.05);
}

template <class Table>
LcmsCalibrationHandlingWorkflow<Table>::~LcmsCalibrationHandlingWorkflow() = default;

// The constructor is defined in this source file, so a table type that isn't instantiated here
// would fail to link.
template class LcmsCalibrationHandlingWorkflow<qarn::algorithm::LCMSMap>;

}  // namespace qarn::mavo_calibration::lcms
