#pragma once

#include <zvx3d/zvx_progress_reporter.hpp>

#include <zorvex/i_feature_finder_workflow.hpp>
#include <zorvex/i_msms_limited_workflow.hpp>
#include <zorvex/zorvex_compound.hpp>

#include <ioutils/ms_input_info.hpp>

#include <mavo/datatypes/item_numberer.hpp>
#include <mavo/nodes/function_node.hpp>
#include <mavo/nodes/i_limiter_node.hpp>
#include <mavo/nodes/i_top_level_workflow.hpp>
#include <mavo/nodes/ports.hpp>
#include <mavo/nodes/workflow.hpp>
#include <parameters/parameter_set.hpp>

#include <boost/mpl/vector.hpp>

#include <cstddef>
#include <string>

namespace qarn::zvx {

using ZorvexInputTypes = boost::mpl::vector<qarn::io::mavo::MsInputInfo>;
using ZorvexOutputTypes = boost::mpl::vector<ZorvexCompound>;

/// The 3D (LC-MS) feature finder below the top-level workflow ("ZvxWorkflow"). The MS
/// sub-workflow "Ms" finds the features of the acquisition and gathers its MS1 result; only then
/// "ExtractCalibrationStateSelector" hands the calibration state of that result to "MsmsSource",
/// which reads the MS/MS line spectra one by one with it (at most `kSpectraInFlight` in the graph
/// until released through getMsmsLimiterNode). Every spectrum is paired with a copy of the
/// acquisition description ("RepeatInputData"), numbered ("RepeatedMsmsNumberer"), described
/// ("MakePeaklistInfo"), given its deconvolution parameters ("MSMSDeisotoping"), deconvoluted
/// ("MSMSDeisotopingAlgo"), paired with a copy of the MS result ("RepeatClusters") and made into
/// one compound with the features assigned to its precursor ("FeatureMsmsAssignment").
///
/// "MsmsNumberer" numbers the spectra serially, so they reach the description join in the order
/// the source read them; the source makes no chunk for the call that finds nothing more, so n
/// spectra give n compounds and none give none. Both repeat counts are set before the run to the
/// acquisition's MS/MS count (at least 1); copies beyond the spectra read wait unused.
///
/// Progress: half the MS path ("Ms"), half the share of deconvoluted spectra over
/// "numberMsmsSpectra" (ZvxProgressReporter). A run handles one acquisition.
class ZorvexWorkflow : public qarn::mavo::Workflow,
                       public qarn::mavo::Inputs<ZorvexInputTypes>,
                       public qarn::mavo::Outputs<ZorvexOutputTypes>,
                       public ZvxProgressReporter,
                       public qarn::mavo::ItemNumberer,
                       public IMsmsLimitedWorkflow,
                       public IFeatureFinderWorkflow {
public:
  /// MS/MS spectra the source lets into the graph before the first release.
  static constexpr std::size_t kSpectraInFlight = 50;

  ZorvexWorkflow(qarn::mavo::ITopLevelWorkflow& topLevelWorkflow, std::string const& name);
  ~ZorvexWorkflow() override;

  /// Reads "numberMsmsSpectra" and hands it to the progress reporter.
  void setOwnParameters(qarn::mavo::ParameterSet const& parameters) override;
  /// The 3D keys with their mappings and the fixed hidden child keys.
  void addOwnParameterDefinition(qarn::mavo::ParameterSet& definition) const override;

  /// The decrement port of "MsmsSource"'s limiter.
  qarn::mavo::ILimiterNode& getMsmsLimiterNode() override;
  /// The child "Ms".
  IMsFeatureFinderWorkflow& getMsWorkflow() override;

  /// The tag under which entering items carry their entry time: "ZorvexWorkflow #<address>".
  std::string const& getTimeTagName() const { return timeTagName_; }

private:
  std::string const timeTagName_;
  qarn::mavo::FunctionNode<ZorvexInputTypes, ZorvexInputTypes>* entryNode_ = nullptr;
  qarn::mavo::FunctionNode<ZorvexOutputTypes, ZorvexOutputTypes>* exitNode_ = nullptr;
};

}  // namespace qarn::zvx
