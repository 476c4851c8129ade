/*
 * Appends the precursor infos of the MS/MS frames within a retention-time window to the caller's
 * vector by walking a sequential reader to its end. The window is checked and stored by
 * setParameters and used by process, which opens a second reader for automatic MS/MS frames when
 * the first finds no frames. Failures become ProcessingEvents, with corrupt data kept apart from
 * open and read failures. Only a failed first open can go to the callback instead of being thrown.
 */
#include <mavo-tims-readers/tims_precursor_info_source.hpp>

#include <tims-data-reader/file_path_info.hpp>

#include <sequential-frame-reader/sequential_frame_reader_tdf.hpp>

#include <qarn/io/calibration/corrupt_data_error.hpp>

#include <mavo/nodes/processing_event.hpp>
#include <parameters/bounds.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/file_sinks.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <boost/any.hpp>
#include <boost/exception/diagnostic_information.hpp>
#include <boost/filesystem/path.hpp>

#include <cstdio>
#include <exception>
#include <memory>

namespace qarn::io::mavo {

namespace {

using qarn::io::calibration::CorruptDataError;
using qarn::io::tims::RtWindowRow;
using qarn::io::tims::SequentialFrameReaderTDF;
using qarn::io::tims::SequentialReaderMsLevel;
using qarn::logging::Level;
using qarn::logging::LoggerStream;
using qarn::mavo::ProcessingEvent;

namespace ev {
// These names are the events this node raises. getEventList lists them by hand, so a new one has
// to be added there as well.
constexpr char const* dataCorrupt = "DataCorrupt";
constexpr char const* fileCannotOpen = "FileCannotOpen";
constexpr char const* readerException = "ReaderException";
constexpr char const* invalidParameters = "InvalidParameters";
}  // namespace ev

constexpr char const* kRtMin = "rtMinInSeconds";
constexpr char const* kRtMax = "rtMaxInSeconds";

/// MsMsType of automatic MS/MS frames, read when a store has no QUELF frames in the window.
constexpr std::int32_t kAutoMsms = 2;

// Fixed notation keeps the error text free of exponents: 0.5 becomes "0.500000" and 1e11 becomes
// "100000000000.000000".
std::string sixDecimals(double value) {
  char buffer[400];  // "%f" of the largest double needs 316 characters
  std::snprintf(buffer, sizeof buffer, "%f", value);
  return buffer;
}

// Puts the bounds in the RT column of the row that the reader takes as its filter. The interval is
// closed, so both bounds belong to the window.
RtWindowRow windowRow(double lower, double upper) {
  RtWindowRow row;
  row.get<qarn::algorithm::tags::RT>() = qarn::algorithm::ClosedInterval<double>(lower, upper);
  return row;
}

}  // namespace

TimsPrecursorInfoSource::TimsPrecursorInfoSource()
    : logger_(qarn::logging::Logger::getLogger("qarn.io.mavo.TimsPrecursorInfoSource")) {}

void TimsPrecursorInfoSource::getParameterDefinition(qarn::mavo::IParameterSet& parameters) {
  // The defaults span 0 to 1e11 seconds, far longer than a run lasts, so they set no practical
  // upper limit. The bounds given here apply to each value alone; how the two relate is checked in
  // setParameters.
  parameters.addParameter(kRtMin, "Lower RT value for read range", 0.0, false, qarn::mavo::bounds::finite());
  parameters.addParameter(kRtMax, "Upper RT value for read range", 1e11, false, qarn::mavo::bounds::finite());
}

void TimsPrecursorInfoSource::getEventList(std::set<std::string>& events) {
  for (char const* name : {ev::dataCorrupt, ev::fileCannotOpen, ev::readerException, ev::invalidParameters}) {
    events.insert(name);
  }
}

void TimsPrecursorInfoSource::setParameters(qarn::mavo::IParameterSet const& parameters) {
  double const maximum = parameters.getParameterValue<double>(kRtMax);
  double const minimum = parameters.getParameterValue<double>(kRtMin);
  // Also rejects NaN bounds, which would select nothing without saying why.
  if (!(minimum < maximum)) {
    // Equal bounds end here too: 5 and 5 are rejected, 5 and 5.1 pass.
    QARN_THROW(ProcessingEvent(ev::invalidParameters, "rtMinInSeconds must be smaller than rtMaxInSeconds. rtMinInSeconds = " +
                                                          sixDecimals(minimum) +
                                                          ", rtMaxInSeconds = " + sixDecimals(maximum)));
  }
  // Stored only after the check, so a rejected pair leaves the earlier window in force.
  rtMinInSeconds_ = minimum;
  rtMaxInSeconds_ = maximum;
}

void TimsPrecursorInfoSource::process(MsInputInfo const& info, std::vector<qarn::algorithm::PrecursorInfo>& precursors) {
  // The reader wants the folder that holds the named file: "/data/run.d/x.tdf" gives
  // "/data/run.d".
  std::string const folder = boost::filesystem::path(info.fileName).parent_path().string();
  LoggerStream(logger_, Level::INFO) << "Trying to open " << folder << " with TdfReader to read Msms info.";
  if (info.calibrationStateSelector) {
    LoggerStream(logger_, Level::INFO) << "Using calibration from calibration state selector '"
                                       << info.calibrationStateSelector->to_string() << "'";
  } else {
    LoggerStream(logger_, Level::INFO) << "Calibration state selector is empty, using instrument calibration from tdf.";
  }
  RtWindowRow const window = windowRow(rtMinInSeconds_, rtMaxInSeconds_);

  // This outer block exists for CorruptDataError alone. Both inner blocks rethrow it, and those
  // handlers must stay ahead of the std::exception ones, which could otherwise turn it into an
  // open or read failure.
  try {
    std::unique_ptr<SequentialFrameReaderTDF> reader;
    try {
      reader = std::make_unique<SequentialFrameReaderTDF>(folder, info.calibrationStateSelector,
                                                          SequentialReaderMsLevel::MSMS, window);
    } catch (CorruptDataError const&) {
      throw;
    } catch (std::exception const& e) {
      // In a run that another failure (or a stop) has cancelled already, that failure is what the
      // user needs to see; this one goes to the log file only.
      bool const cancelled = callback != nullptr && callback->cancellationRequested();
      LoggerStream(logger_, cancelled ? Level::INFO : Level::ERROR)
          << "Could not open analysis '" << folder << "' in TdfReader: " << e.what();
      // There is no reader to read from: nothing is appended. Without a callback to report to,
      // the failure is thrown so that it cannot pass unnoticed.
      std::string const place = qarn::io::tims::failurePlace(e, folder);
      if (callback == nullptr) QARN_THROW(ProcessingEvent(ev::fileCannotOpen, place));
      // After the report, process returns normally, so the event is the caller's only sign that
      // the unchanged vector does not mean an acquisition without precursors.
      callback->reportEvent(ProcessingEvent(ev::fileCannotOpen, place));
      return;
    }

    try {
      if (reader->frameCount() == 0) {
        LoggerStream(logger_, Level::INFO) << folder << " does not have any QUELF (MsmsType = 8) frames.";
        // Closes the first reader before the second is built. The assignment alone would construct
        // the new one first and keep both open on the same folder for a while.
        reader.reset();
        // Keeps the same calibration and window. A failure to open at this point is handled as a
        // reader exception, since the block for open failures has already been left.
        reader = std::make_unique<SequentialFrameReaderTDF>(folder, info.calibrationStateSelector, kAutoMsms, window);
        if (reader->frameCount() == 0) {
          LoggerStream(logger_, Level::INFO) << folder << " does not have any Auto-Msms (MsmsType = 1) frames.";
          // Finding neither kind of frame is no error: no event is raised and nothing is appended.
          return;
        }
        LoggerStream(logger_, Level::DEBUG) << "Will read " << reader->precursorCount() << " Auto-Msms precursors from "
                                            << folder << " within RT range [" << rtMinInSeconds_ << ","
                                            << rtMaxInSeconds_ << "].";
      } else {
        LoggerStream(logger_, Level::DEBUG) << "Will read " << reader->precursorCount() << " precursors out of "
                                            << reader->frameCount() << " frames from " << folder
                                            << " within RT range [" << rtMinInSeconds_ << "," << rtMaxInSeconds_
                                            << "].";
      }

      // Appends without clearing, so entries already in the vector stay in front. If a later step
      // throws, the precursors added up to then remain.
      for (; !reader->eof(); reader->next()) {
        qarn::algorithm::PrecursorInfo precursor = reader->getMsmsInfo();
        if (logger_.isEnabled(Level::TRACE)) LoggerStream(logger_, Level::TRACE) << precursor.toString();
        // The trace line has to come before this move, which may leave the object emptied.
        precursors.push_back(std::move(precursor));
      }
      LoggerStream(logger_, Level::DEBUG) << "Extracted " << precursors.size() << " precursors (PrecursorInfos) for '"
                                          << info.analysisName << "'";
    } catch (CorruptDataError const&) {
      throw;
    } catch (std::exception const& e) {
      LoggerStream(logger_, Level::ERROR) << "Exception while executing qarn::io::mavo::TimsPrecursorInfoSource for "
                                          << info.fileName << ": " << e.what()
                                          << " (" << qarn::io::tims::failurePlace(e, info.fileName) << ")";
      // The exception's origin and stack trace go to the log file, not to the console.
      qarn::logging::logDetail(logger_, Level::ERROR,
                               "boost::diagnostic_information() = " + boost::diagnostic_information(e));
      // Thrown even when a callback is set, unlike a failed first open. The outer handler takes
      // only CorruptDataError, so this event passes it unchanged.
      QARN_THROW(ProcessingEvent(ev::readerException, qarn::io::tims::failurePlace(e, info.fileName)));
    }
  } catch (CorruptDataError const& e) {
    LoggerStream(logger_, Level::ERROR) << "CorruptDataError in qarn::io::mavo::TimsPrecursorInfoSource for "
                                        << info.fileName << ": " << e.what()
                                        << " (" << qarn::io::tims::failurePlace(e, info.fileName) << ")";
    // Reached from opening as well as from reading, so the vector may already hold part of the
    // precursors when the caller gets this event.
    QARN_THROW(ProcessingEvent(ev::dataCorrupt, qarn::io::tims::failurePlace(e, info.fileName)));
  }
}

}  // namespace qarn::io::mavo
