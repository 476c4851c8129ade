/*
 * Carries an algorithm's progress and events for one item to the receivers given at construction,
 * and tells it whether its task group is being cancelled.
 */
#include <mavo/nodes/internal/node_algorithm_callback.hpp>

#include <mavo/datatypes/taggable.hpp>
#include <mavo/nodes/i_event_receiver.hpp>
#include <mavo/nodes/i_progress_report_receiver.hpp>

#include <qarn/diag/throw.hpp>

#include <oneapi/tbb/task_group.h>

#include <stdexcept>

namespace qarn::mavo {

// Only the address of the item is kept, so the item must outlive the reports made through this
// object.
NodeAlgorithmCallback::NodeAlgorithmCallback(IProgressReportReceiver* progressReceiver, IEventReceiver* eventReceiver,
                                             std::string const& name, Taggable const& item)
    : item_(&item) {
  setProgressReceiver(progressReceiver);
  setProgressReporterName(name);
  setEventReceiver(eventReceiver);
  setEventReporterName(name);
}

// The answer concerns the task group of the calling task, so it must be asked from within that
// task.
bool NodeAlgorithmCallback::cancellationRequested() const { return tbb::is_current_task_group_canceling(); }

// A missing item is an error, whereas a missing receiver just drops the report.
void NodeAlgorithmCallback::reportProgress(double fraction) const {
  if (item_ == nullptr) QARN_THROW(std::logic_error("NodeAlgorithmCallback::item not initialized."));
  if (IProgressReportReceiver* receiver = getProgressReceiver()) {
    receiver->processProgressReport(getProgressReporterName(), *item_, fraction);
  }
}

void NodeAlgorithmCallback::reportEvent(ProcessingEvent const& event) const {
  if (IEventReceiver* receiver = getEventReceiver()) receiver->processEvent(event);
}

}  // namespace qarn::mavo
