/*
 * Builds the graph that takes one acquisition description and emits one item: the description, a
 * calibration result and a per-frame metadata map. A numbering node stamps the description and a
 * router sends it down one of two branches, which meet again at the exit. On the recalibration
 * branch the reader's output is split, recalibrated, merged and written, and joins put the pieces
 * back together by acquisition number. The other branch pairs the untouched description with a
 * plain result and an empty map. Data moves only along the edges made in the constructor, so the
 * port numbers there must agree with the type lists of the node bodies.
 */
#pragma once

// The graph of the ion-mobility calibration sub-workflow; included where it is instantiated for a
// calibrant reader.

#include <mavo-calibration-workflows/calibration_handling_wiring.hpp>
#include <mavo-calibration-workflows/lcms_calibration_workflow.hpp>
#include <mavo-calibration-workflows/make_calibration_result_no_recalibration.hpp>
#include <mavo-calibration-workflows/make_recalibration_result_with_mobility.hpp>
#include <mavo-calibration-workflows/merge_calibration_data_tims.hpp>
#include <mavo-calibration-workflows/prepare_empty_metadata.hpp>
#include <mavo-calibration-workflows/tims_calibration_handling_workflow.hpp>
#include <mavo-calibration-workflows/tims_decide_calibration_path.hpp>
#include <mavo-calibration-workflows/write_calibration.hpp>

#include <calibration-core/transformation/i_calibration_transformator.hpp>
#include <datastructures/lcms_map.hpp>
#include <lcms-calibration/calibration_characteristics_mobility.hpp>
#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/algorithm_node.hpp>
#include <mavo/nodes/event_policy.hpp>
#include <mavo/nodes/join_node.hpp>
#include <mavo/nodes/make_join_node.hpp>
#include <mavo/nodes/numbering_node.hpp>
#include <mavo/nodes/ports.hpp>
#include <mavo/nodes/router_node.hpp>
#include <mavo/nodes/split_node.hpp>

#include <boost/mpl/equal.hpp>

#include <optional>
#include <utility>
#include <vector>

namespace qarn::mavo_calibration::tims {

namespace detail {

/// The events of "ReadTimsCalibrants" after which its output goes on along the recalibration path.
inline constexpr char const* kReaderContinueEvents[] = {"ReferenceCalibratorMissing", "MassAcquisitionRangeVaries",
                                                        "NotEnoughCalibrants"};
/// The events of "ReadTimsCalibrants" that cancel the run, set explicitly; the reader's other
/// events keep the same default.
inline constexpr char const* kReaderAbortEvents[] = {"FileDoesntExist", "FileCannotOpen", "DataCorrupt", "FrameDataMissing",
                                                     "UnsuitableData"};

}  // namespace detail

template <class CalibrantReader>
TimsCalibrationHandlingWorkflow<CalibrantReader>::TimsCalibrationHandlingWorkflow(
    qarn::mavo::ITopLevelWorkflow& topLevelWorkflow, std::string const& name)
    : base_type(topLevelWorkflow, name) {
  using namespace qarn::mavo;
  using qarn::algorithm::LCMSMap;
  using qarn::calibration::ICalibrationTransformatorConstPtr;
  using qarn::io::mavo::CalibrationMetaDataList;
  using qarn::io::mavo::MsInputInfo;
  using Description = boost::mpl::vector<MsInputInfo>;
  using FrameRecords = std::vector<qarn::io::mavo::ScanMetaData>;
  using Mobility = std::optional<qarn::algorithm::CalibrationCharacteristicsMobility>;
  // boost::mpl::equal compares element by element and in order, so a substituted reader with the
  // right types in another order is rejected here too.
  static_assert(boost::mpl::equal<typename CalibrantReader::input_typelist, Description>::value,
                "the calibrant reader takes the acquisition description");
  static_assert(boost::mpl::equal<typename CalibrantReader::output_typelist,
                                  boost::mpl::vector<LCMSMap, ICalibrationTransformatorConstPtr, FrameRecords, Mobility>>::value,
                "the calibrant reader gives calibrant map, reference transformation, frame records and mobility outcome");

  using Numbering = NumberingNode<Description>;
  using Router = RouterNode<DecideCalibrationPath>;
  using Reader = AlgorithmNode<CalibrantReader, qarn::mavo::detail::NoCacheMaker, true>;
  using CalibrantSplit = SplitNode<boost::mpl::vector<LCMSMap, ICalibrationTransformatorConstPtr>, boost::mpl::vector<FrameRecords>,
                                   boost::mpl::vector<Mobility>>;
  using MassRecalibration = qarn::mavo_calibration::lcms::LcmsCalibrationWorkflow<LCMSMap, LCMSMap>;
  using RecalibrationSplit = SplitNode<boost::mpl::vector<LCMSMap>, boost::mpl::vector<LcmsCalibrationDiagnostics>,
                                       boost::mpl::vector<TransformationMap>>;
  using Merge = AlgorithmNode<MergeCalibrationDataTims>;
  using Write = AlgorithmNode<WriteCalibration>;
  using MakeResult = AlgorithmNode<MakeReCalibrationResultWithMobility>;
  using NoRecalibration = AlgorithmNode<MakeCalibrationResultNoRecalibration>;
  using Dummy = AlgorithmNode<PrepareEmptyMetadata>;
  using ports_details::makeEdge;

  // The router's two ports are used further down: 0 leads to the reader, 1 to the keep path.
  auto const [numbering, decide] = handling::addPathDecision<Numbering, Router>(*this, this->entryTimeRecorder);
  // Every join below is given this same numberer, because parts of one acquisition can only be
  // matched if they are counted by one source.
  ItemNumberer& acquisitionNumber = numbering;

  auto& reader = addNewChild<Reader>(*this, "ReadTimsCalibrants");
  makeEdge<0, 0>(&decide, &reader);
  // The two event lists share no name, so the order of these loops does not matter.
  for (char const* event : detail::kReaderAbortEvents) reader.setEventPolicy(event, EventPolicy::AbortWorkflow);
  for (char const* event : detail::kReaderContinueEvents) reader.setEventPolicy(event, EventPolicy::Continue);

  // Regroups the reader's four outputs by consumer: port 0 carries calibrant map and reference
  // transformation to the m/z recalibration, port 1 the frame records to the merge, port 2 the
  // mobility outcome to both the write join and the result join.
  auto& calibrantSplit = addNewChild<CalibrantSplit>(*this);
  makeEdge<0, 0>(&reader, &calibrantSplit);

  // Port 0 of the split, the recalibrated calibrant map, goes nowhere.
  auto const [massRecalibration, recalibrationSplit] =
      handling::addMassRecalibration<MassRecalibration, RecalibrationSplit, 0>(*this, calibrantSplit);

  // The new transformations merged into the frame records.
  auto& merge = handling::addMerge<Merge, 1>(*this, acquisitionNumber, recalibrationSplit, calibrantSplit);

  // The template numbers are the output ports of the listed senders, pairwise: numbering 0
  // (description), merge 0 (metadata map), recalibration split 1 (diagnostics), calibrant split 2
  // (mobility). This order has to equal the input list of WriteCalibration.
  auto& writeJoin = join_split::addJoinNode<0, 0, 1, 2>(*this, acquisitionNumber, numbering, merge, recalibrationSplit,
                                                        calibrantSplit);
  // Its port 0 takes every acquisition, the others only those of the recalibration path: on the
  // keep path that item stays unmatched, by design.
  writeJoin.setOnAlternativePath(true);
  auto& write = handling::addWrite<Write>(*this, writeJoin);

  // Takes the description from the write node, not from the numbering node, so the report sees the
  // selector as the write left it and cannot be made before the write has delivered.
  auto& resultJoin = join_split::addJoinNode<0, 1, 2>(*this, acquisitionNumber, write, recalibrationSplit, calibrantSplit);
  auto& makeResult = addNewChild<MakeResult>(*this, "MakeReCalibrationResult");
  makeEdge<0, 0>(&resultJoin, &makeResult);

  // Sender order gives the workflow's output order: description, result, metadata map.
  auto& recalibratedJoin = join_split::addJoinNode<0, 0, 0>(*this, acquisitionNumber, write, makeResult, merge);

  auto& noRecalibration = addNewChild<NoRecalibration>(*this, "NoRecalibrationResult");
  makeEdge<1, 0>(&decide, &noRecalibration);

  auto& dummy = addNewChild<Dummy>(*this, "DummyMetadataNode");
  makeEdge<1, 0>(&decide, &dummy);

  // The description comes from router port 1, so only acquisitions on the keep path reach this
  // join and none waits here for partners that never arrive.
  auto& keepJoin = join_split::addJoinNode<1, 0, 0>(*this, acquisitionNumber, decide, noRecalibration, dummy);

  // Both branches end in the same exit port; the router picks one port per acquisition, so just
  // one of the two joins fires for it.
  makeEdge<0, 0>(&recalibratedJoin, this->exitTimeRecorder);
  makeEdge<0, 0>(&keepJoin, this->exitTimeRecorder);

  // The weights sum to 1.0: with the reader finished and the other two nodes not started, progress
  // stands at 0.9.
  this->addProgressNode(reader, 0.9);
  this->addProgressNode(massRecalibration, 0.05);
  this->addProgressNode(write, 0.05);
}

template <class CalibrantReader>
TimsCalibrationHandlingWorkflow<CalibrantReader>::~TimsCalibrationHandlingWorkflow() = default;

}  // namespace qarn::mavo_calibration::tims
