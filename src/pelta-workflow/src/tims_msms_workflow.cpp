/*
 * Explicitly instantiates the MS/MS workflow template with the QUELF reader and the peak list
 * deconvolution.
 */
#include <pelta/tims_msms_workflow_impl.hpp>

namespace qarn::zvx::pelta {

template class BasicTimsMsmsWorkflow<qarn::io::mavo::TimsQuelfInputAlgo,
                                     qarn::algorithm::MsDeconvolution<SplitQuelfData::PeakList>>;

}  // namespace qarn::zvx::pelta
