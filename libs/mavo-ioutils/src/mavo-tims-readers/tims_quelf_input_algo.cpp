#include <io/mavo/algorithms/tims_quelf_input_algo.hpp>

#include "quelf_peak_list_jobs.hpp"

#include <tims-data-reader/file_path_info.hpp>

#include <sequential-frame-reader/sequential_frame_reader_tdf.hpp>

#include <qarn/io/calibration/corrupt_data_error.hpp>

#include <mavo/nodes/on_destruction.hpp>
#include <mavo/nodes/processing_event.hpp>
#include <parameters/bounds.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/file_sinks.hpp>
#include <qarn/logging/logger_stream.hpp>
#include <qarn/sys/free_memory.hpp>

#include <boost/exception/diagnostic_information.hpp>
#include <boost/filesystem/path.hpp>

#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <exception>
#include <functional>
#include <sstream>
#include <utility>

namespace qarn::io::mavo {

namespace {

using qarn::algorithm::ClosedInterval;
using qarn::io::calibration::CorruptDataError;
using qarn::io::tims::RtWindowRow;
using qarn::io::tims::SequentialFrameReaderTDF;
using qarn::io::tims::SequentialReaderMsLevel;
using qarn::logging::Level;
using qarn::logging::LoggerStream;
using qarn::mavo::ProcessingEvent;

namespace ev {
constexpr char const* fileCannotOpen = "FileCannotOpen";
constexpr char const* dataCorrupt = "DataCorrupt";
constexpr char const* noPrecursors = "NoPrecursors";
constexpr char const* readerException = "ReaderException";
constexpr char const* invalidParameters = "InvalidParameters";
}  // namespace ev

constexpr char const* kResolution = "sumPeakFinderResolution";
constexpr char const* kUseArea = "useAreaAsIntensity";
constexpr char const* kRtMin = "rtMinInSeconds";
constexpr char const* kRtMax = "rtMaxInSeconds";

std::string sixDecimals(double value) {
  char buffer[400];  // "%f" of the largest double needs 316 characters
  std::snprintf(buffer, sizeof buffer, "%f", value);
  return buffer;
}

RtWindowRow windowRow(double lower, double upper) {
  RtWindowRow row;
  row.get<qarn::algorithm::tags::RT>() = ClosedInterval<double>(lower, upper);
  return row;
}

/// The scan number of a 1/K0 value, clamped to [0, numScans] before it is truncated: values
/// outside the mobility ramp (and NaN) would otherwise turn into huge unsigned scan numbers.
std::uint32_t scanNumberInside(double scanNumber, std::uint32_t numScans) {
  if (!(scanNumber > 0.0)) return 0;
  if (scanNumber >= static_cast<double>(numScans)) return numScans;
  return static_cast<std::uint32_t>(scanNumber);
}

/// Calls planned ahead of the one being served: twice the task pool's threads, so that every
/// thread finds a precursor to sum while the first ones are handed out.
std::size_t lookaheadSize() { return 2 * static_cast<std::size_t>(std::max(1, tbb::this_task_arena::max_concurrency())); }

}  // namespace

/// One call of the sequence, planned ahead: what it logs and reports before its item, the item
/// (a job on the pool) or the failure in its place, what it logs and reports after the item, and
/// the counters after it.
struct TimsQuelfInputAlgo::PlannedCall {
  using Action = std::function<void()>;
  std::vector<Action> before;
  std::exception_ptr failureBefore;
  std::shared_ptr<QuelfPeakListJobs::Job> job;  ///< none: the call reads nothing
  std::optional<ClosedInterval<double>> mobilityRange;
  std::vector<Action> after;
  std::exception_ptr failureAfter;
  /// The sequence ends with this call unless a cancellation ends it before.
  bool last = false;
  std::size_t precursorsRead = 0;
  std::size_t readerCounter = 0;
  /// The progress at the call's start, reported when it finds the run cancelled there.
  std::size_t readerCounterAtStart = 0;
  double progressAtStart = 0.0;
};

/// The planning state of one input: the jobs, the planned calls and the reader's position.
struct TimsQuelfInputAlgo::Lookahead {
  Lookahead(std::string const& folder, double resolution, bool useArea, qarn::algorithm::PeakWidthEstimator widths)
      : jobs(folder, resolution, useArea, widths) {}
  QuelfPeakListJobs jobs;
  /// Declared after the jobs: the calls (and their jobs) go first.
  std::deque<PlannedCall> planned;
  bool ended = false;
  std::size_t stripeIndex = 0;
  std::size_t precursorsRead = 0;
  std::size_t readerCounter = 0;
};

TimsQuelfInputAlgo::TimsQuelfInputAlgo() : logger_(qarn::logging::Logger::getLogger("qarn.io.mavo.TimsQuelfInputAlgo")) {}

TimsQuelfInputAlgo::~TimsQuelfInputAlgo() = default;

void TimsQuelfInputAlgo::getParameterDefinition(qarn::mavo::IParameterSet& parameters) {
  namespace bounds = qarn::mavo::bounds;
  parameters.addParameter(kResolution, "Resolution for NewSPF", 15000.0, false,
                          bounds::real(bounds::kLowestResolution, bounds::kHighestResolution));
  parameters.addParameter(kUseArea, "if set area is used as intensities for peaks in fragmentation spectra", false, false);
  parameters.addParameter(kRtMin, "Lower RT value for read range", 0.0, false, bounds::nonNegative());
  parameters.addParameter(kRtMax, "Upper RT value for read range", 1e11, false, bounds::nonNegative());
}

void TimsQuelfInputAlgo::getEventList(std::set<std::string>& events) {
  for (char const* name : {ev::fileCannotOpen, ev::dataCorrupt, ev::noPrecursors, ev::readerException, ev::invalidParameters}) {
    events.insert(name);
  }
}

void TimsQuelfInputAlgo::setParameters(qarn::mavo::IParameterSet const& parameters) {
  double const resolution = parameters.getParameterValue<double>(kResolution);
  bool const useArea = parameters.getParameterValue<bool>(kUseArea);
  double const maximum = parameters.getParameterValue<double>(kRtMax);
  double const minimum = parameters.getParameterValue<double>(kRtMin);
  // Also rejects NaN bounds, which would select nothing without saying why.
  if (!(minimum < maximum)) {
    QARN_THROW(ProcessingEvent(ev::invalidParameters, "rtMinInSeconds must be smaller than rtMaxInSeconds. rtMinInSeconds = " +
                                                          sixDecimals(minimum) + ", rtMaxInSeconds = " + sixDecimals(maximum)));
  }
  sumPeakFinderResolution_ = resolution;
  useAreaAsIntensity_ = useArea;
  rtMinInSeconds_ = minimum;
  rtMaxInSeconds_ = maximum;
}

void TimsQuelfInputAlgo::reset() {
  discardPlanned();
  lookahead_.reset();
  done_ = false;
  delivered_ = false;
  reader_.reset();
  precursorsRead_ = 0;
  precursorCount_ = 0;
  readerCounter_ = 0;
}

bool TimsQuelfInputAlgo::cancellationRequested() const { return callback != nullptr && callback->cancellationRequested(); }

double TimsQuelfInputAlgo::progress() const {
  std::size_t const counter = lookahead_ ? lookahead_->readerCounter : readerCounter_;
  return precursorCount_ == 0 ? 1.0 : static_cast<double>(counter) / static_cast<double>(precursorCount_);
}

void TimsQuelfInputAlgo::reportProgress(std::size_t readerCounter, double progress) {
  if (logger_.isEnabled(Level::TRACE)) {
    LoggerStream(logger_, Level::TRACE) << "readerCounter=" << readerCounter << ", progress=" << progress;
  }
  if (callback != nullptr) callback->reportProgress(progress);
}

void TimsQuelfInputAlgo::process(MsInputInfo const& info, QuelfReaderConfig const& config, QuelfData& out) {
  delivered_ = false;
  try {
    try {
      read(info, config, out);
    } catch (ProcessingEvent const&) {
      throw;
    } catch (CorruptDataError const&) {
      throw;
    } catch (std::exception const& e) {
      LoggerStream(logger_, Level::ERROR) << "Exception while executing zvx::TimsMsmsInputAlgo for " << info.fileName << ": "
                                          << e.what()
                                          << " (" << qarn::io::tims::failurePlace(e, info.fileName) << ")";
      // The exception's origin and stack trace go to the log file, not to the console.
      qarn::logging::logDetail(logger_, Level::ERROR,
                               "boost::diagnostic_information() = " + boost::diagnostic_information(e));
      done_ = true;
      QARN_THROW(ProcessingEvent(ev::readerException, qarn::io::tims::failurePlace(e, info.fileName)));
    }
  } catch (CorruptDataError const& e) {
    LoggerStream(logger_, Level::ERROR) << "CorruptDataError in zvx::TimsMsmsInputAlgo for " << info.fileName << ": "
                                        << e.what()
                                        << " (" << qarn::io::tims::failurePlace(e, info.fileName) << ")";
    done_ = true;
    QARN_THROW(ProcessingEvent(ev::dataCorrupt, qarn::io::tims::failurePlace(e, info.fileName)));
  }
}

bool TimsQuelfInputAlgo::openReader(MsInputInfo const& info, QuelfReaderConfig const& config, std::string const& folder) {
  if (info.calibrationStateSelector) {
    LoggerStream(logger_, Level::DEBUG) << "Opening " << folder
                                        << " in TDF reader to read QUELF/AutoMsms frames using calibration state by uuid.";
  } else {
    LoggerStream(logger_, Level::DEBUG) << "Opening " << folder
                                        << " in TDF reader to read QUELF/AutoMsms frames using instrument calibration.";
  }
  try {
    reader_ = std::make_unique<SequentialFrameReaderTDF>(folder, info.calibrationStateSelector, SequentialReaderMsLevel::MSMS,
                                                         windowRow(rtMinInSeconds_, rtMaxInSeconds_));
  } catch (CorruptDataError const&) {
    throw;
  } catch (std::exception const& e) {
    LoggerStream(logger_, Level::ERROR) << "Could not open analysis '" << folder << "' in TdfReader: " << e.what();
    // Nothing can be read: the sequence ends with this call.
    done_ = true;
    std::string const place = qarn::io::tims::failurePlace(e, folder);
    if (callback == nullptr) QARN_THROW(ProcessingEvent(ev::fileCannotOpen, place));
    callback->reportEvent(ProcessingEvent(ev::fileCannotOpen, place));
    return false;
  }
  precursorCount_ = reader_->precursorCount();
  LoggerStream(logger_, Level::DEBUG) << "TDF '" << info.analysisName << "' contains " << precursorCount_
                                      << " precursors in rt = [" << rtMinInSeconds_ << "," << rtMaxInSeconds_ << "] s range.";
  if (config.selectionMode == 0 && precursorCount_ == 0) {
    LoggerStream(logger_, Level::ERROR) << "TDF '" << info.analysisName << "' does not contain any precursors in rt = ["
                                        << rtMinInSeconds_ << "," << rtMaxInSeconds_ << "] s range.";
    reader_.reset();
    done_ = true;
    QARN_THROW(ProcessingEvent(ev::noPrecursors, ""));
  }
  return true;
}

void TimsQuelfInputAlgo::read(MsInputInfo const& info, QuelfReaderConfig const& config, QuelfData& out) {
  bool const onlyRequested = config.selectionMode == 0;
  if (onlyRequested && config.precursorIds.empty()) {
    LoggerStream(logger_, Level::INFO) << "No specific precursors requested for '" << info.fileName
                                       << "', not reading any QUELF/AutoMsms data.";
    done_ = true;
    return;
  }
  if (!lookahead_) {
    std::string const folder = boost::filesystem::path(info.fileName).parent_path().string();
    // The MS/MS phase starts: what the MS1 phase freed (its frame and cluster tables, the
    // deisotoping's structures) goes back to the system before the readers of the MS/MS jobs
    // fill their buffers. A pool thread does that while this one opens the reader; isolated, so
    // that this thread, waiting for it, takes no other work of the pool than that.
    bool opened = true;
    tbb::this_task_arena::isolate([&] {
      tbb::task_group giveBack;
      giveBack.run([] { qarn::sys::returnFreeMemoryToSystem(); });
      qarn::OnDestruction waitForGiveBack([&giveBack] { giveBack.wait(); });
      opened = reader_ || openReader(info, config, folder);
    });
    if (!opened) return;
    folder_ = folder;
    lookahead_ = std::make_unique<Lookahead>(folder, sumPeakFinderResolution_, useAreaAsIntensity_, info.peakWidthEstimator);
  }
  planAhead(info, config, lookaheadSize());
  deliver(config, out);
}

void TimsQuelfInputAlgo::planAhead(MsInputInfo const& info, QuelfReaderConfig const& config, std::size_t lookahead) {
  Lookahead& ahead = *lookahead_;
  while (!ahead.ended && ahead.planned.size() < lookahead) {
    ahead.planned.emplace_back();
    planCall(info, config, ahead.planned.back());
  }
}

void TimsQuelfInputAlgo::planCall(MsInputInfo const&, QuelfReaderConfig const& config, PlannedCall& call) {
  Lookahead& ahead = *lookahead_;
  bool const onlyRequested = config.selectionMode == 0;
  bool const trace = logger_.isEnabled(Level::TRACE);
  auto traceLine = [&](std::vector<PlannedCall::Action>& actions, std::string text) {
    if (trace) actions.push_back([this, text = std::move(text)] { LoggerStream(logger_, Level::TRACE) << text; });
  };
  auto progressReport = [&](std::vector<PlannedCall::Action>& actions) {
    actions.push_back([this, counter = ahead.readerCounter, value = progress()] { reportProgress(counter, value); });
  };
  call.readerCounterAtStart = ahead.readerCounter;
  call.progressAtStart = progress();
  bool itemStarted = false;
  try {
    if (onlyRequested) {
      while (true) {
        if (reader_->eof()) {
          progressReport(call.before);
          break;
        }
        std::size_t const number = reader_->getMsmsInfo().number;
        if (config.precursorIds.count(number) != 0) {
          traceLine(call.before, "Going to read Precursor/Trigger #" + std::to_string(number));
          progressReport(call.before);
          break;
        }
        traceLine(call.before, "Skipping Precursor #" + std::to_string(number) + ": not requested.");
        reader_->next();
        ++ahead.readerCounter;
      }
    }

    if (!reader_->eof()) {
      qarn::algorithm::PrecursorInfo precursor = reader_->getMsmsInfo();
      std::size_t const number = precursor.number;
      std::size_t stripeCount = 0;
      QuelfPeakListJobs::Request request;
      auto const stripes = config.mobilityStripes.find(number);
      if (stripes != config.mobilityStripes.end() && ahead.stripeIndex < stripes->second.size()) {
        ClosedInterval<double> const interval = stripes->second[ahead.stripeIndex];
        std::ostringstream text;
        text << "getStripe for trigger/precursor #" << number << ", mob range [" << interval.lower << "," << interval.upper
             << "] 1/k0";
        traceLine(call.before, text.str());
        auto const mobility = reader_->getMobilityTransformator();
        std::uint32_t const numScans = reader_->getNumScans(reader_->getFrameId());
        // Higher 1/K0 values lie at lower scan numbers.
        std::uint32_t const scanBegin = scanNumberInside(mobility->oneOverK0ToScanNumber(interval.upper), numScans);
        std::uint32_t const scanEnd = scanNumberInside(mobility->oneOverK0ToScanNumber(interval.lower), numScans);
        request.scanBegin = scanBegin;
        request.scanEnd = std::max(scanBegin, scanEnd);
        call.mobilityRange = interval;
        ++ahead.stripeIndex;
        stripeCount = stripes->second.size();
      } else {
        std::tie(request.scanBegin, request.scanEnd) = reader_->getPrecursorScanRange();
      }
      // Checked here, in the reader's order, so that a bad range fails this call as it is planned.
      reader_->requireQuelfScanRange(request.scanEnd);
      request.normalization = reader_->getNormalizationTypeForFrame();
      if (precursor.quelfInfo) request.frameIds = precursor.quelfInfo->msmsFrameIds;
      request.transformator = reader_->getTransformator(false);
      request.precursor = std::move(precursor);
      call.job = ahead.jobs.start(std::move(request));
      itemStarted = true;

      if (trace) {
        call.after.push_back([this, job = call.job.get(), number, stripe = ahead.stripeIndex, stripeCount] {
          LoggerStream(logger_, Level::TRACE) << "Peaklist for precursor #" << number << " (stripe " << stripe << " of "
                                              << stripeCount << "), peaklist has " << job->data().peaklist.size()
                                              << " values.";
        });
      }
      if (stripeCount == ahead.stripeIndex) {
        progressReport(call.after);
        reader_->next();
        ++ahead.precursorsRead;
        ++ahead.readerCounter;
        ahead.stripeIndex = 0;
      }
    }
    call.last = reader_->eof() || (onlyRequested && ahead.precursorsRead >= config.precursorIds.size());
    // This node reads the run's QUELF frames once: at the end of them it names those that damage
    // made it pass over.
    if (reader_->eof()) reader_->warnAboutDroppedFrames();
  } catch (...) {
    (itemStarted ? call.failureAfter : call.failureBefore) = std::current_exception();
    call.last = true;
  }
  call.precursorsRead = ahead.precursorsRead;
  call.readerCounter = ahead.readerCounter;
  if (call.last) {
    ahead.ended = true;
    // The sequence needs the reader no more; the jobs read with readers of their own.
    reader_.reset();
  }
}

void TimsQuelfInputAlgo::deliver(QuelfReaderConfig const& config, QuelfData& out) {
  PlannedCall call = std::move(lookahead_->planned.front());
  lookahead_->planned.pop_front();
  try {
    // The look at the reader with which a call for requested precursors starts.
    if (config.selectionMode == 0 && cancellationRequested()) {
      reportProgress(call.readerCounterAtStart, call.progressAtStart);
      finishSequence(true);
      return;
    }
    for (auto const& action : call.before) action();
    if (call.failureBefore) std::rethrow_exception(call.failureBefore);
    if (call.job) {
      if (!call.job->finish()) {
        // The run was cancelled before the precursor could be read.
        finishSequence(true);
        return;
      }
      out = std::move(call.job->data());
      if (call.mobilityRange) out.mobilityRange = call.mobilityRange;
      delivered_ = true;
    }
    for (auto const& action : call.after) action();
    precursorsRead_ = call.precursorsRead;
    readerCounter_ = call.readerCounter;
    if (call.failureAfter) std::rethrow_exception(call.failureAfter);
  } catch (...) {
    // Every failure ends the sequence; the precursors read ahead are dropped.
    done_ = true;
    discardPlanned();
    throw;
  }
  bool const cancelled = cancellationRequested();
  if (call.last || cancelled) finishSequence(cancelled);
}

void TimsQuelfInputAlgo::finishSequence(bool cancelled) {
  done_ = true;
  LoggerStream(logger_, Level::INFO) << "Finished reading '" << folder_ << "'. Msms peaklists for " << precursorsRead_
                                     << " precursors have been read.";
  reader_.reset();
  discardPlanned();
  if (cancelled) LoggerStream(logger_, Level::WARN) << "Stopped reading because workflow was canceled.";
}

void TimsQuelfInputAlgo::discardPlanned() {
  if (!lookahead_) return;
  // Their items are no longer wanted: pool tasks that have not started them skip them.
  for (PlannedCall& call : lookahead_->planned) {
    if (call.job) call.job->abandon();
  }
  lookahead_->planned.clear();
}

}  // namespace qarn::io::mavo
