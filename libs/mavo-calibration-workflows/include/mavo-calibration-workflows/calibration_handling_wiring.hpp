#pragma once

#include <mavo/datatypes/item_numberer.hpp>
#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/event_policy.hpp>
#include <mavo/nodes/make_join_node.hpp>
#include <mavo/nodes/ports.hpp>
#include <mavo/nodes/workflow.hpp>

#include <cstddef>

// The wiring that the LC-MS and the ion-mobility calibration handling workflows share.
namespace qarn::mavo_calibration::handling {

/// The numbering of the acquisitions and the choice of their path.
template <class Numbering, class Router>
struct PathDecision {
  Numbering& numbering;
  Router& decide;
};

/// Adds "[NumberingNode]" (a `Numbering` fed by output port 0 of `entry`) and after it
/// "DecideCalibrationPath" (a `Router`: port 0 the recalibration path, port 1 the keep path).
template <class Numbering, class Router, class Entry>
PathDecision<Numbering, Router> addPathDecision(qarn::mavo::Workflow& parent, Entry* entry) {
  using qarn::mavo::addNewChild;
  using qarn::mavo::ports_details::makeEdge;
  auto& numbering = addNewChild<Numbering>(parent, "[NumberingNode]");
  makeEdge<0, 0>(entry, &numbering);
  auto& decide = addNewChild<Router>(parent, "DecideCalibrationPath");
  makeEdge<0, 0>(&numbering, &decide);
  return {numbering, decide};
}

/// The mass recalibration and the split of what it gives.
template <class MassRecalibration, class RecalibrationSplit>
struct MassRecalibrationNodes {
  MassRecalibration& recalibration;
  RecalibrationSplit& split;
};

/// Adds "MassRecalibration" (a `MassRecalibration` fed by output port `SourcePort` of `source`)
/// and after it the unnamed `RecalibrationSplit` of (recalibrated table, diagnostics,
/// transformations).
template <class MassRecalibration, class RecalibrationSplit, std::size_t SourcePort, class Source>
MassRecalibrationNodes<MassRecalibration, RecalibrationSplit> addMassRecalibration(qarn::mavo::Workflow& parent,
                                                                                  Source& source) {
  using qarn::mavo::addNewChild;
  using qarn::mavo::ports_details::makeEdge;
  auto& recalibration = addNewChild<MassRecalibration>(parent, "MassRecalibration");
  makeEdge<SourcePort, 0>(&source, &recalibration);
  auto& split = addNewChild<RecalibrationSplit>(parent);
  makeEdge<0, 0>(&recalibration, &split);
  return {recalibration, split};
}

/// Adds the join (keyed by `numberer`) of the new transformations (port 2 of `recalibrationSplit`)
/// with the records they are merged into (output port `RecordsPort` of `records`), and after it
/// "MergeCalibrationData" (a `Merge`); returns the merge.
template <class Merge, std::size_t RecordsPort, class RecalibrationSplit, class Records>
Merge& addMerge(qarn::mavo::Workflow& parent, qarn::mavo::ItemNumberer& numberer, RecalibrationSplit& recalibrationSplit,
                Records& records) {
  using qarn::mavo::addNewChild;
  using qarn::mavo::ports_details::makeEdge;
  auto& join = qarn::mavo::join_split::addJoinNode<2, RecordsPort>(parent, numberer, recalibrationSplit, records);
  auto& merge = addNewChild<Merge>(parent, "MergeCalibrationData");
  makeEdge<0, 0>(&join, &merge);
  return merge;
}

/// Adds "WriteCalibration" (a `Write` fed by `join`), whose "WriteCalibrationIoError" cancels the run.
template <class Write, class Join>
Write& addWrite(qarn::mavo::Workflow& parent, Join& join) {
  auto& write = qarn::mavo::addNewChild<Write>(parent, "WriteCalibration");
  qarn::mavo::ports_details::makeEdge<0, 0>(&join, &write);
  write.setEventPolicy("WriteCalibrationIoError", qarn::mavo::EventPolicy::AbortWorkflow);
  return write;
}

}  // namespace qarn::mavo_calibration::handling
