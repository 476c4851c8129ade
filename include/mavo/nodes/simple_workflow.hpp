#pragma once

#include <mavo/datatypes/item_numberer.hpp>
#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/averaging_progress_reporter.hpp>
#include <mavo/nodes/function_node.hpp>
#include <mavo/nodes/i_top_level_workflow.hpp>
#include <mavo/nodes/ports.hpp>
#include <mavo/nodes/time_recorders.hpp>
#include <mavo/nodes/workflow.hpp>

#include <string>

namespace qarn::mavo {

namespace detail {

/// "SimpleWorkflow #" followed by the address in the standard pointer text form.
std::string simpleWorkflowTagName(void const* owner);

}  // namespace detail

/// The base of typed sub-workflows: one input port, one output port and, between them, the
/// derived workflow's own children. Every entering item passes the child "EntryTimeRecorder",
/// which stamps the entry time and the next entry number (the workflow's own numberer) on it;
/// every leaving item passes "ExitTimeRecorder", which records its time inside in the
/// workflow's time statistics. Children registered for progress are averaged per entry number.
///
/// A derived workflow connects its first children from `entryTimeRecorder` (output port 0) and
/// its last child into `exitTimeRecorder` (input port 0).
template <class InputTypes, class OutputTypes>
class SimpleWorkflow : public Workflow,
                       public Inputs<InputTypes>,
                       public Outputs<OutputTypes>,
                       public AveragingProgressReporter,
                       public ItemNumberer {
public:
  using entry_recorder_type = FunctionNode<InputTypes, InputTypes>;
  using exit_recorder_type = FunctionNode<OutputTypes, OutputTypes>;

  SimpleWorkflow(ITopLevelWorkflow& topLevelWorkflow, std::string const& name)
      : Workflow(topLevelWorkflow, name),
        AveragingProgressReporter(*this, topLevelWorkflow.getLogger(), name),
        entryTimeTagName(detail::simpleWorkflowTagName(this)) {
    entryTimeRecorder =
        &addNewChild<entry_recorder_type>(*this, makeEntryTimeRecorder<InputTypes>(entryTimeTagName, *this), "EntryTimeRecorder");
    this->template inputPort<0>().receiver = entryTimeRecorder->template inputPort<0>().receiver;
    setProgressNumberFunction(getNumberFunction());
    exitTimeRecorder =
        &addNewChild<exit_recorder_type>(*this, makeExitTimeRecorder<OutputTypes>(entryTimeTagName, *this), "ExitTimeRecorder");
    this->template outputPort<0>().sender = exitTimeRecorder->template outputPort<0>().sender;
  }

  /// The tag under which entering items carry their entry time.
  std::string const& getEntryTimeTagName() const { return entryTimeTagName; }

protected:
  entry_recorder_type* entryTimeRecorder = nullptr;
  exit_recorder_type* exitTimeRecorder = nullptr;

private:
  std::string const entryTimeTagName;
};

}  // namespace qarn::mavo
