#pragma once

// A parent workflow for the progress tests of a sub-workflow: it records every progress report
// that its child forwards, with the child's name.

#include <mavo/datatypes/taggable.hpp>
#include <mavo/nodes/i_progress_report_receiver.hpp>
#include <mavo/nodes/i_top_level_workflow.hpp>
#include <mavo/nodes/workflow.hpp>

#include <string>
#include <utility>
#include <vector>

namespace qarn::test_support {

/// A workflow that records the progress its child forwards.
class ProgressParent : public qarn::mavo::Workflow, public qarn::mavo::IProgressReportReceiver {
public:
  ProgressParent(qarn::mavo::ITopLevelWorkflow& top, std::string const& name) : Workflow(top, name) {}
  void processProgressReport(std::string const& sender, qarn::mavo::Taggable const&, double fraction) override {
    reports.emplace_back(sender, fraction);
  }
  std::vector<std::pair<std::string, double>> reports;
};

}  // namespace qarn::test_support
