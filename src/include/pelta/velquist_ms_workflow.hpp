#pragma once

#include <zorvex/feature_finder.hpp>
#include <zorvex/i_ms_feature_finder_workflow.hpp>
#include <zorvex/zvx_ms_result.hpp>

#include <cluster-deisotoping/deisotoping_tables.hpp>
#include <cluster-deisotoping/result/deisotoped_cluster_map.hpp>
#include <ioutils/ms_input_info.hpp>
#include <mavo-calibration-workflows/tims_calibration_handling_workflow.hpp>
#include <mavo/nodes/i_top_level_workflow.hpp>
#include <mavo/nodes/ports.hpp>
#include <mavo/nodes/simple_workflow.hpp>
#include <parameters/parameter_set.hpp>
#include <qarn/logging/logger.hpp>

#include <boost/mpl/vector.hpp>

#include <cstdint>
#include <string>

namespace qarn::zvx::pelta {

/// The sub-workflow "Calibration" of "Ms": the ion-mobility calibration handling with the
/// system's calibrant reader.
using CalibrationHandlingWorkflow = qarn::mavo_calibration::tims::TimsCalibrationHandlingWorkflow<>;

/// The MS1 half of the ion-mobility feature finder ("Ms" of the 4D workflow). For every analysis
/// description it runs the calibration handling, reads (and denoises) the MS1 frames with the
/// resulting transformators, lists the MS/MS precursors, clusters the peaks over retention time,
/// mobility and m/z, deisotopes the clusters, writes the ".features" file (when enabled) and
/// gathers feature table, precursor assignments and calibration result into one MS result, its
/// only output.
///
/// A buffer and a limiter admit at most `analysisLimit` analyses at a time: an admitted analysis
/// holds its place until "ClusterDeisotoping" has finished it. Every join is keyed by the number
/// of the child "[NumberingNode]", so the parts of one analysis meet again whatever the order in
/// which the branches finish. The graph is complete after construction.
///
/// Names relied on from outside: "IsotopeClustersOutput", "CalibrationResultNode",
/// "ClusterDeisotoping". Its own parameter "featureWriterWriteRawPeaks" sets the raw-peak
/// switches of the feature writer and of deisotoping together.
class VelquistMsWorkflow
    : public qarn::mavo::SimpleWorkflow<boost::mpl::vector<qarn::io::mavo::MsInputInfo>,
                                        boost::mpl::vector<qarn::zvx::ZvxMsResult<qarn::zvx::FeatureFinder4d>>>,
      public qarn::zvx::IMsFeatureFinderWorkflow {
public:
  using base_type = qarn::mavo::SimpleWorkflow<boost::mpl::vector<qarn::io::mavo::MsInputInfo>,
                                               boost::mpl::vector<qarn::zvx::ZvxMsResult<qarn::zvx::FeatureFinder4d>>>;
  using cluster_table_type = qarn::algorithm::cluster_deisotoping::TimsInputClusterTable;
  using cluster_map_type = qarn::algorithm::cluster_deisotoping::DeisotopedClusterMap<cluster_table_type>;
  using features_outputs = qarn::mavo::Outputs<boost::mpl::vector<cluster_map_type>>;

  VelquistMsWorkflow(qarn::mavo::ITopLevelWorkflow& topLevelWorkflow, std::string const& name, std::uint64_t analysisLimit);
  ~VelquistMsWorkflow() override;

  /// "featureWriterWriteRawPeaks", mapped onto "IsotopeClustersOutput.writeRawPeaks" and
  /// "ClusterDeisotoping.timsOutputRawData", then the optional defaults passed on.
  void addOwnParameterDefinition(qarn::mavo::ParameterSet& definition) const override;

  /// Output port 0 of "CalibrationResultNode" (description, calibration result) to `inputs`.
  void connectCalibrationResultNode(calibration_result_inputs& inputs) override;
  /// The output of "ClusterDeisotoping".
  features_outputs& getMsFeaturesNode();
  /// The whole progress from the MS nodes: group "calibration" weighs 0, group "ms" 1.
  void noRecalibration();

  std::uint64_t getAnalysisLimit() const { return analysisLimit_; }

private:
  qarn::logging::Logger logger_;
  std::uint64_t analysisLimit_;
};

}  // namespace qarn::zvx::pelta
