#pragma once

#include <zorvex/zorvex_compound.hpp>

#include <ioutils/ms_input_info.hpp>
#include <mavo/nodes/i_limiter_node.hpp>
#include <mavo/nodes/ports.hpp>
#include <mavo/nodes/workflow.hpp>

#include <boost/mpl/vector.hpp>

namespace qarn::zvx {

/// What the top-level workflow needs of its feature-finder sub-workflow: the node with one
/// acquisition-description input and one output-compound output, the limiter of its MS/MS
/// source, and its MS sub-workflow (whose direct child "IsotopeClustersOutput" is the feature
/// writer).
struct FeatureFinderChild {
  qarn::mavo::Workflow& node;
  qarn::mavo::Inputs<boost::mpl::vector<qarn::io::mavo::MsInputInfo>>& input;
  qarn::mavo::Outputs<boost::mpl::vector<ZorvexCompound>>& output;
  qarn::mavo::ILimiterNode& msmsLimiter;
  qarn::mavo::Workflow& msWorkflow;
};

}  // namespace qarn::zvx
