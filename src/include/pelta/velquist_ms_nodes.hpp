/*
 * Fixes the exact template arguments of the nodes in the MS1 graph, so that building a child and
 * casting it back after a lookup by name use one identical type. The aliases follow the data:
 * descriptions are buffered, limited and numbered, calibration output is split, and the reader's
 * join pairs description with scan metadata. Clusters then meet the precursor list for
 * deisotoping, and the resulting map serves both the feature writer and the converter. The four
 * joins match by tag, and the order of type lists in a split or join is its port order, so
 * reordering them shifts the edges.
 */
#pragma once

#include <pelta/velquist_ms_workflow.hpp>

#include <zorvex/feature_tables.hpp>
#include <zorvex/feature_writer.hpp>
#include <zorvex/gather_pelta_result.hpp>
#include <zorvex/mini_features_converter.hpp>

#include <cluster-deisotoping/node/lcms_cluster_deisotoping.hpp>
#include <lcms-clustering/tims_clustering_impl.hpp>
#include <mavo-calibration-workflows/calibration_result.hpp>
#include <mavo-tims-readers/read_tims_data.hpp>
#include <mavo-tims-readers/scan_meta_data.hpp>
#include <mavo-tims-readers/tims_input_data_chunk.hpp>
#include <mavo-tims-readers/tims_precursor_info_source.hpp>

#include <datastructures/precursor_info.hpp>
#include <mavo/nodes/algorithm_node.hpp>
#include <mavo/nodes/buffer_node.hpp>
#include <mavo/nodes/internal/no_cache_maker.hpp>
#include <mavo/nodes/join_node.hpp>
#include <mavo/nodes/limiter_node.hpp>
#include <mavo/nodes/numbering_node.hpp>
#include <mavo/nodes/sink_node.hpp>
#include <mavo/nodes/split_node.hpp>

#include <boost/mpl/vector.hpp>

#include <type_traits>
#include <vector>

// The node instances of "Ms", one alias per child kind, for the workflow and for code that finds
// its children by name.
namespace qarn::zvx::pelta::ms_nodes {

using qarn::mavo::detail::NoCacheMaker;
using ClusterTable = VelquistMsWorkflow::cluster_table_type;
using ClusterMap = VelquistMsWorkflow::cluster_map_type;
using Description = boost::mpl::vector<qarn::io::mavo::MsInputInfo>;
using ScanMetadata = boost::mpl::vector<qarn::io::mavo::CalibrationMetaDataList>;
using Precursors = boost::mpl::vector<std::vector<qarn::algorithm::PrecursorInfo>>;
using CalibrationResultList = boost::mpl::vector<qarn::mavo_calibration::CalibrationResult>;
using DescriptionAndResult = boost::mpl::vector<qarn::io::mavo::MsInputInfo, qarn::mavo_calibration::CalibrationResult>;
using ClusterMapList = boost::mpl::vector<ClusterMap>;
using FeaturesAndAssignments = boost::mpl::vector<MiniFeatures4d, TriggerPrecursorAssignmentMap>;

// ClusterTable is taken from the workflow class, which uses the deisotoping library's table type,
// whereas the clustering node produces the clustering library's result type. The deisotoping join,
// deisotoping, the feature writer and the converter are all instantiated with ClusterTable, so the
// two names must denote one type. The test is for identity: a merely convertible type fails too.
// If either library changes its table, the build stops here with this message instead of somewhere
// inside the node templates.
static_assert(std::is_same_v<ClusterTable, qarn::algorithm::timsclustering::TimsClusteringResultType>,
              "deisotoping takes the clustering's table as it comes");

using Buffer = qarn::mavo::BufferNode<Description>;
using Limiter = qarn::mavo::LimiterNode<Description>;
using Numbering = qarn::mavo::NumberingNode<Description>;
using CalibrationResultSplit = qarn::mavo::SplitNode<DescriptionAndResult, ScanMetadata>;
using CalibrationSplit = qarn::mavo::SplitNode<Description, CalibrationResultList>;
using ReaderJoin = qarn::mavo::JoinNode<qarn::mavo::TagMatching, Description, ScanMetadata>;
using ReadTimsDataNode = qarn::mavo::AlgorithmNode<qarn::io::mavo::ReadTimsData, NoCacheMaker, false>;
using PrecursorInfoSourceNode = qarn::mavo::AlgorithmNode<qarn::io::mavo::TimsPrecursorInfoSource, NoCacheMaker, true>;
using ClusteringNode = qarn::mavo::AlgorithmNode<
    qarn::algorithm::timsclustering::TimsClustering<qarn::io::mavo::TimsInputDataChunk>, NoCacheMaker, false>;
using DeisotopingJoin = qarn::mavo::JoinNode<qarn::mavo::TagMatching, boost::mpl::vector<ClusterTable>, Precursors>;
using DeisotopingNode =
    qarn::mavo::AlgorithmNode<qarn::algorithm::cluster_deisotoping::LcmsClusterDeisotoping<ClusterTable>, NoCacheMaker, false>;
using FeatureFileJoin = qarn::mavo::JoinNode<qarn::mavo::TagMatching, Description, ClusterMapList, Precursors>;
/// Serial: its one body remembers the files it wrote until the run commits or discards them.
using FeatureWriterNode = qarn::mavo::SinkNode<qarn::zvx::FeatureWriter<ClusterTable>, true>;
using ConverterNode =
    qarn::mavo::AlgorithmNode<qarn::zvx::MiniFeaturesConverter<qarn::zvx::FeatureFinder4d, ClusterTable>, NoCacheMaker, false>;
using GatherJoin = qarn::mavo::JoinNode<qarn::mavo::TagMatching, FeaturesAndAssignments, Description, CalibrationResultList>;
using GatherNode = qarn::mavo::AlgorithmNode<GatherPeltaResult, NoCacheMaker, false>;

}  // namespace qarn::zvx::pelta::ms_nodes
