#pragma once

#include <zorvex/zorvex_compound.hpp>

#include <ioutils/ms_input_info.hpp>
#include <mavo/nodes/i_limiter_node.hpp>
#include <mavo/nodes/simple_workflow.hpp>

#include <boost/mpl/vector.hpp>

namespace qarn::zvx {

/// What the top-level workflow needs of its feature-finder sub-workflow: the node with one
/// acquisition-description input and one output-compound output, the limiter of its MS/MS
/// source, and its MS sub-workflow (whose direct child "IsotopeClustersOutput" is the feature
/// writer).
struct FeatureFinderChild {
  using node_type = qarn::mavo::SimpleWorkflow<boost::mpl::vector<qarn::io::mavo::MsInputInfo>, boost::mpl::vector<ZorvexCompound>>;

  node_type& node;
  qarn::mavo::ILimiterNode& msmsLimiter;
  qarn::mavo::Workflow& msWorkflow;
};

}  // namespace qarn::zvx
