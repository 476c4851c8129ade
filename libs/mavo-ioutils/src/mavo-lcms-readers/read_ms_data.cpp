/*
 * Loads a QDX file into an LCMS map and, if no calibration state is selected, also hands out a
 * reference transformator for later recalibration. process empties the outputs, calls readMap and
 * translates whatever it throws into a ProcessingEvent. readMap opens the file through Qdx2Sql,
 * has validate check the SQLite cache, and only then builds the reader and runs an LCMSMapReader
 * on it. Fatal problems are thrown as events, while those that still allow a result go to the
 * callback through report.
 */
#include <io/mavo/algorithms/read_ms_data.hpp>

#include <io/mavo/algorithms/lcmsmap_reader.hpp>

#include <ioutils/older_format_failure_event.hpp>

#include <qdx2sql/qdx2sql.hpp>

#include <mavo/datatypes/dummy_meta_data.hpp>
#include <mavo/nodes/processing_event.hpp>
#include <parameters/parameter_set.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/file_sinks.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <sqlite/cppsqlite3.hpp>

#include <boost/exception/diagnostic_information.hpp>

#include <cstdint>
#include <exception>
#include <iomanip>
#include <memory>
#include <optional>
#include <sstream>
#include <utility>

namespace qarn::io::mavo {

namespace {

using qarn::logging::Level;
using qarn::logging::LoggerStream;
using qarn::mavo::ProcessingEvent;

namespace keys {
constexpr char const* enableDenoising = "enableDenoising";
constexpr char const* trafosWithTemperatureInfo = "trafosWithTemperatureInfo";
}  // namespace keys

namespace ev {
// The names for a missing file, failed opening, failed cache writing and corrupt data must equal
// the literals in olderFormatFailureEvent, since process throws the returned name as it is.
// Otherwise an event would be thrown that getEventList does not announce.
constexpr char const* fileDoesntExist = "FileDoesntExist";
constexpr char const* fileCannotOpen = "FileCannotOpen";
constexpr char const* fileCannotWriteCache = "FileCannotWriteCache";
constexpr char const* dataCorrupt = "DataCorrupt";
constexpr char const* referenceTransformatorMissing = "ReferenceTransformatorMissing";
constexpr char const* emptyLcmsMap = "EmptyLcmsMap";
constexpr char const* lineSpectraMissing = "LineSpectraMissing";
constexpr char const* unsuitableData = "UnsuitableData";
constexpr char const* massAcquisitionRangeVaries = "MassAcquisitionRangeVaries";
constexpr char const* readerException = "ReaderException";
}  // namespace ev

// The cache's MS1 line spectra; the first three checks also ask for scan mode 0.
constexpr char const* kCountLineSpectra =
    "SELECT COUNT(*) FROM Spectra LEFT JOIN AcquisitionKeys WHERE Spectra.AcquisitionKey = AcquisitionKeys.Id AND "
    "MsLevel = 0 AND LineIndexID NOT NULL AND ScanMode = 0";
// The WHERE condition on the joined table makes the LEFT JOIN act as an inner join: spectra
// without a matching acquisition key are not counted.
constexpr char const* kCountPolarities =
    "SELECT COUNT(DISTINCT Polarity) FROM Spectra LEFT JOIN AcquisitionKeys WHERE Spectra.AcquisitionKey = "
    "AcquisitionKeys.Id AND MsLevel = 0 AND LineIndexID NOT NULL AND ScanMode = 0;";
constexpr char const* kCountAcquisitionModes =
    "SELECT COUNT(DISTINCT AcquisitionMode) FROM Spectra LEFT JOIN AcquisitionKeys WHERE Spectra.AcquisitionKey = "
    "AcquisitionKeys.Id AND MsLevel = 0 AND LineIndexID NOT NULL AND ScanMode = 0;";
constexpr char const* kAcquisitionRanges =
    "SELECT MAX(MzAcqRangeLower), MIN(MzAcqRangeLower), MAX(MzAcqRangeUpper), MIN(MzAcqRangeUpper) FROM Spectra "
    "LEFT JOIN AcquisitionKeys WHERE Spectra.AcquisitionKey = AcquisitionKeys.Id AND MsLevel = 0 AND LineIndexID NOT "
    "NULL;";

/// Largest spread (Th) of the acquisition range bounds that the map's spectra may show silently.
constexpr double kAcceptedRangeSpread = 1.0;

}  // namespace

ReadMsData::ReadMsData() : logger_(qarn::logging::Logger::getLogger("qarn.io.mavo.ReadMsData")) {}

void ReadMsData::getParameterDefinition(qarn::mavo::IParameterSet& parameters) {
  // Denoising is on by default here but off in LCMSMapReader, so readMap has to pass the value on
  // explicitly.
  parameters.addParameter(keys::enableDenoising, "turn denoising on/off", true, false);
  parameters.addParameter(keys::trafosWithTemperatureInfo,
                          "Set true if you read trafos and they are used to calculate a new mass transformation. In "
                          "that case, a temperature compensation is added if available, which is slower.",
                          true, false);
}

void ReadMsData::getEventList(std::set<std::string>& events) {
  for (char const* name : {ev::fileDoesntExist, ev::fileCannotOpen, ev::fileCannotWriteCache, ev::dataCorrupt,
                           ev::referenceTransformatorMissing, ev::emptyLcmsMap, ev::lineSpectraMissing,
                           ev::unsuitableData, ev::massAcquisitionRangeVaries, ev::readerException}) {
    events.insert(name);
  }
}

void ReadMsData::setParameters(qarn::mavo::IParameterSet const& parameters) {
  // Both values are fetched before either member changes, so a lookup that throws leaves the
  // previous settings intact.
  bool const denoise = parameters.getParameterValue<bool>(keys::enableDenoising);
  bool const trafos = parameters.getParameterValue<bool>(keys::trafosWithTemperatureInfo);
  enableDenoising_ = denoise;
  trafosWithTemperatureInfo_ = trafos;
}

// For problems that do not end the reading; without a callback the event is dropped, so callers
// also write to the log.
void ReadMsData::report(std::string const& name, std::string const& info) const {
  if (callback != nullptr) callback->reportEvent(ProcessingEvent(name, info));
}

// Refuses a cache whose MS1 line spectra cannot form one map, by throwing a ProcessingEvent. A
// varying acquisition range is only logged and reported.
void ReadMsData::validate(CppSQLite3DB& db, std::string const& path) {
  auto fail = [&](char const* event, std::string const& message) {
    LoggerStream(logger_, Level::ERROR) << message;
    QARN_THROW(ProcessingEvent(event, message));
  };
  // This check comes first because without any matching spectra the distinct counts below would be
  // 0, and the failure would be reported as a non-constant polarity.
  if (db.execScalar(kCountLineSpectra) < 2)
    fail(ev::lineSpectraMissing, "QDX must contain at least two MS^1 line spectra with ScanMode=0. ('" + path + "')");
  // COUNT(DISTINCT) ignores nulls, so spectra with only null polarities give 0 and are refused,
  // just like a mix of two polarities, which gives 2.
  if (db.execScalar(kCountPolarities) != 1) fail(ev::unsuitableData, "Non-constant polarity. ('" + path + "')");
  if (db.execScalar(kCountAcquisitionModes) != 1)
    fail(ev::unsuitableData, "Non-constant AcquisitionMode. ('" + path + "')");

  CppSQLite3Query ranges = db.execQuery(kAcquisitionRanges);
  double lowerSpread = 0.0;
  double upperSpread = 0.0;
  if (!ranges.eof()) {
    lowerSpread = ranges.getFloatField(0) - ranges.getFloatField(1);
    upperSpread = ranges.getFloatField(2) - ranges.getFloatField(3);
  }
  // Lower bounds between 50.0 and 50.8 give a spread of 0.8 and pass silently; between 50 and 100
  // the spread is 50 and warns. A spread of exactly 1.0 is still accepted.
  if (lowerSpread > kAcceptedRangeSpread || upperSpread > kAcceptedRangeSpread) {
    std::ostringstream message;
    message << std::fixed << std::setprecision(6)
            << "Mass acquisition range varies too much between spectra (max(MzAcqRangeLower)-min(MzAcqRangeLower) = "
            << lowerSpread << ", max(MzAcqRangeUpper)-min(MzAcqRangeUpper) = " << upperSpread << ") for '" << path
            << "')";
    LoggerStream(logger_, Level::WARN) << message.str();
    report(ev::massAcquisitionRangeVaries, message.str());
  }
}

void ReadMsData::process(MsInputInfo const& info, qarn::algorithm::LCMSMap& map,
                         qarn::calibration::ICalibrationTransformatorConstPtr& referenceTransformator) {
  std::string const& path = info.fileName;
  // Both outputs are emptied before anything can fail, so the caller never keeps the map or
  // transformator of a previous file after an error.
  map.clear();
  referenceTransformator.reset();
  // Logs the failure and always throws, so control does not come back to the handler that calls
  // it.
  auto failed = [&](char const* event, std::exception const& e) {
    LoggerStream(logger_, Level::ERROR) << "Could not read '" << path << "': " << e.what();
    QARN_THROW(ProcessingEvent(event, olderFormatFailureText(e, path)));
  };
  try {
    readMap(info, map, referenceTransformator);
  } catch (ProcessingEvent const&) {
    // Events thrown by validate already carry their name and message, so they pass through
    // unchanged instead of becoming a ReaderException.
    throw;
  } catch (std::exception const& e) {
    // A null name means the exception is not one of the known qdx2sql errors, and the general
    // handling below takes over.
    if (char const* const event = olderFormatFailureEvent(e)) failed(event, e);
    LoggerStream(logger_, Level::ERROR) << "Exception reading file " << path << ": " << e.what();
    // The exception's origin and stack trace go to the log file, not to the console.
    qarn::logging::logDetail(logger_, Level::ERROR,
                             "boost::diagnostic_information() = " + boost::diagnostic_information(e));
    QARN_THROW(ProcessingEvent(ev::readerException, path));
  }
}

void ReadMsData::readMap(MsInputInfo const& info, qarn::algorithm::LCMSMap& map,
                         qarn::calibration::ICalibrationTransformatorConstPtr& referenceTransformator) {
  std::string const& path = info.fileName;
  LoggerStream(logger_, Level::INFO) << "Trying to open '" << path << "' with denoising "
                                     << (enableDenoising_ ? "enabled" : "disabled");
  Qdx2Sql::CalibrationPrefs calibration;
  calibration.stateSelector = info.calibrationStateSelector;
  calibration.useCalibratorAmi = false;
  Qdx2Sql::VariablesPrefs variables;
  variables.selection = 1;
  variables.requestedVariables.clear();
  Qdx2Sql facade(path, calibration, variables);
  std::shared_ptr<CppSQLite3DB> const db = facade.getSQLiteDB();
  // The check runs before the reader is built, so unsuitable data is refused before any peak list
  // is read.
  validate(*db, path);
  LoggerStream(logger_, Level::DEBUG) << "QDX file okay, data content seems to be suitable as lcms input ('" << path
                                      << "')";

  // The reader owns the facade from here on; the cache connection taken above stays valid.
  auto reader = std::make_shared<LcmsMapPeaklistReader>(std::move(facade), std::uint8_t{0}, std::uint8_t{0});

  qarn::mavo::ParameterSet parameters("LCMSMapReader");
  // The definitions must be added before the values are set. rt_min and rt_max keep their
  // defaults, so the whole run is read. The literal names below must match the keys in
  // lcmsmap_reader.cpp.
  LCMSMapReader::getParameterDefinition(parameters);
  parameters.setParameterValue("reader", reader);
  parameters.setParameterValue("enableDenoising", enableDenoising_);
  parameters.setParameterValue("trafosWithTemperatureInfo", trafosWithTemperatureInfo_);
  LCMSMapReader mapReader;
  mapReader.setParameters(parameters);
  // Passes the callback on, so that a cancellation request also reaches produce and readLCMSMap.
  mapReader.callback = callback;

  // This block has to come before produce: the fallback asks for the spectrum at the reader's
  // current position, and produce moves the reader on.
  if (!info.calibrationStateSelector) {
    LoggerStream(logger_, Level::DEBUG) << "No calibrationStateSelector is set, reading reference trafo for later "
                                           "recalibration.";
    // A failure here does not end the reading: the pointer stays empty and the fallback below
    // supplies a transformator.
    try {
      referenceTransformator = reader->getReferenceTransformator();
    } catch (std::exception const& e) {
      LoggerStream(logger_, Level::DEBUG) << "Reference transformator of '" << path << "': " << e.what();
      report(ev::referenceTransformatorMissing, path);
    }
    // Also covers a reader that returns null without throwing.
    if (!referenceTransformator) {
      LoggerStream(logger_, Level::WARN) << "No reference transformator could be read. Using getTransformator instead...";
      report(ev::referenceTransformatorMissing, path);
      // Temperature compensation is requested here regardless of trafosWithTemperatureInfo_, which
      // applies to the map's transformations only.
      referenceTransformator =
          reader->facade().getTransformatorForSpectrum(static_cast<std::uint64_t>(reader->getSpectrumId()), true);
    }
  } else {
    LoggerStream(logger_, Level::DEBUG) << "CalibrationStateSelector is set, masses are recalibrated already, not "
                                           "setting output reference trafo.";
  }

  // produce requires both objects, but their content is not handed to the caller.
  NoiseRecords noise;
  qarn::mavo::DummyMetaData metaData;
  // mapReader is new and has a reader, so false means here that cancellation was requested. The
  // event is reported, not thrown, so process returns normally and the map may hold a partial
  // result.
  if (!mapReader.produce(map, noise, metaData)) {
    LoggerStream(logger_, Level::WARN) << "LcmsMapReader did not produce a result. (Was canceled or called multiple "
                                          "times?)";
    report(ev::emptyLcmsMap, path);
  }
}

}  // namespace qarn::io::mavo
