#pragma once

#include <zorvex/feature_finder.hpp>
#include <zorvex/i_ms_feature_finder_workflow.hpp>
#include <zorvex/zvx_ms_result.hpp>

#include <cluster-deisotoping/deisotoping_tables.hpp>
#include <cluster-deisotoping/result/deisotoped_cluster_map.hpp>
#include <datastructures/lcms_map.hpp>
#include <ioutils/ms_input_info.hpp>
#include <mavo-calibration-workflows/lcms_calibration_handling_workflow.hpp>
#include <mavo/nodes/i_top_level_workflow.hpp>
#include <mavo/nodes/ports.hpp>
#include <mavo/nodes/simple_workflow.hpp>

#include <boost/mpl/vector.hpp>

#include <string>

namespace qarn::zvx {

/// The sub-workflow "Calibration" of the LC-MS "Ms": the LC-MS calibration handling over the map.
using LcmsCalibrationHandling = qarn::mavo_calibration::lcms::LcmsCalibrationHandlingWorkflow<qarn::algorithm::LCMSMap>;

/// The MS1 half of the LC-MS feature finder ("Ms" of the 3D workflow). For every acquisition
/// description it reads the LC-MS map of the MS1 line spectra ("ReadMsData"), runs the
/// calibration handling on it ("Calibration"), writes the density view of the map as the
/// calibration emits it ("DensityViewOutput", when enabled), cuts the configured subset out of
/// that map ("MakeSubsetRanges", "ExtractLCMSMapSubset"), lists the acquisition's MS/MS
/// precursors ("PrecursorInfoSource"), clusters the subset into m/z traces ("Clustering"),
/// deisotopes the clusters with the precursors ("ClusterDeisotoping"), writes the ".features"
/// file ("IsotopeClustersOutput", when enabled), converts the deisotoped clusters into the
/// feature table ("MiniFeatureConverter") and gathers everything into one MS result
/// ("GatherZvxResult"), its only output.
///
/// Every join is keyed by the number of the child "[NumberingNode]", so the parts of one
/// acquisition meet again whatever the order in which the branches finish; the sub-workflow
/// puts no limit on the acquisitions in flight. The join before "ClusterDeisotoping" feeds
/// nothing else, so deisotoping takes the cluster table over and changes it in place.
///
/// It declares no parameters of its own. Names relied on from outside: "IsotopeClustersOutput",
/// "CalibrationResultNode", "ClusterDeisotoping", and the nodes whose dotted keys the 3D workflow
/// sets ("ReadMsData", "Calibration", "Clustering", "MakeSubsetRanges"). The graph is complete
/// after construction.
class ZorvexMsWorkflow
    : public qarn::mavo::SimpleWorkflow<boost::mpl::vector<qarn::io::mavo::MsInputInfo>,
                                        boost::mpl::vector<ZvxMsResult<FeatureFinder3d>>>,
      public IMsFeatureFinderWorkflow {
public:
  using base_type = qarn::mavo::SimpleWorkflow<boost::mpl::vector<qarn::io::mavo::MsInputInfo>,
                                               boost::mpl::vector<ZvxMsResult<FeatureFinder3d>>>;
  using map_type = qarn::algorithm::LCMSMap;
  using cluster_table_type = qarn::algorithm::cluster_deisotoping::LcmsInputClusterTable;
  using cluster_map_type = qarn::algorithm::cluster_deisotoping::DeisotopedClusterMap<cluster_table_type>;
  using features_outputs = qarn::mavo::Outputs<boost::mpl::vector<cluster_map_type>>;

  ZorvexMsWorkflow(qarn::mavo::ITopLevelWorkflow& topLevelWorkflow, std::string const& name);
  ~ZorvexMsWorkflow() override;

  /// Output port 0 of "CalibrationResultNode" (description, calibration result) to `inputs`.
  void connectCalibrationResultNode(calibration_result_inputs& inputs) override;
  /// The output of "ClusterDeisotoping".
  features_outputs& getMsFeaturesNode();
  /// The whole progress from the MS nodes: group "calibration" weighs 0, group "ms" 1.
  void noRecalibration();
};

}  // namespace qarn::zvx
