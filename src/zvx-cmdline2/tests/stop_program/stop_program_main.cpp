// The shipped program with one addition for the tests that stop it: ZVX_TEST_PAUSE_AT makes the
// process stop itself (SIGSTOP) once at a chosen point of the run, so that a test can send a
// signal exactly there (the process waits after it goes on until the signal has reached the
// workflow):
//   "reading"    the first progress report of the feature finder with frames read,
//   "msms"       the first MS/MS peak list stored in the new ".features" file,
//   "commit:<k>" the k-th step of the commit of the result files (1 the journal written, ...).

#include <zvx-cmdline2/program_entry.hpp>

#include <zorvex/workflow/top_level_zvx_workflow.hpp>

#include <mavo/nodes/i_continue_notifier.hpp>

#include <oneapi/tbb/flow_graph.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace {

std::string pausePoint() {
  char const* text = std::getenv("ZVX_TEST_PAUSE_AT");
  return text != nullptr ? text : "";
}

class PausingWorkflow : public qarn::zvx::TopLevelZvxWorkflow {
public:
  explicit PausingWorkflow(std::string point)
      : TopLevelZvxWorkflow(false, qarn::zvx::Ms4d),
        point_(std::move(point)),
        msmsStored_(get_tbb_flow_graph(), tbb::flow::serial, [this](tbb::flow::continue_msg const&) {
          if (point_ == "msms") pauseOnce();
        }) {
    auto& msms = dynamic_cast<qarn::mavo::IContinueNotifier&>(getChildByName("MsmsSqliteOutput"));
    tbb::flow::make_edge(msms.continue_msg_port(), msmsStored_);
    if (point_.rfind("commit:", 0) == 0) {
      int const step = std::atoi(point_.c_str() + 7);
      setOutputCommitObserver([this, step](qarn::zvx::OutputCommitStep, std::string const&) {
        if (++commitSteps_ == step) pauseOnce();
      });
    }
  }

  ~PausingWorkflow() override {
    auto& msms = dynamic_cast<qarn::mavo::IContinueNotifier&>(getChildByName("MsmsSqliteOutput"));
    tbb::flow::remove_edge(msms.continue_msg_port(), msmsStored_);
  }

  void processProgressReport(std::string const& sender, qarn::mavo::Taggable const& item, double fraction) override {
    TopLevelZvxWorkflow::processProgressReport(sender, item, fraction);
    if (point_ == "reading" && sender == "PeltaWorkflow" && fraction > 0.0) pauseOnce();
  }

private:
  /// Stops the process; once it goes on, waits (at most a few seconds) until the signal that the
  /// test sent meanwhile has reached the workflow, so that the run sees the stop exactly here and
  /// not a little later.
  void pauseOnce() {
    if (paused_.exchange(true)) return;
    std::raise(SIGSTOP);
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!isCancellationRequested() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  std::string const point_;
  std::atomic<bool> paused_{false};
  int commitSteps_ = 0;
  tbb::flow::function_node<tbb::flow::continue_msg> msmsStored_;
};

}  // namespace

int main(int argc, char** argv) {
  return qarn::zvx::runProgram(argc, argv, [](bool) -> std::unique_ptr<qarn::mavo::TopLevelWorkflow> {
    return std::make_unique<PausingWorkflow>(pausePoint());
  });
}
