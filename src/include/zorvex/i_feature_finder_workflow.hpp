#pragma once

#include <zorvex/i_ms_feature_finder_workflow.hpp>

namespace qarn::zvx {

/// What the top-level workflow asks of a feature-finder workflow (3D or 4D) besides its ports:
/// its MS sub-workflow "Ms". Workflows are owned and destroyed as nodes, never through this
/// interface.
class IFeatureFinderWorkflow {
public:
  /// The direct child "Ms"; the child lookup's error when it is missing, std::bad_cast when it is
  /// of another kind.
  virtual IMsFeatureFinderWorkflow& getMsWorkflow() = 0;

protected:
  IFeatureFinderWorkflow() = default;
  IFeatureFinderWorkflow(IFeatureFinderWorkflow const&) = default;
  IFeatureFinderWorkflow& operator=(IFeatureFinderWorkflow const&) = default;
  ~IFeatureFinderWorkflow() = default;
};

}  // namespace qarn::zvx
