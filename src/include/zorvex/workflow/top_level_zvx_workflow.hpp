#pragma once

#include <zorvex/output_commit.hpp>
#include <zorvex/workflow/target_ms_data.hpp>
#include <zorvex/workflow/top_level_progress.hpp>

#include <mavo/nodes/i_progress_report_receiver.hpp>
#include <mavo/nodes/top_level_workflow.hpp>

#include <qarn/logging/logger.hpp>
#include <qarn/sys/directory_lock.hpp>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qarn::mavo {
class Node;
}

namespace qarn::io::qdx2sql {
class TemporaryCacheScope;
}

namespace qarn::zvx {

struct FeatureFinderChild;

/// The root of the processing graph of one feature-finder run: the input source, the numbering of
/// acquisitions, the 3D or 4D feature-finder sub-workflow, the repeater that pairs every output
/// compound with the description of its acquisition, the MGF and MS/MS result-file sinks (the
/// latter keeps its rows until a flag, set by a node on the feature writer's done signal, says the
/// ".features" file is written),
/// the result-service MS/MS sink and the limiter that frees one MS/MS place each time all three
/// sinks have finished one more compound. In result-service mode three more sinks feed the result
/// service.
///
/// It declares the program's top-level parameters and their mappings, derives the parameters that
/// depend on the acquisition before a run (failing before any node runs when the directory cannot
/// be read by the chosen finder), combines its children's progress, and at the end of a run
/// commits or discards the result files written under temporary names (`concludeRun`).
///
/// One run per acquisition directory: as soon as the derivation of the parameters has found the
/// analysis file, before anything reads it (an older-format cache is built then), the workflow
/// takes the directory's lock (DirectoryLock) and holds it until the run is concluded; a second
/// run on the same directory, in this or another process, fails to start with a message saying
/// so, having built nothing. Under the lock it removes the build files of older-format caches
/// that a killed run left, and before any node runs it mends what a stopped earlier run left
/// beside the result files (recoverOutputFiles). No result file takes its name before
/// `concludeRun`. From the lock to the conclusion it also holds a TemporaryCacheScope, so that
/// an older-format cache that must be temporary is built once for all readers of the run.
///
/// In result-service mode the result-service sinks follow (tlw_detail::addResultServiceSinks);
/// the result service comes from its factory (createZorvexLcmsResultService), and a run without
/// one fails at the first sink that needs it. Both finders have them. A 3D run also completes the
/// density view of its MS sub-workflow with its result files.
class TopLevelZvxWorkflow : public qarn::mavo::TopLevelWorkflow, public qarn::mavo::IProgressReportReceiver {
public:
  using TargetMsData = qarn::zvx::TargetMsData;

  /// Version written once per construction.
  static constexpr char const* version = "3.13.1.1";

  TopLevelZvxWorkflow(bool resultServiceMode, TargetMsData target);
  ~TopLevelZvxWorkflow() override;

  TargetMsData getTargetMsData() const { return targetMsData_; }
  bool isResultServiceMode() const { return resultServiceMode_; }
  /// The task identifier of result-service mode (empty in command-line mode).
  std::wstring const& getTaskId() const { return taskId_; }

  void addOwnParameterDefinition(qarn::mavo::ParameterSet& definition) const override;
  void setOwnParameters(qarn::mavo::ParameterSet const& parameters) override;
  /// Derives the parameters that depend on the acquisition (DependentParameters), then makes sure
  /// that the result files can be created where they go.
  void determineDependentParameters(qarn::mavo::ParameterSet& parameters) override;

  /// 0.05 x input + 0.9 x sub-workflow + (result-service mode) 0.05 x result-service sink.
  double getProgress() override;
  void processProgressReport(std::string const& sender, qarn::mavo::Taggable const& item, double fraction) override;

  /// Notes the events that mean an enabled output was not written, then records the event.
  void handleProcessingEvent(qarn::mavo::CoreEvent event, std::string const& sender) override;
  /// After a complete run: sends the result service's last MS/MS chunk, commits the MS/MS rows
  /// into the new ".features" file (still under its temporary name), then moves the ".features"
  /// and MGF files into place together (commitOutputFiles); a cancellation requested before that
  /// commit is final undoes it. Otherwise, and after any failure, discards all of them: the older
  /// files stay as they were and unsent MS/MS spectra are dropped. A failed or stopped commit is
  /// thrown (the run then fails). The calibration states that the run wrote stay with a complete
  /// run and are removed otherwise (discardPendingCalibrationStates). Releases the acquisition
  /// directory's lock.
  void concludeRun(bool completed) override;
  /// Called after each step of the commit of the result files (see commitOutputFiles); none by
  /// default.
  void setOutputCommitObserver(OutputCommitObserver observer) { commitObserver_ = std::move(observer); }
  /// One text per output whose failure event ("FeatureWriterError", "OutputMsmsError") the run
  /// continued past, naming the event.
  std::vector<std::string> getFailedOutputs() const override;
  /// True from the commit's final step (OutputCommitStep::Committed) of the latest concludeRun
  /// on, before the observer hears of that step.
  bool outputsCommitted() const override { return outputsCommitted_.load(); }

private:
  void buildGraph();
  template <class FF>
  void addMsmsSinks(FeatureFinderChild const& subWorkflow, qarn::mavo::Node& numbering);
  template <class FF>
  void concludeSinks(bool completed);
  /// Creates and removes a file in `folder`; throws "cannot write results into <folder>: <the
  /// system's reason>" (such as "read-only file system") when it cannot be created.
  static void checkResultsCanBeWritten(std::string const& folder);
  /// Keeps (after a complete run) or removes the calibration states that the run wrote.
  void concludeCalibrationStates(bool completed);
  /// Lock, recovery and the MS/MS sink's view of the new ".features" file; before any node runs.
  template <class FF>
  void prepareRun();
  /// Takes the lock of the directory of `analysisFile` unless held already (fails when another
  /// run holds it), removes leftover cache builds and opens the run's temporary-cache scope.
  void holdAcquisition(std::string const& analysisFile);
  /// The lock of `directory`, unless held already; a busy directory is thrown.
  void lockDirectory(std::string const& directory);

  bool const resultServiceMode_;
  TargetMsData const targetMsData_;
  std::wstring taskId_;
  qarn::logging::Logger localLogger_;
  std::unique_ptr<TopLevelProgress> progressState_;
  mutable std::mutex failuresMutex_;
  std::vector<std::string> failedOutputs_;
  /// The acquisition directory and the result files of the latest parameters.
  std::string acquisitionDirectory_;
  std::vector<std::string> outputNames_;
  qarn::sys::DirectoryLock runLock_;
  std::unique_ptr<qarn::io::qdx2sql::TemporaryCacheScope> cacheScope_;
  /// A run was started and not concluded yet.
  bool concludePending_ = false;
  OutputCommitObserver commitObserver_;
  std::atomic<bool> outputsCommitted_{false};
  /// Set once the feature writer of the current run is done; the MS/MS result rows wait for it.
  std::shared_ptr<std::atomic<bool>> featuresWritten_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace qarn::zvx
