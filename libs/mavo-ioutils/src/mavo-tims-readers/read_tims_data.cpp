/*
 * Reads the MS1 frames of a TDF acquisition folder into a chunk, limited to a retention time range
 * and an m/z interval and denoised on request. setParameters checks and stores the settings;
 * process opens a sequential reader, hands it to FrameReadingPipeline and replaces the
 * implementation object on its way out, so the reader and its counters last for one call. Failures
 * become named events: a failure to open goes through report, which returns normally only with a
 * callback, and errors during reading are rethrown as ProcessingEvent. Progress and cancellation
 * use the same optional callback.
 */
#include <mavo-tims-readers/read_tims_data.hpp>

#include "frame_reading_pipeline.hpp"
#include "read_tims_data_impl.hpp"

#include <tims-data-reader/file_path_info.hpp>

#include <qarn/io/calibration/corrupt_data_error.hpp>

#include <mavo/nodes/processing_event.hpp>
#include <parameters/bounds.hpp>
#include <parameters/values_constraint.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/file_sinks.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <boost/exception/diagnostic_information.hpp>
#include <boost/filesystem/path.hpp>

#include <algorithm>
#include <exception>
#include <limits>
#include <optional>
#include <vector>

namespace qarn::io::mavo {

namespace {

using qarn::algorithm::TimsOnlineDenoisingParameters;
using qarn::io::calibration::CorruptDataError;
using qarn::io::tims::RtWindowRow;
using qarn::io::tims::SequentialFrameReaderTDF;
using qarn::logging::Level;
using qarn::logging::LoggerStream;
using qarn::mavo::ProcessingEvent;

namespace keys {
constexpr char const* enableDenoising = "enableDenoising";
constexpr char const* denoisingMode = "denoisingMode";
constexpr char const* rtMin = "rtMinInSeconds";
constexpr char const* rtMax = "rtMaxInSeconds";
constexpr char const* mzLower = "mzLower";
constexpr char const* mzUpper = "mzUpper";
}  // namespace keys

namespace ev {
// These names are passed to ProcessingEvent; getEventList keeps its own list of them, so a name
// added here has to be added there too.
constexpr char const* fileDoesntExist = "FileDoesntExist";
constexpr char const* fileCannotOpen = "FileCannotOpen";
constexpr char const* dataCorrupt = "DataCorrupt";
constexpr char const* frameDataMissing = "FrameDataMissing";
constexpr char const* unsuitableData = "UnsuitableData";
constexpr char const* massRangeVaries = "MassAcquisitionRangeVaries";
constexpr char const* readerException = "ReaderException";
constexpr char const* processFramesError = "ProcessFramesError";
constexpr char const* invalidParameters = "InvalidParameters";
}  // namespace ev

/// MsMsType of the MS1 frames.
constexpr std::int32_t kMs1 = 0;
/// Progress is reported about this many times while the frames of an acquisition are read.
constexpr std::size_t kProgressReports = 100;

constexpr double kLargest = std::numeric_limits<double>::max();

RtWindowRow windowRow(double lower, double upper) {
  RtWindowRow row;
  row.get<qarn::algorithm::tags::RT>() = qarn::algorithm::ClosedInterval<double>(lower, upper);
  return row;
}

std::shared_ptr<qarn::mavo::IConstraint const> nonNegative() { return qarn::mavo::bounds::nonNegative(); }

/// The custom denoising windows: every frame of the frame window stays in memory, and the m/z
/// and scan windows are searched for every peak.
constexpr int kWidestXTolerance = 1000;
constexpr int kWidestScanNrTolerance = 10000;
constexpr int kWidestFrameNrTolerance = 50;
constexpr int kLargestMinimalFrequency = 100000;

}  // namespace

// Until setParameters has run, the ranges span all finite doubles and so exclude no finite value.
// The parameter defaults are narrower: 0 to 1e11.
ReadTimsData::ReadTimsData()
    : logger_(qarn::logging::Logger::getLogger("qarn.io.mavo.ReadTimsData")),
      rtMinInSeconds_(std::numeric_limits<double>::lowest()),
      rtMaxInSeconds_(kLargest),
      mzInterval_(std::numeric_limits<double>::lowest(), kLargest) {}

ReadTimsData::~ReadTimsData() = default;

void ReadTimsData::getParameterDefinition(qarn::mavo::IParameterSet& parameters) {
  namespace custom = qarn::algorithm::timsDenoisingKeys;
  parameters.addParameter(keys::enableDenoising, "turn denoising on/off", true, false);
  parameters.addParameter(keys::denoisingMode, "choose the denoising mode", std::string("original"), false,
                          std::make_shared<qarn::mavo::ValuesConstraint<std::string> const>(std::vector<std::string>{
                              "original", "external", "niceClustering", "sensitive", "custom"}));
  using qarn::mavo::bounds::integer;
  // These four are registered whatever the mode, but setParameters reads them in custom mode only;
  // in the other modes a value given here has no effect.
  parameters.addParameter(custom::xTolerance, "Used for custom denoising mode: set denoising parameter 'xTolerance'", 3,
                          false, integer(0, kWidestXTolerance));
  parameters.addParameter(custom::scanNrTolerance,
                          "Used for custom denoising mode: set denoising parameter 'scanNrTolerance'", 20, false,
                          integer(0, kWidestScanNrTolerance));
  parameters.addParameter(custom::frameNrTolerance,
                          "Used for custom denoising mode: set denoising parameter 'frameNrTolerance'", 2, false,
                          integer(0, kWidestFrameNrTolerance));
  parameters.addParameter(custom::minimalFrequency,
                          "Used for custom denoising mode: set denoising parameter 'minimalFrequency'", 20, false,
                          integer(0, kLargestMinimalFrequency));
  parameters.addParameter(keys::rtMin, "Lower RT value for read range", 0.0, false, nonNegative());
  parameters.addParameter(keys::rtMax, "Upper RT value for read range", 1e11, false, nonNegative());
  parameters.addParameter(keys::mzLower, "Lower mz value for read range", 0.0, false, nonNegative());
  parameters.addParameter(keys::mzUpper, "Upper mz value for read range", 1e11, false, nonNegative());
}

void ReadTimsData::getEventList(std::set<std::string>& events) {
  for (char const* name : {ev::fileDoesntExist, ev::fileCannotOpen, ev::dataCorrupt, ev::frameDataMissing,
                           ev::unsuitableData, ev::massRangeVaries, ev::readerException, ev::processFramesError,
                           ev::invalidParameters}) {
    events.insert(name);
  }
}

void ReadTimsData::setParameters(qarn::mavo::IParameterSet const& parameters) {
  // Everything is read and checked first; the body changes only when all of it is sound.
  bool const enabled = parameters.getParameterValue<bool>(keys::enableDenoising);
  DenoisingMode const mode = fromString(parameters.getParameterValue<std::string>(keys::denoisingMode));
  TimsOnlineDenoisingParameters denoising;
  if (mode == DenoisingMode::custom) {
    namespace custom = qarn::algorithm::timsDenoisingKeys;
    int const x = parameters.getParameterValue<int>(custom::xTolerance);
    int const scan = parameters.getParameterValue<int>(custom::scanNrTolerance);
    int const frame = parameters.getParameterValue<int>(custom::frameNrTolerance);
    int const frequency = parameters.getParameterValue<int>(custom::minimalFrequency);
    denoising = qarn::algorithm::customTimsDenoisingParameters(x, scan, frame, frequency);
  } else {
    denoising = presetParameters(mode);
  }
  double const rtMin = parameters.getParameterValue<double>(keys::rtMin);
  double const rtMax = parameters.getParameterValue<double>(keys::rtMax);
  double const mzLower = parameters.getParameterValue<double>(keys::mzLower);
  double const mzUpper = parameters.getParameterValue<double>(keys::mzUpper);

  LoggerStream(logger_, Level::DEBUG) << "'" << toString(mode) << "' denoising mode: "
                                      << ", xTolerance = " << denoising.xTolerance
                                      << ", scanNrTolerance = " << denoising.scanNrTolerance
                                      << ", frameNrTolerance = " << denoising.frameNrTolerance
                                      << ", minimalFrequency = " << denoising.minimalFrequency;
  // Allocated before the first member is assigned: if this throws, the former settings and reader
  // stay as they were.
  auto impl = std::make_unique<ReadTimsDataImpl>();
  denoisingEnabled_ = enabled;
  denoisingMode_ = mode;
  denoisingParameters_ = denoising;
  // Drops a reader still held from before, since it would have been opened with the old retention
  // time window; process then opens a new one.
  impl_ = std::move(impl);
  rtMinInSeconds_ = rtMin;
  rtMaxInSeconds_ = rtMax;
  mzInterval_ = qarn::algorithm::ClosedInterval<double>(mzLower, mzUpper);
  LoggerStream(logger_, Level::DEBUG) << "Reading data  in range: mz in [" << mzLower << "," << mzUpper
                                      << "] Da, rt in [" << rtMin << "," << rtMax << "] s.";
}

void ReadTimsData::renewImplementation() { impl_ = std::make_unique<ReadTimsDataImpl>(); }

bool ReadTimsData::cancellationRequested() const { return callback != nullptr && callback->cancellationRequested(); }

// There are two ways out: with a callback the event is delivered and control returns to the
// caller, which must then stop by itself; without one the event is thrown.
void ReadTimsData::report(std::string const& name, std::string const& info) const {
  if (callback == nullptr) QARN_THROW(ProcessingEvent(name, info));
  callback->reportEvent(ProcessingEvent(name, info));
}

void ReadTimsData::reportProgress(std::string const& directory, std::size_t framesDone, std::size_t plannedFrames) const {
  // The share of the frames read (not of the rows filled: frames without peaks and frames the
  // denoiser still holds count too), about every hundredth of them.
  std::size_t const step = std::max<std::size_t>(1, plannedFrames / kProgressReports);
  // Only multiples of the step and the final count get through, so the method has to see the
  // counts one by one. With 1050 planned frames the step is 10, giving 105 reports at 10, 20 and
  // so on up to 1050; with 50 the step is 1 and each frame is reported.
  if (framesDone % step != 0 && framesDone != plannedFrames) return;
  double const fraction =
      plannedFrames == 0 ? 0.0 : static_cast<double>(std::min(framesDone, plannedFrames)) / static_cast<double>(plannedFrames);
  LoggerStream(logger_, Level::TRACE)
      << "Reported progress for '" << directory << "': " << fraction;
  if (callback != nullptr) callback->reportProgress(fraction);
}

// The body is reset before the callback runs, so an exception from the callback finds no old
// reader left behind. This also ends a call whose reader failed to open, which therefore reports
// full progress too.
void ReadTimsData::finish() {
  renewImplementation();
  if (callback != nullptr) callback->reportProgress(1.0);
}

// Returns true with impl_->reader set, or false with the reader gone and the failure already
// reported. Without a callback a failure does not return at all: report throws the event through
// to process.
bool ReadTimsData::openReader(std::string const& directory, MsInputInfo const& info, bool useSelector) {
  std::string const modeText = denoisingEnabled_ ? toString(denoisingMode_) : "disabled";
  LoggerStream(logger_, Level::INFO) << "Trying to open " << directory << " in TDF reader (with denoising " << modeText
                                     << ")";
  std::optional<qarn::io::calibration::CalibrationStateSelector> selector;
  if (useSelector) selector = info.calibrationStateSelector;
  char const* failure = nullptr;
  std::string place = directory;
  try {
    impl_->reader = std::make_unique<SequentialFrameReaderTDF>(directory, selector, kMs1,
                                                               windowRow(rtMinInSeconds_, rtMaxInSeconds_));
    std::uint32_t const frames = impl_->reader->frameCount();
    // One frame is too few for a real range but is accepted when both bounds are equal. With [0,
    // 1e11] and one MS1 frame the result is FrameDataMissing; with [60, 60] the same count, or
    // even none, goes on to reading.
    if (frames < 2 && rtMinInSeconds_ != rtMaxInSeconds_) {
      LoggerStream(logger_, Level::ERROR) << "TDF must contain at least two frames with MsMsType = 0 within rt = ["
                                          << rtMinInSeconds_ << "," << rtMaxInSeconds_ << "] s.";
      impl_->reader.reset();
      failure = ev::frameDataMissing;
    } else {
      impl_->framesToRead = frames;
      LoggerStream(logger_, Level::INFO) << directory << " tdf contains " << frames << " MS1 frames. Reader will read "
                                         << impl_->framesToRead << " of those.";
      if (denoisingEnabled_) LoggerStream(logger_, Level::DEBUG) << "Initializing denoising algorithm...";
    }
  } catch (std::exception const& e) {
    LoggerStream(logger_, Level::ERROR) << "Could not open analysis '" << directory << "' in TdfReader: " << e.what();
    impl_->reader.reset();
    failure = ev::fileCannotOpen;
    place = qarn::io::tims::failurePlace(e, directory);
  }
  if (failure == nullptr) return true;
  // Reported outside the try block, so the handler above cannot catch an event thrown by report
  // and turn it into FileCannotOpen.
  report(failure, place);
  return false;
}

// Ends in one of three ways: a normal return with the rows read, a normal return with an empty
// chunk after an open failure was delivered to the callback, or a thrown ProcessingEvent. After a
// failure during reading the chunk may hold the rows of the frames before it.
void ReadTimsData::process(MsInputInfo const& info, CalibrationMetaDataList const& metaDataList,
                           TimsInputDataChunk& chunk) {
  if (!impl_) renewImplementation();
  bool useSelector = false;
  // The calibration sources in order of precedence: a non-empty metadata list, then the selector
  // in info, then the instrument's own. A selector given beside a metadata list is not passed to
  // the reader.
  if (!metaDataList.empty()) {
    LoggerStream(logger_, Level::DEBUG) << "Metadata list not empty. Using trafos from there";
  } else if (info.calibrationStateSelector) {
    LoggerStream(logger_, Level::DEBUG) << "Empty metadata list, " << info.calibrationStateSelector->to_string();
    useSelector = true;
  } else {
    LoggerStream(logger_, Level::DEBUG)
        << "Empty metadata list, empty calibration state selector, using instrument calibration.";
  }
  std::string const directory = boost::filesystem::path(info.fileName).parent_path().string();
  chunk.clear();

  // Every exit, thrown or not, leaves the body with a fresh implementation object: no reader of
  // this acquisition and no frames of it in the denoiser survive into the next call.
  try {
    if (!impl_->reader && !openReader(directory, info, useSelector)) {
      finish();
      return;
    }
    LoggerStream(logger_, Level::INFO) << "Reading MS data of " << directory;
    chunk.reserve(impl_->reader->frameCount());
    LoggerStream(logger_, Level::TRACE) << "Reading frames from sequential reader...";
    readFrames(directory, metaDataList, chunk);
  } catch (ProcessingEvent const&) {
    // The event already carries its name and place, for example when report had no callback.
    // Handlers are tried in order, so this one stays ahead of the general one, which could
    // otherwise rename it ReaderException.
    renewImplementation();
    throw;
  } catch (CorruptDataError const& e) {
    // Corrupt data gets an event name of its own, so the caller can tell it from the other reading
    // errors, which become ReaderException.
    LoggerStream(logger_, Level::ERROR) << "CorruptDataError in qarn::io::mavo::ReadTimsData for " << info.fileName
                                        << ": " << e.what()
                                        << " (" << qarn::io::tims::failurePlace(e, info.fileName) << ")";
    renewImplementation();
    QARN_THROW(ProcessingEvent(ev::dataCorrupt, qarn::io::tims::failurePlace(e, info.fileName)));
  } catch (std::exception const& e) {
    // In a run that another failure (or a stop) has cancelled already, that failure is what the
    // user needs to see; this one goes to the log file only.
    LoggerStream(logger_, cancellationRequested() ? Level::INFO : Level::ERROR)
        << "Exception while executing qarn::io::mavo::ReadTimsData for "
                                        << info.fileName << ": " << e.what()
                                        << " (" << qarn::io::tims::failurePlace(e, info.fileName) << ")";
    // The exception's origin and stack trace go to the log file, not to the console.
    qarn::logging::logDetail(logger_, Level::ERROR,
                             "boost::diagnostic_information() = " + boost::diagnostic_information(e));
    renewImplementation();
    QARN_THROW(ProcessingEvent(ev::readerException, qarn::io::tims::failurePlace(e, info.fileName)));
  }
  // Reached only when reading ended without an exception; the handlers above renew the
  // implementation but leave the progress where it was.
  finish();
}

void ReadTimsData::readFrames(std::string const& directory, CalibrationMetaDataList const& metaDataList,
                              TimsInputDataChunk& chunk) {
  ReadTimsDataImpl& impl = *impl_;
  std::size_t const plannedRows = impl.reader->frameCount();
  FrameReadingPipeline::Settings settings;
  settings.directory = directory;
  // Only a pointer is stored, so the list has to outlive the run; it belongs to the caller of
  // process and does.
  settings.metaDataList = &metaDataList;
  settings.mzInterval = mzInterval_;
  settings.denoise = denoisingEnabled_;
  settings.denoising = denoisingParameters_;
  settings.callback = callback;
  // Captures the local plannedRows and the directory argument by reference, which is valid because
  // the pipeline is a temporary that is gone before this method returns.
  settings.reportProgress = [&](std::size_t framesDone) { reportProgress(directory, framesDone, plannedRows); };
  // An exception from run leaves this method at once, so the warning below is given only after a
  // run that returned. The frame counter is passed by reference into impl, so the implementation
  // must not be renewed while run is active.
  FrameReadingPipeline(std::move(settings), *impl.reader, logger_).run(chunk, impl.framesRead);
  // This node reads the run's MS1 frames once: it names the frames of the store that no reader
  // serves because of damage.
  impl.reader->warnAboutDroppedFrames();
}

}  // namespace qarn::io::mavo
