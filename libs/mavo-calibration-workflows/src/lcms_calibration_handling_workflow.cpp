#include <mavo-calibration-workflows/lcms_calibration_handling_workflow.hpp>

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
  using TransformationJoin = JoinNode<TagMatching, boost::mpl::vector<TransformationMap>, boost::mpl::vector<Table>>;
  using Merge = AlgorithmNode<MergeCalibrationDataNonTims<Table>>;
  using MetadataSplit = SplitNode<boost::mpl::vector<CalibrationMetaDataList>, boost::mpl::vector<Mobility>>;
  using Write = AlgorithmNode<WriteCalibration>;
  using ResultJoin = JoinNode<TagMatching, Description, boost::mpl::vector<LcmsCalibrationDiagnostics>>;
  using MakeResult = AlgorithmNode<MakeReCalibrationResult>;
  using TableSplit = SplitNode<boost::mpl::vector<Table>, boost::mpl::vector<ICalibrationTransformatorConstPtr>>;
  using NoRecalibration = AlgorithmNode<MakeCalibrationResultNoRecalibration>;
  using ports_details::makeEdge;

  auto& numbering = addNewChild<Numbering>(*this, "[NumberingNode]");
  makeEdge<0, 0>(this->entryTimeRecorder, &numbering);
  ItemNumberer& acquisitionNumber = numbering;

  auto& decide = addNewChild<Router>(*this, "DecideCalibrationPath");
  makeEdge<0, 0>(&numbering, &decide);

  // Recalibration path.
  auto& recalibrationInput = addNewChild<InputSplit>(*this);
  makeEdge<0, 0>(&decide, &recalibrationInput);

  auto& massRecalibration = addNewChild<MassRecalibration>(*this, "MassRecalibration");
  makeEdge<1, 0>(&recalibrationInput, &massRecalibration);

  auto& recalibrationSplit = addNewChild<RecalibrationSplit>(*this);
  makeEdge<0, 0>(&massRecalibration, &recalibrationSplit);

  auto& transformationJoin = addNewChild<TransformationJoin>(*this, acquisitionNumber);
  makeEdge<2, 0>(&recalibrationSplit, &transformationJoin);
  makeEdge<0, 1>(&recalibrationSplit, &transformationJoin);

  auto& merge = addNewChild<Merge>(*this, "MergeCalibrationData");
  makeEdge<0, 0>(&transformationJoin, &merge);

  // Added unnamed like the other splits (it takes the next generated number), then named.
  auto& metadataSplit = addNewChild<MetadataSplit>(*this);
  metadataSplit.setNodeName("SplitScanMetaData");
  makeEdge<0, 0>(&merge, &metadataSplit);

  auto writeJoinNode = join_split::makeJoinNode<0, 0, 1, 1>(this->getTopLevelWorkflow(), acquisitionNumber,
                                                            std::index_sequence<0, 1, 2, 3>{}, recalibrationInput,
                                                            metadataSplit, recalibrationSplit, metadataSplit);
  auto& writeJoin = *writeJoinNode;
  this->addChild(std::move(writeJoinNode));

  auto& write = addNewChild<Write>(*this, "WriteCalibration");
  makeEdge<0, 0>(&writeJoin, &write);
  write.setEventPolicy("WriteCalibrationIoError", EventPolicy::AbortWorkflow);

  auto& resultJoin = addNewChild<ResultJoin>(*this, acquisitionNumber);
  makeEdge<0, 0>(&write, &resultJoin);
  makeEdge<1, 1>(&recalibrationSplit, &resultJoin);

  auto& makeResult = addNewChild<MakeResult>(*this, "MakeReCalibrationResult");
  makeEdge<0, 0>(&resultJoin, &makeResult);

  auto recalibratedExitNode = join_split::makeJoinNode<0, 0, 0>(
      this->getTopLevelWorkflow(), acquisitionNumber, std::index_sequence<0, 1, 2>{}, write, makeResult, recalibrationSplit);
  auto& recalibratedExit = *recalibratedExitNode;
  this->addChild(std::move(recalibratedExitNode));

  // Path without recalibration: the reference transformation goes no further.
  auto& keepInput = addNewChild<InputSplit>(*this);
  makeEdge<1, 0>(&decide, &keepInput);

  auto& keepTable = addNewChild<TableSplit>(*this);
  makeEdge<1, 0>(&keepInput, &keepTable);

  auto& noRecalibration = addNewChild<NoRecalibration>(*this, "NoRecalibrationResult");
  makeEdge<0, 0>(&keepInput, &noRecalibration);

  auto keepExitNode = join_split::makeJoinNode<0, 0, 0>(this->getTopLevelWorkflow(), acquisitionNumber,
                                                        std::index_sequence<0, 1, 2>{}, keepInput, noRecalibration, keepTable);
  auto& keepExit = *keepExitNode;
  this->addChild(std::move(keepExitNode));

  makeEdge<0, 0>(&recalibratedExit, this->exitTimeRecorder);
  makeEdge<0, 0>(&keepExit, this->exitTimeRecorder);

  this->addProgressNode(massRecalibration, 0.95);
  this->addProgressNode(write, 0.05);
}

template <class Table>
LcmsCalibrationHandlingWorkflow<Table>::~LcmsCalibrationHandlingWorkflow() = default;

template class LcmsCalibrationHandlingWorkflow<qarn::algorithm::LCMSMap>;

}  // namespace qarn::mavo_calibration::lcms
