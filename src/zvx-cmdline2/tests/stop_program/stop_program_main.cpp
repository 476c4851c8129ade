// The shipped program with one addition for the tests that stop it: ZVX_TEST_PAUSE_AT makes the
// process stop itself (SIGSTOP) once at a chosen point of the run, so that a test can send a
// signal exactly there (the process waits after it goes on until the signal has reached the
// workflow):
//   "reading"    the first progress report of the frame reader with some frames read and not all
//                (taken at the reader itself: the workflows above it pass reports on only now
//                and then, so theirs may come after the feature writer has begun),
//   "msms"       MS/MS output under way once the feature writer has written the new ".features"
//                file: the first MS/MS item at its sink after the writer is done, or the writer's
//                end when MS/MS items reached the sink before it (the sink keeps those until then),
//   "beforeCommit" a complete run just before its end is decided (the commit not begun),
//   "commit:<k>" the k-th step of the commit of the result files (1 the journal written, ...),
//   "teardown"   the workflow's destruction after a complete run (its results committed).

#include <zvx-cmdline2/program_entry.hpp>

#include <zorvex/workflow/top_level_zvx_workflow.hpp>

#include <mavo/nodes/i_continue_notifier.hpp>
#include <mavo/nodes/i_progress_report_receiver.hpp>
#include <mavo/nodes/progress_reporter.hpp>
#include <mavo/nodes/workflow.hpp>

#include <oneapi/tbb/flow_graph.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

std::string pausePoint() {
  char const* text = std::getenv("ZVX_TEST_PAUSE_AT");
  return text != nullptr ? text : "";
}

/// Stands between the frame reader of the MS sub-workflow and its receiver: passes every report
/// on, after calling `onReading` for a report of frames read while more are to come.
class ReadingProgressTap : public qarn::mavo::IProgressReportReceiver {
public:
  ReadingProgressTap(qarn::mavo::ProgressReporter& reader, std::function<void()> onReading)
      : reader_(reader), next_(reader.getProgressReceiver()), onReading_(std::move(onReading)) {
    reader_.setProgressReceiver(this);
  }
  ~ReadingProgressTap() { reader_.setProgressReceiver(next_); }
  ReadingProgressTap(ReadingProgressTap const&) = delete;
  ReadingProgressTap& operator=(ReadingProgressTap const&) = delete;

  void processProgressReport(std::string const& sender, qarn::mavo::Taggable const& item, double fraction) override {
    if (fraction > 0.0 && fraction < 1.0) onReading_();
    if (next_ != nullptr) next_->processProgressReport(sender, item, fraction);
  }

private:
  qarn::mavo::ProgressReporter& reader_;
  qarn::mavo::IProgressReportReceiver* const next_;
  std::function<void()> const onReading_;
};

/// The feature finder's MS sub-workflow.
qarn::mavo::Workflow const& msWorkflowOf(qarn::mavo::Workflow const& top) {
  auto const& finder = dynamic_cast<qarn::mavo::Workflow const&>(top.getChildByName("PeltaWorkflow"));
  return dynamic_cast<qarn::mavo::Workflow const&>(finder.getChildByName("Ms"));
}

/// The frame reader node of the feature finder's MS sub-workflow.
qarn::mavo::ProgressReporter& frameReaderOf(qarn::mavo::Workflow const& top) {
  return dynamic_cast<qarn::mavo::ProgressReporter&>(msWorkflowOf(top).getChildByName("ReadTimsData"));
}

/// The feature writer node of the feature finder's MS sub-workflow.
qarn::mavo::IContinueNotifier& featureWriterOf(qarn::mavo::Workflow const& top) {
  return dynamic_cast<qarn::mavo::IContinueNotifier&>(msWorkflowOf(top).getChildByName("IsotopeClustersOutput"));
}

class PausingWorkflow : public qarn::zvx::TopLevelZvxWorkflow {
public:
  explicit PausingWorkflow(std::string point)
      : TopLevelZvxWorkflow(false, qarn::zvx::Ms4d),
        point_(std::move(point)),
        msmsStored_(get_tbb_flow_graph(), tbb::flow::serial,
                    [this](tbb::flow::continue_msg const&) { reached(msmsAtSink_, featuresWritten_); }),
        featuresDone_(get_tbb_flow_graph(), tbb::flow::serial,
                      [this](tbb::flow::continue_msg const&) { reached(featuresWritten_, msmsAtSink_); }) {
    auto& msms = dynamic_cast<qarn::mavo::IContinueNotifier&>(getChildByName("MsmsSqliteOutput"));
    tbb::flow::make_edge(msms.continue_msg_port(), msmsStored_);
    tbb::flow::make_edge(featureWriterOf(*this).continue_msg_port(), featuresDone_);
    if (point_ == "reading") readingTap_.emplace(frameReaderOf(*this), [this] { pauseOnce(); });
    if (point_.rfind("commit:", 0) == 0) {
      int const step = std::atoi(point_.c_str() + 7);
      setOutputCommitObserver([this, step](qarn::zvx::OutputCommitStep, std::string const&) {
        if (++commitSteps_ == step) pauseOnce();
      });
    }
  }

  ~PausingWorkflow() override {
    // The teardown of a run whose results are committed (the graph goes after this).
    if (point_ == "teardown") std::raise(SIGSTOP);
    readingTap_.reset();
    auto& msms = dynamic_cast<qarn::mavo::IContinueNotifier&>(getChildByName("MsmsSqliteOutput"));
    tbb::flow::remove_edge(msms.continue_msg_port(), msmsStored_);
    tbb::flow::remove_edge(featureWriterOf(*this).continue_msg_port(), featuresDone_);
  }

private:
  /// Marks one of the two conditions of the "msms" point and pauses there once both hold: the
  /// MS/MS sink has received an item and the feature writer is done, in either order.
  void reached(std::atomic<bool>& condition, std::atomic<bool> const& other) {
    condition.store(true);
    if (point_ == "msms" && other.load()) pauseOnce();
  }

  /// Stops the process; once it goes on, waits (at most a few seconds) until the signal that the
  /// test sent meanwhile has reached the workflow, so that the run sees the stop exactly here and
  /// not a little later.
  void pauseOnce() {
    if (paused_.exchange(true)) return;
    std::raise(SIGSTOP);
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    if (point_.rfind("commit:", 0) == 0) {
      // Once the commit has begun a signal cancels nothing: wait until the watcher has taken it.
      while (stopSignalPending() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      return;
    }
    while (!isCancellationRequested() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  static bool stopSignalPending() {
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    return sigismember(&pending, SIGINT) == 1 || sigismember(&pending, SIGTERM) == 1;
  }

  std::string const point_;
  std::atomic<bool> paused_{false};
  int commitSteps_ = 0;
  std::atomic<bool> msmsAtSink_{false};
  std::atomic<bool> featuresWritten_{false};
  tbb::flow::function_node<tbb::flow::continue_msg> msmsStored_;
  tbb::flow::function_node<tbb::flow::continue_msg> featuresDone_;
  std::optional<ReadingProgressTap> readingTap_;
};

}  // namespace

int main(int argc, char** argv) {
  std::string const point = pausePoint();
  return qarn::zvx::runProgram(
      argc, argv, [&point](bool) -> std::unique_ptr<qarn::mavo::TopLevelWorkflow> { return std::make_unique<PausingWorkflow>(point); },
      [&point] {
        // The signal sent meanwhile is taken by the decision that follows.
        if (point == "beforeCommit") std::raise(SIGSTOP);
      });
}
