#include <zorvex/workflow/top_level_zvx_workflow.hpp>

#include <zorvex/workflow/dependent_parameters.hpp>
#include <zorvex/workflow/feature_finder_child.hpp>
#include <zorvex/workflow/make_zvx_workflow.hpp>
#include <zorvex/workflow/result_service_sinks.hpp>
#include <zorvex/workflow/top_level_parameters.hpp>

#include <zorvex/algos/mgf_sink.hpp>
#include <zorvex/algos/msms_sqlite_sink.hpp>
#include <zorvex/algos/output_sink_completion.hpp>
#include <zorvex/algos/pelorin_msms_output.hpp>
#include <zorvex/feature_finder.hpp>
#include <zorvex/output_commit.hpp>
#include <zorvex/output_filenames.hpp>
#include <zorvex/zorvex_compound.hpp>

#include <calibration-writer/pending_calibration_states.hpp>
#include <ioutils/input_info_source.hpp>
#include <mavo/nodes/add_new_child.hpp>
#include <mavo/nodes/chunk_reorder_node.hpp>
#include <mavo/nodes/continue_callback_node.hpp>
#include <mavo/nodes/i_continue_notifier.hpp>
#include <mavo/nodes/multi_limiter.hpp>
#include <mavo/nodes/numbering_node.hpp>
#include <mavo/nodes/on_destruction.hpp>
#include <mavo/nodes/repeater_node_v2.hpp>
#include <mavo/nodes/sink_node.hpp>
#include <mavo/nodes/source_node.hpp>
#include <parameters/parameter_set.hpp>
#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>
#include <qarn/sys/unicode.hpp>
#include <qdx2sql/cache_leftovers.hpp>
#include <qdx2sql/temporary_cache_scope.hpp>

#include <pelta/velquist_ms_nodes.hpp>
#include <zvx3d/zorvex_ms_nodes.hpp>
#include <zorvex/i_feature_finder_workflow.hpp>

#include <boost/exception/errinfo_file_name.hpp>
#include <boost/exception/info.hpp>
#include <boost/filesystem/path.hpp>
#include <boost/mpl/vector.hpp>

#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <exception>
#include <functional>
#include <set>
#include <stdexcept>
#include <type_traits>

namespace qarn::zvx {

using qarn::io::mavo::MsInputInfo;
using qarn::logging::Level;
using qarn::logging::LoggerStream;
using qarn::mavo::EventPolicy;
using qarn::mavo::ParameterSet;

namespace {

using DescriptionList = boost::mpl::vector<MsInputInfo>;
using CompoundList = boost::mpl::vector<ZorvexCompound>;
using InputSourceNode = qarn::mavo::SourceNode<qarn::io::mavo::InputInfoSource>;
using Numbering = qarn::mavo::NumberingNode<DescriptionList>;
using Repeater = qarn::mavo::RepeaterNodeV2<DescriptionList, CompoundList>;
using Limiter = qarn::mavo::MultiLimiter<3>;
using PrecursorOrder = qarn::mavo::ChunkReorderNode<CompoundList>;
using PelorinNode = qarn::mavo::SinkNode<PelorinMsmsOutput, true>;
template <class FF>
using MgfNode = qarn::mavo::SinkNode<MGFOutput<FF>, true>;
template <class FF>
using MsmsSqliteNode = qarn::mavo::SinkNode<MsmsSqliteOutput<FF>, true>;

/// Events after which the run goes on (policy Continue) although an enabled output was not
/// written: such a run is a failure.
bool isOutputFailure(std::string const& path) {
  for (char const* name : {"FeatureWriterError", "OutputMsmsError"}) {
    std::string const suffix = std::string(".") + name;
    if (path == name || (path.size() > suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)) {
      return true;
    }
  }
  return false;
}

/// The derivation's effects outside the tree, on the sub-workflows of this root and on the run's
/// result files.
class WorkflowHooks final : public DependentParameters::IWorkflowHooks {
public:
  WorkflowHooks(qarn::mavo::Workflow& root, TargetMsData target, std::string& directory, std::vector<std::string>& outputs,
                std::function<void(std::string const&)> found)
      : root_(root), target_(target), directory_(directory), outputs_(outputs), found_(std::move(found)) {}
  void acquisitionFound(std::string const& analysisFile) override { found_(analysisFile); }
  void noRecalibration() override { tlw_detail::noRecalibration(root_, target_); }
  void setFrameNumbers(std::uint64_t msFrames, std::uint64_t precursors) override {
    tlw_detail::setFrameNumbers(root_, target_, msFrames, precursors);
  }
  /// The ".features" and MGF names of the acquisition, whether or not they are enabled: a
  /// stopped earlier run may have left either.
  void acquisitionDescribed(MsInputInfo const& info) override {
    directory_ = makeDataDirectoryName(info);
    if (directory_.empty()) directory_ = ".";
    outputs_ = {makeOutputFilename(info, "features")};
    std::string const mgf = MGFOutput<FeatureFinder4d>::mgfFileNameFor(info);
    if (!mgf.empty()) outputs_.push_back(mgf);
  }

private:
  qarn::mavo::Workflow& root_;
  TargetMsData target_;
  std::string& directory_;
  std::vector<std::string>& outputs_;
  std::function<void(std::string const&)> found_;
};

/// The node types of the MS sub-workflow of either finder.
template <class FF>
struct MsNodesOf;
template <>
struct MsNodesOf<FeatureFinder3d> {
  using FeatureWriterNode = zvx3d_ms_nodes::FeatureWriterNode;
};
template <>
struct MsNodesOf<FeatureFinder4d> {
  using FeatureWriterNode = pelta::ms_nodes::FeatureWriterNode;
};

/// The MS sub-workflow of the feature-finder child, reached through the child as buildGraph does.
qarn::mavo::Workflow& msWorkflowOf(qarn::mavo::Workflow& root, TargetMsData target) {
  auto& finder = dynamic_cast<IFeatureFinderWorkflow&>(root.getChildByName(TopLevelParameters::childName(target)));
  return dynamic_cast<qarn::mavo::Workflow&>(finder.getMsWorkflow());
}

/// The feature writer of the MS sub-workflow ("<finder>.Ms.IsotopeClustersOutput").
template <class FF>
typename MsNodesOf<FF>::FeatureWriterNode& featureWriterOf(qarn::mavo::Workflow& root, TargetMsData target) {
  return dynamic_cast<typename MsNodesOf<FF>::FeatureWriterNode&>(msWorkflowOf(root, target).getChildByName("IsotopeClustersOutput"));
}

/// The density-view output of the 3D MS sub-workflow ("ZvxWorkflow.Ms.DensityViewOutput").
zvx3d_ms_nodes::DensityViewOutputNode& densityViewOf(qarn::mavo::Workflow& root) {
  return dynamic_cast<zvx3d_ms_nodes::DensityViewOutputNode&>(msWorkflowOf(root, Ms3d).getChildByName("DensityViewOutput"));
}

/// Commits or discards the density view of a 3D run; nothing for the 4D finder.
template <class FF>
void completeDensityView(qarn::mavo::Workflow& root, bool runCompleted) {
  if constexpr (std::is_same_v<FF, FeatureFinder3d>) completeOutputSink(densityViewOf(root), runCompleted);
}

}  // namespace

TopLevelZvxWorkflow::TopLevelZvxWorkflow(bool resultServiceMode, TargetMsData target)
    : TopLevelWorkflow(tlw_detail::makeWorkflowName(target)),
      resultServiceMode_(resultServiceMode),
      targetMsData_(target),
      localLogger_(qarn::logging::Logger::getLogger("TopLevelZvxWorkflow")),
      progressState_(std::make_unique<TopLevelProgress>(target, resultServiceMode)) {
  buildGraph();
  // Every run starts with fresh progress and no recorded output failure.
  registerPreparationCallback([this] {
    progressState_->startRun();
    progressState_->startHeartbeat([this] { return isExecuting(); });
    std::lock_guard<std::mutex> lock(failuresMutex_);
    failedOutputs_.clear();
  });
  registerPreparationCallback([this] {
    if (targetMsData_ == Ms3d) {
      prepareRun<FeatureFinder3d>();
    } else {
      prepareRun<FeatureFinder4d>();
    }
  });
  registerRunEndCallback([this] { progressState_->endRun(); });
  auto logger = qarn::logging::Logger::getLogger("qarn.zvx.TopLevelZvxWorkflow");
  LoggerStream(logger, Level::INFO) << "This is Zorvex " << version;
}

TopLevelZvxWorkflow::~TopLevelZvxWorkflow() {
  // The nodes report progress to this object's members, which go before the graph does: a run
  // that was started but never joined is cancelled and waited for first.
  if (joinable()) {
    requestCancellation();
    try {
      joinAndMaybeRethrow();
    } catch (...) {
      // the outcome of an unjoined run is discarded
    }
    try {
      concludeRun(false);
    } catch (...) {
      // discarding never throws; nothing is left to report to
    }
  } else if (concludePending_) {
    // A run that joined but was never concluded did not complete as far as anyone knows.
    try {
      concludeRun(false);
    } catch (...) {
    }
  }
}

void TopLevelZvxWorkflow::buildGraph() {
  // Input source with the policies of the acquisition description.
  auto& source = qarn::mavo::addNewChild<InputSourceNode>(*this, "InputInfoSource");
  for (char const* event : {"FileDoesntExist", "FileCannotOpen", "UnknownDataFormat", "FileCannotWriteCache", "DataCorrupt",
                            "UnsuitableData:Polarity", "UnsuitableData:Instrument"}) {
    source.setEventPolicy(event, EventPolicy::AbortWorkflow);
  }
  source.setEventPolicy("ReferenceTransformatorMissing", EventPolicy::Continue);

  auto& numbering = qarn::mavo::addNewChild<Numbering>(*this);
  qarn::mavo::ports_details::makeEdge<0, 0>(&source, &numbering);

  FeatureFinderChild const subWorkflow = tlw_detail::makeZvxWorkflow(*this, targetMsData_, localLogger_);
  qarn::mavo::ports_details::makeEdge<0, 0>(&numbering, &subWorkflow.input);

  if (targetMsData_ == Ms3d) {
    addMsmsSinks<FeatureFinder3d>(subWorkflow, numbering);
  } else {
    addMsmsSinks<FeatureFinder4d>(subWorkflow, numbering);
  }
  if (resultServiceMode_) tlw_detail::addResultServiceSinks(*this, targetMsData_, subWorkflow, numbering);
}

template <class FF>
void TopLevelZvxWorkflow::addMsmsSinks(FeatureFinderChild const& subWorkflow, qarn::mavo::Node& numbering) {
  auto& numberingNode = dynamic_cast<Numbering&>(numbering);
  // Every compound paired with the description of its acquisition, description first.
  auto& repeater = qarn::mavo::addNewChild<Repeater>(*this, static_cast<qarn::mavo::ItemNumberer&>(numberingNode), "RepeatMsInput");
  qarn::mavo::ports_details::makeEdge(numberingNode.template outputPort<0>().sender, repeater.repeat_input_port());
  ++numberingNode.template outputPort<0>().edgeCount;  // the port form records no edge
  // The compounds of concurrently finished precursors, back in the order the MS/MS source handed
  // the precursors out, so that every MS/MS output is written in that order.
  auto& precursorOrder =
      qarn::mavo::addNewChild<PrecursorOrder>(*this, dynamic_cast<qarn::mavo::ItemNumberer const&>(subWorkflow.msmsLimiter));
  qarn::mavo::ports_details::makeEdge<0, 0>(&subWorkflow.output, &precursorOrder);
  qarn::mavo::ports_details::makeEdge<0, 0>(&precursorOrder, &repeater);
  // Compounds held for ones dropped upstream go on once the graph is idle, before the MS/MS
  // source ends its streams: the slots they free let the source read the remaining precursors.
  registerRunEndCallback([&precursorOrder] { precursorOrder.passHeldChunks(); });

  auto& featureWriter = dynamic_cast<qarn::mavo::IContinueNotifier&>(subWorkflow.msWorkflow.getChildByName("IsotopeClustersOutput"));

  auto& limiter = dynamic_cast<Limiter&>(addChild(std::make_unique<Limiter>(*this)));
  auto& mgf = qarn::mavo::addNewChild<MgfNode<FF>>(*this, "MGFOutput");
  qarn::mavo::ports_details::makeEdge<0, 0>(&repeater, &mgf);
  auto& msmsSqlite = qarn::mavo::addNewChild<MsmsSqliteNode<FF>>(*this, "MsmsSqliteOutput");

  // The MS/MS rows go into the ".features" file only after the feature writer has written it;
  // until then the sink keeps them ready (see prepareRun).
  qarn::mavo::ports_details::makeEdge<0, 0>(&repeater, &msmsSqlite);
  auto& featuresWritten = dynamic_cast<qarn::mavo::ContinueCallbackNode&>(addChild(std::make_unique<qarn::mavo::ContinueCallbackNode>(
      *this, [written = featuresWritten_] { written->store(true, std::memory_order_release); })));
  tbb::flow::make_edge(featureWriter.continue_msg_port(), featuresWritten.continue_input());

  limiter.template connectSink<0>(mgf);
  limiter.template connectSink<1>(msmsSqlite);

  auto& pelorin = qarn::mavo::addNewChild<PelorinNode>(*this, "MsmsPelorinOutput");
  pelorin.setEventPolicy("OutputMsmsError", EventPolicy::AbortWorkflow);
  qarn::mavo::ports_details::makeEdge<0, 0>(&precursorOrder, &pelorin);
  limiter.template connectSink<2>(pelorin);
  limiter.connectToLimiter(subWorkflow.msmsLimiter);

}

void TopLevelZvxWorkflow::addOwnParameterDefinition(ParameterSet& definition) const {
  TopLevelParameters::declare(definition, targetMsData_, resultServiceMode_);
}

void TopLevelZvxWorkflow::setOwnParameters(ParameterSet const& parameters) {
  double const interval = parameters.getParameterValue<double>(TopLevelParameters::progressIntervalKey);
  progressState_->setLineInterval(
      std::chrono::duration_cast<TopLevelProgress::Clock::duration>(std::chrono::duration<double>(interval)));
  if (!resultServiceMode_) return;
  auto const taskId = parameters.getParameterValue<std::string>("taskId");
  taskId_ = qarn::sys::utf8_to_utf16(taskId.data(), taskId.data() + taskId.size());
}

void TopLevelZvxWorkflow::determineDependentParameters(ParameterSet& parameters) {
  acquisitionDirectory_.clear();
  outputNames_.clear();
  WorkflowHooks hooks(*this, targetMsData_, acquisitionDirectory_, outputNames_,
                      [this](std::string const& analysisFile) { holdAcquisition(analysisFile); });
  DependentParameters::derive(parameters, targetMsData_, hooks);
  // A folder where nothing can be created fails the run now, not after all of its work.
  std::set<std::string> folders;
  for (std::string const& output : outputNames_) {
    std::string const folder = boost::filesystem::path(output).parent_path().string();
    folders.insert(folder.empty() ? std::string(".") : folder);
  }
  for (std::string const& folder : folders) checkResultsCanBeWritten(folder);
}

void TopLevelZvxWorkflow::checkResultsCanBeWritten(std::string const& folder) {
  std::string name = (boost::filesystem::path(folder) / ".zvx-write-check-XXXXXX").string();
  int const fd = ::mkstemp(name.data());
  if (fd < 0) {
    std::string reason = std::strerror(errno);
    if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(reason[0])));
    QARN_THROW(boost::enable_error_info(std::runtime_error("cannot write results into " + folder + ": " + reason))
               << boost::errinfo_file_name(folder));
  }
  ::close(fd);
  ::unlink(name.c_str());
}

template <class FF>
void TopLevelZvxWorkflow::prepareRun() {
  // A run that was started before and never concluded leaves nothing behind now.
  if (concludePending_) concludeRun(false);
  if (!outputNames_.empty()) {
    lockDirectory(acquisitionDirectory_);
    if (!cacheScope_) cacheScope_ = std::make_unique<qarn::io::qdx2sql::TemporaryCacheScope>();
    try {
      // A killed run may have left its calibration state behind. Its markers are read while the
      // journal of a commit that run began still stands: the journal decides for the states and
      // the result files alike (a failure here leaves both for the next run).
      qarn::io::calibration::discardPendingCalibrationStates(acquisitionDirectory_);
      recoverOutputFiles(outputNames_);
    } catch (...) {
      runLock_.release();
      throw;
    }
  }
  concludePending_ = true;
  // The MS/MS rows go into the new ".features" file under its temporary name.
  auto& msmsSqlite = dynamic_cast<MsmsSqliteNode<FF>&>(getChildByName("MsmsSqliteOutput"));
  auto& featureWriter = featureWriterOf<FF>(*this, targetMsData_);
  featuresWritten_->store(false, std::memory_order_relaxed);
  msmsSqlite.getBody()->body->setFeaturesWrittenFlag(featuresWritten_);
  msmsSqlite.getBody()->body->setFeaturesFileLocator([&featureWriter](std::string const& outputName) {
    return featureWriter.hasBody() ? featureWriter.getBody()->body->stagedFileFor(outputName) : std::string();
  });
}

void TopLevelZvxWorkflow::lockDirectory(std::string const& directory) {
  if (runLock_.held() && runLock_.directory() == directory) return;
  int const error = runLock_.tryLock(directory);
  if (error == EWOULDBLOCK) {
    QARN_THROW(std::runtime_error("Another run is using the acquisition directory '" + directory +
                                  "': one run per acquisition at a time; start this one when the other has ended"));
  }
  // A directory that cannot be opened cannot be read either: the input source reports it.
  if (error != 0) LoggerStream(localLogger_, Level::DEBUG) << "No lock on '" << directory << "': " << std::strerror(error);
}

void TopLevelZvxWorkflow::holdAcquisition(std::string const& analysisFile) {
  std::string directory = boost::filesystem::path(analysisFile).parent_path().string();
  if (directory.empty()) directory = ".";
  lockDirectory(directory);
  if (!cacheScope_) cacheScope_ = std::make_unique<qarn::io::qdx2sql::TemporaryCacheScope>();
  // Without the lock a build in progress cannot be told from one that was stopped.
  if (targetMsData_ == Ms3d && runLock_.held()) qarn::io::qdx2sql::removeLeftoverCacheBuilds(analysisFile);
}

double TopLevelZvxWorkflow::getProgress() { return progressState_->get(); }

void TopLevelZvxWorkflow::processProgressReport(std::string const& sender, qarn::mavo::Taggable const&, double fraction) {
  progressState_->report(sender, fraction);
}

void TopLevelZvxWorkflow::handleProcessingEvent(qarn::mavo::CoreEvent event, std::string const& sender) {
  std::string const path = sender + "." + event.getPathName();
  if (!event.getAbortFlag() && isOutputFailure(path)) {
    std::lock_guard<std::mutex> lock(failuresMutex_);
    failedOutputs_.push_back(path + " (" + event.getInfo() + ")");
  }
  TopLevelWorkflow::handleProcessingEvent(std::move(event), sender);
}

void TopLevelZvxWorkflow::concludeRun(bool completed) {
  qarn::OnDestruction const endOfRun([this] {
    concludePending_ = false;
    cacheScope_.reset();
    runLock_.release();
  });
  try {
    if (targetMsData_ == Ms3d) {
      concludeSinks<FeatureFinder3d>(completed);
    } else {
      concludeSinks<FeatureFinder4d>(completed);
    }
  } catch (...) {
    concludeCalibrationStates(false);
    throw;
  }
  concludeCalibrationStates(completed);
}

void TopLevelZvxWorkflow::concludeCalibrationStates(bool completed) {
  if (acquisitionDirectory_.empty() || !concludePending_) return;
  if (completed) {
    qarn::io::calibration::keepPendingCalibrationStates(acquisitionDirectory_);
    return;
  }
  // Discarding is part of a failure that is reported already: its own failure is logged, and
  // the marker stays for the next run's recovery. A state whose results were committed stays
  // (discardPendingCalibrationStates decides by the commit's journal).
  try {
    qarn::io::calibration::discardPendingCalibrationStates(acquisitionDirectory_);
  } catch (std::exception const& e) {
    LoggerStream(localLogger_, Level::ERROR) << e.what() << "; the next run on the acquisition removes it";
  }
  // A connection that met an error (a full disk) may have left the database's companions.
  qarn::io::calibration::closeCalibrationDatabase(acquisitionDirectory_);
}

template <class FF>
void TopLevelZvxWorkflow::concludeSinks(bool completed) {
  auto& mgf = dynamic_cast<MgfNode<FF>&>(getChildByName("MGFOutput"));
  auto& msmsSqlite = dynamic_cast<MsmsSqliteNode<FF>&>(getChildByName("MsmsSqliteOutput"));
  auto& pelorin = dynamic_cast<PelorinNode&>(getChildByName("MsmsPelorinOutput"));
  auto& featureWriter = featureWriterOf<FF>(*this, targetMsData_);
  // The 3D finder's debug output of the LC-MS map is completed with the result files.
  outputsCommitted_.store(false);
  if (!completed) {
    completeOutputSink(pelorin, false);
    // The MS/MS rows go before the ".features" file they were written into is removed.
    completeOutputSink(msmsSqlite, false);
    completeOutputSink(mgf, false);
    completeOutputSink(featureWriter, false);
    completeDensityView<FF>(*this, false);
    return;
  }
  // The last MS/MS chunk of the result service first, the output most likely to fail (what it
  // sent cannot be taken back); then the MS/MS rows, into the new ".features" file under its
  // temporary name; then every result file takes its name in one recoverable commit. On any
  // failure the files not yet in place are removed and the older files stay.
  try {
    completeOutputSink(pelorin, true);
    completeOutputSink(msmsSqlite, true);
    std::vector<TemporaryOutputFile*> files = pendingOutputFiles(featureWriter);
    for (TemporaryOutputFile* file : pendingOutputFiles(mgf)) files.push_back(file);
    commitOutputFiles(files, [this] { return isCancellationRequested(); },
                      [this](OutputCommitStep step, std::string const& output) {
                        // The calibration states follow the journal of the commit: noted in
                        // their markers before any result file moves, discarded before the
                        // journal of a commit that was undone goes (a failure to discard leaves
                        // the journal, so the next run does it).
                        if (step == OutputCommitStep::JournalWritten && !acquisitionDirectory_.empty()) {
                          qarn::io::calibration::notePendingCalibrationStatesCommitting(acquisitionDirectory_, output);
                        }
                        if (step == OutputCommitStep::Undone && !acquisitionDirectory_.empty()) {
                          qarn::io::calibration::discardPendingCalibrationStates(acquisitionDirectory_);
                        }
                        if (step == OutputCommitStep::Committed) outputsCommitted_.store(true);
                        if (commitObserver_) commitObserver_(step, output);
                      });
  } catch (...) {
    completeOutputSink(msmsSqlite, false);
    completeOutputSink(mgf, false);
    completeOutputSink(featureWriter, false);
    completeDensityView<FF>(*this, false);
    throw;
  }
  // The bodies forget the files that are now in place.
  completeOutputSink(featureWriter, true);
  completeOutputSink(mgf, true);
  // The density view takes its name last; a failure to move it fails the run (the result files
  // are in place by then).
  completeDensityView<FF>(*this, true);
}

std::vector<std::string> TopLevelZvxWorkflow::getFailedOutputs() const {
  std::lock_guard<std::mutex> lock(failuresMutex_);
  return failedOutputs_;
}

}  // namespace qarn::zvx
