#include <io/mavo/algorithms/tims_quelf_input_algo.hpp>

#include <sequential-frame-reader/sequential_frame_reader_tdf.hpp>
#include <tims-data-reader/file_path_info.hpp>

#include <process-frames/new_spf.hpp>

#include <qarn/io/calibration/corrupt_data_error.hpp>

#include <mavo/nodes/processing_event.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <boost/exception/diagnostic_information.hpp>
#include <boost/filesystem/path.hpp>

#include <algorithm>
#include <cstdio>
#include <exception>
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

}  // namespace

TimsQuelfInputAlgo::TimsQuelfInputAlgo() : logger_(qarn::logging::Logger::getLogger("qarn.io.mavo.TimsQuelfInputAlgo")) {}

TimsQuelfInputAlgo::~TimsQuelfInputAlgo() = default;

void TimsQuelfInputAlgo::getParameterDefinition(qarn::mavo::IParameterSet& parameters) {
  parameters.addParameter(kResolution, "Resolution for NewSPF", 15000.0, false);
  parameters.addParameter(kUseArea, "if set area is used as intensities for peaks in fragmentation spectra", false, false);
  parameters.addParameter(kRtMin, "Lower RT value for read range", 0.0, false);
  parameters.addParameter(kRtMax, "Upper RT value for read range", 1e11, false);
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
  done_ = false;
  delivered_ = false;
  reader_.reset();
  precursorsRead_ = 0;
  precursorCount_ = 0;
  readerCounter_ = 0;
  stripeIndex_ = 0;
}

bool TimsQuelfInputAlgo::cancellationRequested() const { return callback != nullptr && callback->cancellationRequested(); }

void TimsQuelfInputAlgo::reportProgress() {
  double const progress =
      precursorCount_ == 0 ? 1.0 : static_cast<double>(readerCounter_) / static_cast<double>(precursorCount_);
  if (logger_.isEnabled(Level::TRACE)) {
    LoggerStream(logger_, Level::TRACE) << "readerCounter=" << readerCounter_ << ", progress=" << progress;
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
                                          << e.what();
      LoggerStream(logger_, Level::ERROR) << "boost::diagnostic_information() = " << boost::diagnostic_information(e);
      done_ = true;
      QARN_THROW(ProcessingEvent(ev::readerException, qarn::io::tims::failurePlace(e, info.fileName)));
    }
  } catch (CorruptDataError const& e) {
    LoggerStream(logger_, Level::ERROR) << "CorruptDataError in zvx::TimsMsmsInputAlgo for " << info.fileName << ": "
                                        << e.what();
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
  std::string const folder = boost::filesystem::path(info.fileName).parent_path().string();
  if (!reader_ && !openReader(info, config, folder)) return;

  bool cancelled = false;
  if (onlyRequested) {
    while (true) {
      if (reader_->eof() || cancellationRequested()) {
        cancelled = !reader_->eof();
        reportProgress();
        break;
      }
      std::size_t const number = reader_->getMsmsInfo().number;
      if (config.precursorIds.count(number) != 0) {
        LoggerStream(logger_, Level::TRACE) << "Going to read Precursor/Trigger #" << number;
        reportProgress();
        break;
      }
      LoggerStream(logger_, Level::TRACE) << "Skipping Precursor #" << number << ": not requested.";
      reader_->next();
      ++readerCounter_;
    }
  }

  if (!cancelled && !reader_->eof()) {
    std::size_t const number = reader_->getMsmsInfo().number;
    std::size_t stripeCount = 0;
    auto const stripes = config.mobilityStripes.find(number);
    if (stripes != config.mobilityStripes.end() && stripeIndex_ < stripes->second.size()) {
      ClosedInterval<double> const interval = stripes->second[stripeIndex_];
      getStripe(frame_, number, interval);
      out = processStripe(frame_, info);
      out.mobilityRange = interval;
      ++stripeIndex_;
      stripeCount = stripes->second.size();
    } else {
      auto const [scanBegin, scanEnd] = reader_->getPrecursorScanRange();
      reader_->getFrameForQUELF(frame_, scanBegin, scanEnd);
      out = processStripe(frame_, info);
    }
    delivered_ = true;
    if (logger_.isEnabled(Level::TRACE)) {
      LoggerStream(logger_, Level::TRACE) << "Peaklist for precursor #" << number << " (stripe " << stripeIndex_ << " of "
                                          << stripeCount << "), peaklist has " << out.peaklist.size() << " values.";
    }
    if (stripeCount == stripeIndex_) {
      reportProgress();
      reader_->next();
      ++precursorsRead_;
      ++readerCounter_;
      stripeIndex_ = 0;
    }
  }

  if (!cancelled) cancelled = cancellationRequested();
  bool const more = !reader_->eof() && !cancelled && (!onlyRequested || precursorsRead_ < config.precursorIds.size());
  if (more) return;
  done_ = true;
  LoggerStream(logger_, Level::INFO) << "Finished reading '" << folder << "'. Msms peaklists for " << precursorsRead_
                                     << " precursors have been read.";
  reader_.reset();
  if (cancelled) LoggerStream(logger_, Level::WARN) << "Stopped reading because workflow was canceled.";
}

void TimsQuelfInputAlgo::getStripe(Frame& frame, std::size_t precursor, ClosedInterval<double> const& interval) {
  LoggerStream(logger_, Level::TRACE) << "getStripe for trigger/precursor #" << precursor << ", mob range [" << interval.lower
                                      << "," << interval.upper << "] 1/k0";
  auto const mobility = reader_->getMobilityTransformator();
  std::uint32_t const numScans = reader_->getNumScans(reader_->getFrameId());
  // Higher 1/K0 values lie at lower scan numbers.
  std::uint32_t const scanBegin = scanNumberInside(mobility->oneOverK0ToScanNumber(interval.upper), numScans);
  std::uint32_t const scanEnd = scanNumberInside(mobility->oneOverK0ToScanNumber(interval.lower), numScans);
  reader_->getFrameForQUELF(frame, scanBegin, std::max(scanBegin, scanEnd));
}

TimsQuelfInputAlgo::QuelfData TimsQuelfInputAlgo::processStripe(Frame const& frame, MsInputInfo const& info) {
  auto const transformator = reader_->getTransformator(false);
  auto finder = qarn::algorithm::NewSPF<std::vector<int>>::fromTransformator(*transformator, sumPeakFinderResolution_);
  projector_.project(frame);
  std::vector<double> positions;
  std::vector<float> heights;
  std::vector<float> areas;
  finder.detectPeaks(projector_.profile(), projector_.offset(),
                     qarn::algorithm::PeakDetectionForDataFrames<Frame, float>::detectPeaks(0.0f, positions, heights, areas));
  std::vector<float> intensities = useAreaAsIntensity_ ? std::move(areas) : std::move(heights);
  transformator->DIndexToMass(positions);
  std::vector<double> widths(positions.size());
  std::transform(positions.begin(), positions.end(), widths.begin(),
                 [&](double mz) { return info.peakWidthEstimator.getEstimatedPeakWidthInDa(mz); });
  QuelfData data;
  data.peaklist.setColumnVectors(std::move(positions), std::move(intensities), std::move(widths));
  data.precursor = reader_->getMsmsInfo();
  return data;
}

}  // namespace qarn::io::mavo
