#pragma once

#include <mavo/nodes/i_limiter_node.hpp>

namespace qarn::zvx {

/// A workflow whose MS/MS source admits a bounded number of precursors at a time. Each continue
/// message at the returned limiter's decrement port lets one more precursor in; the top-level
/// workflow sends one each time every result sink has consumed one more compound.
class IMsmsLimitedWorkflow {
public:
  virtual qarn::mavo::ILimiterNode& getMsmsLimiterNode() = 0;

protected:
  IMsmsLimitedWorkflow() = default;
  IMsmsLimitedWorkflow(IMsmsLimitedWorkflow const&) = default;
  IMsmsLimitedWorkflow& operator=(IMsmsLimitedWorkflow const&) = default;
  ~IMsmsLimitedWorkflow() = default;
};

}  // namespace qarn::zvx
