#include <mavo-calibration-workflows/calibration_metadata.hpp>
#include <mavo-calibration-workflows/write_calibration.hpp>

#include <calibration-writer/calibration_database.hpp>
#include <calibration-writer/calibration_writer_sqlite.hpp>
#include <calibration-writer/pending_calibration_states.hpp>
#include <mavo/nodes/processing_event.hpp>
#include <parameters/bounds.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <boost/exception/errinfo_file_name.hpp>
#include <boost/exception/get_error_info.hpp>
#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <limits>
#include <stdexcept>

namespace qarn::mavo_calibration {

namespace {

using qarn::io::DataFormat;
using qarn::io::calibration::CalibrationWriterSqlite;
using qarn::logging::Level;
using qarn::logging::LoggerStream;

constexpr char const* eventName = "WriteCalibrationIoError";
/// Frames stored between two progress reports.
constexpr std::size_t progressStride = 1024;
/// The share of the progress that storing the frames takes; the commit completes it.
constexpr double framesShare = 0.95;

/// A frame id as the writer takes it; ids beyond its range fail the write.
std::int64_t frameNumber(std::uint64_t id) {
  if (id > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    QARN_THROW(std::out_of_range("Frame id " + std::to_string(id) + " is beyond the range of the calibration database"));
  }
  return static_cast<std::int64_t>(id);
}

/// "#<id> @ rt = <rt>": the frame named in the failure texts of a frame's transformations.
std::string frameText(qarn::io::mavo::ScanMetaData const& entry) {
  return "#" + std::to_string(entry.scanId) + " @ rt = " + fixedSixDecimals(static_cast<double>(entry.rt));
}

/// Logs `text` at `level` and ends the write with the event carrying it.
[[noreturn]] void failFrame(qarn::logging::Logger& logger, Level::type level, std::string const& text) {
  LoggerStream(logger, level) << text;
  QARN_THROW(qarn::mavo::ProcessingEvent(eventName, text));
}

qarn::io::calibration::LockMassCalibrationDiagnostic lockMassRow(qarn::algorithm::LockMassDiagnostics const& lockMass,
                                                                 std::uint32_t trace) {
  qarn::io::calibration::LockMassCalibrationDiagnostic row;
  row.lockMass = lockMass.getLockMz(trace);
  row.percentFound = lockMass.getCoverage(trace) * 100.0F;
  row.retentionTimesInSeconds = lockMass.getRetentionTimes();
  std::vector<double> const& found = lockMass.getFoundLockMz(trace);
  row.massDeviationInDa.reserve(found.size());
  // A not-found value (NaN) stays NaN.
  for (double const mz : found) row.massDeviationInDa.push_back(mz - row.lockMass);
  return row;
}

}  // namespace

WriteCalibration::WriteCalibration() : logger_(qarn::logging::Logger::getLogger("qarn.mavo_calibration.WriteCalibration")) {}

void WriteCalibration::getParameterDefinition(qarn::mavo::IParameterSet& definition) {
  definition.addParameter("referenceMobilityCCSList", "vector of CCS values of reference peaks for mobility calibration",
                          std::vector<double>{}, false,
                          qarn::mavo::bounds::reals(0.0, qarn::mavo::bounds::kLargestCcs));
}

void WriteCalibration::getEventList(std::set<std::string>& events) { events.insert(eventName); }

void WriteCalibration::setParameters(qarn::mavo::IParameterSet const& parameters) {
  referenceMobilityCCSList_ = parameters.getParameterValue<std::vector<double>>("referenceMobilityCCSList");
}

void WriteCalibration::reportProgress(double fraction) const {
  if (callback_ != nullptr) callback_->reportProgress(fraction);
}

void WriteCalibration::process(qarn::io::mavo::MsInputInfo const& input, MetadataMap const& metadata,
                               LcmsCalibrationDiagnostics const& diagnostics, MobilityCharacteristics const& mobility,
                               qarn::io::mavo::MsInputInfo& output) const {
  output = input;
  std::string const directory = boost::filesystem::path(input.fileName).parent_path().string();
  if (metadata.empty()) {
    LoggerStream(logger_, Level::INFO)
        << "Frame meta data is empty. Not writing new calibration state to calibration.sqlite file.";
    return;
  }
  LoggerStream(logger_, Level::INFO) << "Trying to open " << directory << " in CalibrationWriterSqlite";
  bool const massSucceeded = diagnostics.calibrationCharacteristics.successfulCalibration;
  bool const lockMassSucceeded = diagnostics.lockMassDiagnostics && diagnostics.lockMassDiagnostics->getSuccessfulCalibration();
  bool const mobilitySucceeded = mobility && mobility->successfulCalibration;
  if (!massSucceeded && !lockMassSucceeded && !mobilitySucceeded) {
    LoggerStream(logger_, Level::INFO) << "Not writing calibration state because no recalibration was done successfully "
                                          "(mass, lock mass, mobility recalibration).";
    output.calibrationStateSelector.reset();
    return;
  }
  std::string key;
  try {
    key = writeState(input, metadata, diagnostics, mobility, directory);
  } catch (std::exception const& e) {
    // The writer is gone by now: nothing of the new state remains. The failure names the file
    // it carries (the calibration database when it carries none), not only the database's folder.
    std::string text = e.what();
    std::string place = qarn::io::calibration::getCalibrationFile(directory);
    if (auto const* file = boost::get_error_info<boost::errinfo_file_name>(e); file != nullptr && !file->empty()) {
      place = *file;
    }
    if (text.rfind(place + " ", 0) != 0) text = place + ": " + text;
    LoggerStream(logger_, Level::ERROR) << "Could not write calibration state for " << directory
                                        << " using CalibrationWriterSqlite: " << text;
    output.calibrationStateSelector.reset();
    qarn::mavo::ProcessingEvent const event(eventName, text);
    if (callback_ != nullptr) {
      callback_->reportEvent(event);
      return;
    }
    // Without a callback the failure must not pass as success.
    QARN_THROW(event);
  }
  output.calibrationStateSelector = qarn::io::calibration::CalibrationStateSelector::useByUUID(key);
  LoggerStream(logger_, Level::INFO) << "CalibrationWriter done for '" << input.analysisName
                                     << "', CalibrationStateId = '" << key << "'";
}

std::string WriteCalibration::writeState(qarn::io::mavo::MsInputInfo const& input, MetadataMap const& metadata,
                                         LcmsCalibrationDiagnostics const& diagnostics,
                                         MobilityCharacteristics const& mobility, std::string const& directory) const {
  // A stopped run does not wait out another connection's lock on the database.
  qarn::io::calibration::CalibrationWriterOptions options;
  options.stopRequested = [this] { return callback_ != nullptr && callback_->cancellationRequested(); };
  CalibrationWriterSqlite writer(directory, "mavo", options);
  writer.setEssentialCalibrationInformation(input.polarity == "negative",
                                            makeCalibrationMetadata(diagnostics, mobility, referenceMobilityCCSList_, logger_));
  if (diagnostics.lockMassDiagnostics && diagnostics.lockMassDiagnostics->getSuccessfulCalibration()) {
    auto const& lockMass = *diagnostics.lockMassDiagnostics;
    for (std::uint32_t trace = 0; trace < lockMass.getNumTraces(); ++trace) {
      auto const row = lockMassRow(lockMass, trace);
      LoggerStream(logger_, Level::DEBUG) << "Adding lock mass diagnostics for trace " << trace;
      writer.addLockMassDiagnostics(row);
    }
  }
  storeFrames(writer, input, metadata);

  std::int64_t const last = frameNumber(metadata.rbegin()->second.scanId);
  std::uint64_t const total = input.numberMsSpectra + input.numberMsmsSpectra;
  // A count beyond the database's range (or a sum that wrapped) is taken as its largest frame.
  std::int64_t const lastOverall = total < input.numberMsSpectra || total > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                                       ? std::numeric_limits<std::int64_t>::max()
                                       : static_cast<std::int64_t>(total);
  if (last < lastOverall) {
    writer.cloneFrameMzTransformator(last, last + 1, lastOverall);
    if (input.dataFormat == DataFormat::tdf) writer.cloneMobilityTransformator(last, last + 1, lastOverall);
  }
  LoggerStream(logger_, Level::TRACE) << "lastFrame = " << last << ", #MsFrames = " << input.numberMsSpectra
                                      << ", #MsmsFrames = " << input.numberMsmsSpectra
                                      << ", lastOverallFrameId = " << lastOverall;
  // The state is an output of the run: marked as pending before its commit, so that it goes again
  // when the run does not complete (see pending_calibration_states.hpp). A marker whose commit
  // failed names no state; the end of the run removes it all the same.
  qarn::io::calibration::markCalibrationStatePending(writer.getCalibrationFile(), writer.getCalibrationStateId(),
                                                     writer.createdTheFile());
  writer.commitTransaction();
  reportProgress(1.0);
  return writer.getCalibrationStateId();
}

void WriteCalibration::storeFrames(CalibrationWriterSqlite& writer, qarn::io::mavo::MsInputInfo const& input,
                                   MetadataMap const& metadata) const {
  // The writer fills gaps only from a frame it has already stored: frame 1 comes first. A map
  // that starts at frame 0 has no frames before its first one and is stored as it is, in
  // ascending order; frame 1 is then filled from frame 0 unless the map holds it.
  auto const& [firstKey, first] = *metadata.begin();
  if (firstKey > 1) {
    if (!first.mzTrafo) {
      failFrame(logger_, Level::WARN, "Mass trafo is null for frame " + frameText(first) + ". Not writing its trafos to calib file.");
    }
    LoggerStream(logger_, Level::WARN) << "No trafo or metadata for frames #1-" << firstKey - 1
                                       << ", substituting with first available trafo.";
    if (first.mobTrafo) {
      writer.addFrameTransformators(1, *first.mzTrafo, *first.mobTrafo, true);
    } else {
      writer.addFrameTransformator(1, *first.mzTrafo, true);
    }
  }

  std::size_t walked = 0;
  for (auto const& [key, entry] : metadata) {
    if (!entry.mzTrafo) {
      failFrame(logger_, Level::WARN, "Mass trafo is null for frame " + frameText(entry) + ". Not writing its trafos to calib file.");
    }
    LoggerStream(logger_, Level::TRACE) << "Writing trafos for scanId " << entry.scanId;
    std::int64_t const frame = frameNumber(entry.scanId);
    if (entry.mobTrafo) {
      writer.addFrameTransformators(frame, *entry.mzTrafo, *entry.mobTrafo, true);
    } else if (input.dataFormat == DataFormat::tdf) {
      failFrame(logger_, Level::WARN, "Mobility trafo is null for frame " + frameText(entry));
    } else if (input.dataFormat != DataFormat::qdx) {
      failFrame(logger_, Level::ERROR, "Unsupported input file format '" + std::to_string(static_cast<int>(input.dataFormat)) + "'");
    } else {
      writer.addFrameTransformator(frame, *entry.mzTrafo, true);
    }
    if (++walked % progressStride == 0) {
      reportProgress(framesShare * static_cast<double>(walked) / static_cast<double>(metadata.size()));
    }
  }
}

}  // namespace qarn::mavo_calibration
