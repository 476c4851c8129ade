/*
 * Fixes at compile time which items travel between the steps of the MS1 graph and which node type
 * carries each step; it creates no nodes and connects none. The type lists near the top are the
 * payloads, and a join or split is spelled as a sequence of them, so the order of the lists
 * decides the port numbers: CalibrationResultSplit gives description and result on port 0 and the
 * map on port 1. All joins here match by tag, which pairs parts of the same acquisition even when
 * branches finish out of order. Every template argument belongs to the node's type, so code that
 * casts a child found by name needs exactly the same alias.
 */
#pragma once

#include <zvx3d/density_view_output.hpp>
#include <zvx3d/precursor_info_source.hpp>
#include <zvx3d/zorvex_ms_workflow.hpp>

#include <zorvex/feature_tables.hpp>
#include <zorvex/feature_writer.hpp>
#include <zorvex/gather_zvx_result.hpp>
#include <zorvex/mini_features_converter.hpp>

#include <calibration-core/transformation/i_calibration_transformator.hpp>
#include <cluster-deisotoping/node/lcms_cluster_deisotoping.hpp>
#include <datastructures/closed_interval.hpp>
#include <datastructures/extract_lcms_map_subset.hpp>
#include <datastructures/make_extract_lcms_subset_parameters.hpp>
#include <datastructures/precursor_info.hpp>
#include <io/mavo/algorithms/read_ms_data.hpp>
#include <lcms-clustering/clustering_with_splitting.hpp>
#include <mavo-calibration-workflows/calibration_result.hpp>
#include <mavo/nodes/algorithm_node.hpp>
#include <mavo/nodes/internal/no_cache_maker.hpp>
#include <mavo/nodes/join_node.hpp>
#include <mavo/nodes/numbering_node.hpp>
#include <mavo/nodes/sink_node.hpp>
#include <mavo/nodes/split_node.hpp>

#include <boost/mpl/vector.hpp>

#include <type_traits>
#include <vector>

// The node instances of the LC-MS "Ms", one alias per child kind, for the workflow and for code
// that finds its children by name.
namespace qarn::zvx::zvx3d_ms_nodes {

using qarn::mavo::detail::NoCacheMaker;
using Map = ZorvexMsWorkflow::map_type;
using ClusterTable = ZorvexMsWorkflow::cluster_table_type;
using ClusterMap = ZorvexMsWorkflow::cluster_map_type;
using Description = boost::mpl::vector<qarn::io::mavo::MsInputInfo>;
using MapList = boost::mpl::vector<Map>;
using MapAndReference = boost::mpl::vector<Map, qarn::calibration::ICalibrationTransformatorConstPtr>;
using SubsetRanges = boost::mpl::vector<qarn::algorithm::ClosedInterval<double>, qarn::algorithm::ClosedInterval<float>,
                                        qarn::algorithm::ClosedInterval<float>>;
using Precursors = boost::mpl::vector<std::vector<qarn::algorithm::PrecursorInfo>>;
using CalibrationResultList = boost::mpl::vector<qarn::mavo_calibration::CalibrationResult>;
using DescriptionAndResult = boost::mpl::vector<qarn::io::mavo::MsInputInfo, qarn::mavo_calibration::CalibrationResult>;
using ClusterTableList = boost::mpl::vector<ClusterTable>;
using ClusterMapList = boost::mpl::vector<ClusterMap>;
using FeaturesAndAssignments = boost::mpl::vector<MiniFeatures3d, TriggerPrecursorAssignmentMap>;

using ClusteringBody = qarn::algorithm::ClusteringWithSplitting<Map>;
// ClusterTable comes from the workflow class, while the clustering body derives its own result
// type from Map, so two independent definitions have to agree. The comparison is exact: a type
// that merely converts to ClusterTable, or differs only in const or a template argument, stops the
// build here instead of deep inside the node templates. The same table type runs through
// DeisotopingJoin into DeisotopingNode and also parameterises FeatureWriterNode and ConverterNode,
// so changing the clustering's result means changing cluster_table_type in the workflow as well.
// Since deisotoping alters the table it receives in place, a conversion step between the two would
// add a second table for each acquisition.
static_assert(std::is_same_v<ClusteringBody::ClusteringResultType, ClusterTable>,
              "deisotoping takes the clustering's table as it comes");

using Numbering = qarn::mavo::NumberingNode<Description>;
using ReadMsDataNode = qarn::mavo::AlgorithmNode<qarn::io::mavo::ReadMsData, NoCacheMaker, false>;
using ReaderJoin = qarn::mavo::JoinNode<qarn::mavo::TagMatching, Description, MapAndReference>;
using CalibrationResultSplit = qarn::mavo::SplitNode<DescriptionAndResult, MapList>;
using CalibrationSplit = qarn::mavo::SplitNode<Description, CalibrationResultList>;
using DensityViewJoin = qarn::mavo::JoinNode<qarn::mavo::TagMatching, Description, MapList>;
using SubsetRangesNode = qarn::mavo::AlgorithmNode<qarn::algorithm::MakeExtractLcmsSubsetParameters, NoCacheMaker, false>;
using SubsetJoin = qarn::mavo::JoinNode<qarn::mavo::TagMatching, MapList, SubsetRanges>;
/// Serial: its one body holds the written file until the run commits or discards it.
using DensityViewOutputNode = qarn::mavo::SinkNode<DensityViewOutput, true>;
using ExtractSubsetNode = qarn::mavo::AlgorithmNode<qarn::algorithm::ExtractLCMSMapSubset, NoCacheMaker, false>;
using PrecursorInfoSourceNode = qarn::mavo::AlgorithmNode<PrecursorInfoSource, NoCacheMaker, false>;
using ClusteringNode = qarn::mavo::AlgorithmNode<ClusteringBody, NoCacheMaker, false>;
using DeisotopingJoin = qarn::mavo::JoinNode<qarn::mavo::TagMatching, ClusterTableList, Precursors>;
using DeisotopingNode =
    qarn::mavo::AlgorithmNode<qarn::algorithm::cluster_deisotoping::LcmsClusterDeisotoping<ClusterTable>, NoCacheMaker, false>;
using FeatureFileJoin = qarn::mavo::JoinNode<qarn::mavo::TagMatching, Description, ClusterMapList, Precursors>;
/// Serial: its one body remembers the files it wrote until the run commits or discards them.
using FeatureWriterNode = qarn::mavo::SinkNode<FeatureWriter<ClusterTable>, true>;
using ConverterNode = qarn::mavo::AlgorithmNode<MiniFeaturesConverter<FeatureFinder3d, ClusterTable>, NoCacheMaker, false>;
using GatherJoin = qarn::mavo::JoinNode<qarn::mavo::TagMatching, FeaturesAndAssignments, Description, CalibrationResultList>;
using GatherNode = qarn::mavo::AlgorithmNode<GatherZvxResult, NoCacheMaker, false>;

}  // namespace qarn::zvx::zvx3d_ms_nodes
