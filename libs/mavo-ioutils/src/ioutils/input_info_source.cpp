/*
 * Produces a single MsInputInfo record describing one acquisition, either from an older-format
 * file through Qdx2Sql or from a frame store through TdfReader. The parameters must be set first,
 * because they supply the file name, the data format and the calibration selector that the later
 * steps share. After checking that the file exists, produce picks the branch by format, and that
 * branch fills the record step by step, so a failure can leave it partly filled. Frame-store
 * failures are thrown as events, while older-format failures go to the callback when there is one
 * and are thrown only without it.
 */
#include <ioutils/input_info_source.hpp>

#include <tims-data-reader/file_path_info.hpp>
#include <tims-data-reader/tdf_reader.hpp>

#include <ioutils/older_format_failure_event.hpp>
#include <ioutils/read_qdx_segment_information.hpp>
#include <ioutils/read_tdf_segment_information.hpp>
#include <ioutils/translate_calibration_state_selector.hpp>

#include <qdx2sql/acquisition_queries.hpp>
#include <qdx2sql/qdx2sql.hpp>

#include <io/sequential-peaklist-reader/internal/qdx_base_support.hpp>

#include <datastructures/ftms_variables.hpp>

#include <qarn/io/calibration/corrupt_data_error.hpp>

#include <mavo/nodes/processing_event.hpp>
#include <parameters/values_constraint.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>
#include <sqlite/cppsqlite3.hpp>
#include <sqlite/cppsqlite_tools.hpp>

#include <boost/any.hpp>
#include <boost/filesystem/operations.hpp>

#include <cmath>
#include <exception>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qarn::io::mavo {

namespace {

using qarn::logging::Level;
using qarn::logging::LoggerStream;
using qarn::mavo::ProcessingEvent;

namespace ev {
// These texts are what callers receive as event names, and getEventList declares each of them. A
// new event needs an entry in both places.
constexpr char const* fileDoesntExist = "FileDoesntExist";
constexpr char const* fileCannotOpen = "FileCannotOpen";
constexpr char const* fileCannotWriteCache = "FileCannotWriteCache";
constexpr char const* dataCorrupt = "DataCorrupt";
constexpr char const* referenceTransformatorMissing = "ReferenceTransformatorMissing";
constexpr char const* unsuitablePolarity = "UnsuitableData:Polarity";
constexpr char const* unsuitableInstrument = "UnsuitableData:Instrument";
constexpr char const* unknownDataFormat = "UnknownDataFormat";
constexpr char const* invalidParameters = "InvalidParameters";
}  // namespace ev

/// The only instrument family whose frame stores this node accepts.
constexpr int timsInstrumentFamily = 9;

/// The Fourier-transform instrument families of the older format.
bool isFourierTransformFamily(int family) { return family == 512 || family == 513; }

// Clamps a negative result to 0 before the unsigned cast; otherwise -1 would turn into
// 18446744073709551615 rows.
std::uint64_t countRows(CppSQLite3DB& db, char const* sql) {
  long long const n = qarn::cppsqlite::simpleCheckedQuery<long long>(db, sql);
  return n < 0 ? 0 : static_cast<std::uint64_t>(n);
}

/// The folder part of a file name (before its last "/" or "\"; empty without separator).
std::string folderOf(std::string const& fileName) {
  // Both separators count, whichever comes last. For "/data/run.d/analysis.tdf" the folder is
  // "/data/run.d", without a trailing separator, and analysisNameOf then yields "run.d".
  std::size_t const cut = fileName.find_last_of("/\\");
  return cut == std::string::npos ? std::string() : fileName.substr(0, cut);
}

/// The last component of the folder; the whole file name when the folder holds no separator.
std::string analysisNameOf(std::string const& fileName, std::string const& folder) {
  std::size_t const cut = folder.find_last_of("/\\");
  return cut == std::string::npos ? fileName : folder.substr(cut + 1);
}

/// The automatic MS/MS rule: FrameMsmsInfo rows are the MS/MS spectra and the precursors.
void applyFrameMsmsInfoCount(CppSQLite3DB& db, MsInputInfo& info) {
  // One count serves as both numbers: 1200 rows give type 2 with 1200 spectra and 1200 precursors.
  // With no rows the type is 0 and numberPrecursors keeps the value it had. A failing query throws
  // to the caller, which matters because produceFromFrameStore calls this both inside and outside
  // a handler.
  std::uint64_t const n = countRows(db, "SELECT count(*) from FrameMsmsInfo");
  if (n > 0) {
    info.msmsType = 2;
    info.numberMsmsSpectra = n;
    info.numberPrecursors = n;
  } else {
    info.msmsType = 0;
    info.numberMsmsSpectra = 0;
  }
}

/// The variables the older-format cache must carry for this node: the fragmentation mode, the
/// calibration segment mark and the FTMS peak-width variables.
std::set<std::string> olderFormatVariables() {
  // A set is used, so a permanent FTMS name that repeats one of the two fixed names is requested
  // only once.
  std::set<std::string> names = {"MSMS_FragmentationMode_Act", "Calibration_MarkSegment"};
  for (std::string const& name : qarn::algorithm::FtmsVariables::getPermanentNames()) names.insert(name);
  return names;
}

}  // namespace

InputInfoSource::InputInfoSource() : logger_(qarn::logging::Logger::getLogger("qarn.io.mavo.InputInfoSource")) {}

void InputInfoSource::getParameterDefinition(qarn::mavo::IParameterSet& parameters) {
  parameters.addParameter("filename", "LCMS analysis file name (.qdx or .tdf).", std::string(), true);
  parameters.addParameter("dataFormat", "data format of input file (qdx or tdf)", std::string(), true);
  // The constraint lists the accepted words. The chosen word is later parsed by from_string in
  // makeCalibrationStateSelector, so a word added here must also be understood there.
  parameters.addParameter("calibrationState", "if set, use transformators from calibration.sqlite file",
                          std::string("off"), false,
                          std::make_shared<qarn::mavo::ValuesConstraint<std::string>>(
                              std::vector<std::string>{"off", "first", "last", "uuid"}));
  parameters.addParameter("calibrationStateParameter",
                          "optional parameter to choose the recalibration state, required if recalib mode uuid, "
                          "optional if recalib mode first or last",
                          std::string(), false);
}

void InputInfoSource::getEventList(std::set<std::string>& events) {
  for (char const* name : {ev::fileDoesntExist, ev::fileCannotOpen, ev::fileCannotWriteCache, ev::dataCorrupt,
                           ev::referenceTransformatorMissing, ev::unsuitablePolarity, ev::unsuitableInstrument,
                           ev::unknownDataFormat, ev::invalidParameters}) {
    events.insert(name);
  }
}

// The selector is built last and is the step that raises InvalidParameters for a bad combination.
// By then the file name and format have already been replaced. The produced_ mark is not touched,
// so new parameters alone do not make produce deliver another record.
void InputInfoSource::setParameters(qarn::mavo::IParameterSet const& parameters) {
  fileName_ = parameters.getParameterValue<std::string>("filename");
  dataFormat_ = DataFormat::fromString(parameters.getParameterValue<std::string>("dataFormat"));
  std::string const state = parameters.getParameterValue<std::string>("calibrationState");
  std::string const parameter = parameters.getParameterValue<std::string>("calibrationStateParameter");
  selector_ = makeCalibrationStateSelector(state, parameter);
}

std::optional<qarn::io::calibration::CalibrationStateSelector> InputInfoSource::makeCalibrationStateSelector(
    std::string const& state, std::string const& parameter) {
  // Parsing the word and building the selector share one try block, so a standard exception from
  // either becomes InvalidParameters and carries the original message as its text.
  try {
    return qarn::io::calibration::createCalibrationStateSelector(qarn::io::calibration::from_string(state), parameter);
  } catch (std::exception const& e) {
    QARN_THROW(ProcessingEvent(ev::invalidParameters, e.what()));
  }
}

// Throws whether or not a callback is set, so code after a call is not reached. Use report where
// processing may continue.
void InputInfoSource::raise(std::string const& eventName) const { QARN_THROW(ProcessingEvent(eventName, fileName_)); }

// The event text is the place that failurePlace derives from the exception, with the configured
// file name passed along, so the event can point at something more specific than the acquisition.
void InputInfoSource::raise(std::string const& eventName, std::exception const& e) const {
  QARN_THROW(ProcessingEvent(eventName, qarn::io::tims::failurePlace(e, fileName_)));
}

// A source of exactly one item: the first successful call returns true and later calls return
// false. The mark is set only at the end, so a call that throws leaves it unset and the next call
// tries again. An older-format failure that was handed to the callback returns normally, and
// therefore counts as produced.
bool InputInfoSource::produce(MsInputInfo& info, qarn::mavo::IMetaData& /*metadata*/) {
  if (produced_) return false;
  LoggerStream(logger_, Level::INFO) << "Opening " << fileName_ << " to read io::MsInputInfo.";

  std::string const folder = folderOf(fileName_);
  info.analysisName = analysisNameOf(fileName_, folder);
  info.fileName = fileName_;

  // "Not found" covers a missing name and a path part that is no folder; any other failure of
  // the status query (a folder that may not be searched) is thrown by status() itself.
  if (boost::filesystem::status(fileName_).type() == boost::filesystem::file_not_found) {
    LoggerStream(logger_, Level::ERROR) << "File does not exist: '" << fileName_ << "'.";
    raise(ev::fileDoesntExist);
  }

  // The frame store is opened by its directory, so it gets the folder part; the older format is
  // opened by the file name itself. A format other than these two ends in UnknownDataFormat.
  if (dataFormat_ == DataFormat::tdf) {
    produceFromFrameStore(info, folder);
  } else if (dataFormat_ == DataFormat::qdx) {
    produceFromOlderFormat(info);
  } else {
    LoggerStream(logger_, Level::ERROR) << "Data format '" << DataFormat::toString(dataFormat_)
                                        << "' cannot be read by this program: '" << fileName_ << "'.";
    raise(ev::unknownDataFormat);
  }
  produced_ = true;
  return true;
}

void InputInfoSource::report(std::string const& eventName) const { report(eventName, fileName_); }

void InputInfoSource::report(std::string const& eventName, std::string const& info) const {
  ProcessingEvent const event(eventName, info);
  // Without a callback nobody could learn of the event, so it is thrown. With one, control returns
  // to the caller, which must itself stop or go on.
  if (callback_ == nullptr) QARN_THROW(event);
  callback_->reportEvent(event);
}

// Logs the place and message before reporting, because for events other than FileCannotWriteCache
// the report carries just the file name and the cause would be found only in the log.
void InputInfoSource::reportFailure(std::string const& eventName, std::exception const& e) {
  std::string const place = qarn::io::tims::failurePlace(e, fileName_);
  LoggerStream(logger_, Level::ERROR) << "Could not read '" << fileName_ << "' (" << place << "): " << e.what();
  // A cache that could not be written (a full disk) is named with the reason: the acquisition
  // itself is fine.
  if (eventName == ev::fileCannotWriteCache) {
    report(eventName, fileName_ + " (" + place + "): " + e.what());
  } else {
    report(eventName);
  }
}

// Turns the two ways of failing into events: a name returned by describeOlderFormat, and an
// exception that olderFormatFailureEvent can map to a name. An exception without a mapping is
// rethrown unchanged, so it is not mistaken for a fault of the acquisition.
void InputInfoSource::produceFromOlderFormat(MsInputInfo& info) {
  try {
    if (char const* const stop = describeOlderFormat(info)) report(stop);
  } catch (std::exception const& e) {
    char const* const event = olderFormatFailureEvent(e);
    if (event == nullptr) throw;
    reportFailure(event, e);
  }
}

// Returns null when the description is complete, or the name of the event that stopped it. Fields
// filled before the stop keep their values, so the record is complete only after a null result.
char const* InputInfoSource::describeOlderFormat(MsInputInfo& info) {
  LoggerStream(logger_, Level::DEBUG) << "Opening with Qdx2Sql...";
  qarn::io::Qdx2Sql::CalibrationPrefs calibration;
  // Copied, not moved, because selector_ is needed again below to translate it against the opened
  // file.
  calibration.stateSelector = selector_;
  calibration.useCalibratorAmi = false;
  qarn::io::Qdx2Sql::VariablesPrefs variables;
  variables.selection = 1;
  variables.requestedVariables = olderFormatVariables();
  qarn::io::Qdx2Sql facade(fileName_, std::move(calibration), std::move(variables));
  std::shared_ptr<CppSQLite3DB> const db = facade.getSQLiteDB();
  if (!db) return ev::fileCannotOpen;
  info.calibrationStateSelector = translateCalibrationStateSelector(selector_, facade, logger_);

  info.dataFormat = DataFormat::qdx;
  // The clamp to 0 comes before the unsigned cast, so a negative count cannot appear as a huge
  // number of spectra.
  info.numberMsmsSpectra = static_cast<std::uint64_t>(std::max(0, qarn::io::countSpectraFromSqliteCache(*db, 2, 1)));
  info.numberMsSpectra = static_cast<std::uint64_t>(std::max(0, qarn::io::countSpectraFromSqliteCache(*db, 0, 0)));
  // MS1 spectra are required: without any, the method stops here, before polarity, instrument and
  // segments are read.
  if (info.numberMsSpectra == 0) {
    LoggerStream(logger_, Level::ERROR) << "No MS1 spectra in qdx file '" << fileName_ << "'";
    return ev::dataCorrupt;
  }
  // The type follows from the MS/MS count alone: 35 MS/MS spectra give 2, none gives 0. Type 8
  // arises only for frame stores.
  info.msmsType = info.numberMsmsSpectra != 0 ? 2 : 0;

  int const polarity = qarn::io::readPolarityFromSqliteCache(*db);
  if (polarity == QARN::IonPolarityNegative) {
    info.polarity = "negative";
    LoggerStream(logger_, Level::DEBUG) << "Negative polarity ('" << fileName_ << "')";
  } else if (polarity == QARN::IonPolarityPositive) {
    info.polarity = "positive";
    LoggerStream(logger_, Level::DEBUG) << "Positive polarity ('" << fileName_ << "')";
  } else {
    if (polarity == QARN::IonPolarityMixed) {
      LoggerStream(logger_, Level::ERROR) << "Non-constant polarity.";
    } else {
      LoggerStream(logger_, Level::ERROR) << "Non-standard polarity: " << polarity;
    }
    // Mixed or unknown polarity does not end the description. The event goes to the callback if
    // there is one and, unlike in report, nothing is thrown without it. The polarity text stays as
    // it was, and the remaining fields are still read.
    if (callback_ != nullptr) callback_->reportEvent(ProcessingEvent(ev::unsuitablePolarity, fileName_));
  }

  info.alreadyDenoised = false;
  info.instrumentFamily = qarn::io::readInstrumentFamilyFromSqliteCache(*db);
  int const revision = qarn::io::readInstrumentRevisionFromSqliteCache(*db);
  if (isFourierTransformFamily(info.instrumentFamily)) {
    info.instrumentType = "FTMS";
    // The variables are optional. If they are absent the constant becomes 0, which fails the test
    // below just as an infinite or NaN value does, and the estimator already in the record is
    // kept.
    std::optional<qarn::algorithm::FtmsVariables> const ftms = qarn::io::spr_details::readFtmsVariablesFromSqliteCache(db);
    // A zero lower mass or data size makes the constant infinite: no usable width model either.
    double const constant = ftms ? qarn::algorithm::PeakWidthEstimator::calculateFTMSconstant(*ftms) : 0.0;
    if (ftms && std::isfinite(constant) && constant > 0.0) {
      info.peakWidthEstimator.behavior = qarn::algorithm::PeakWidthBehavior::ftmw;
      info.peakWidthEstimator.parameter = constant;
    } else {
      LoggerStream(logger_, Level::WARN) << "FTMS peak widths cannot be estimated because mandatory variables were not found. "
                                         << "Using default TOF estimation. This may be OK if the qdx file contains measured "
                                            "peak widths.";
    }
  } else {
    // Every family other than 512 and 513 takes this branch, and its width model is chosen from
    // family and revision together.
    info.instrumentType = "oTOF";
    info.peakWidthEstimator =
        qarn::algorithm::makePeakWidthEstimator(static_cast<QARN::InstrumentFamily>(info.instrumentFamily), revision);
  }
  LoggerStream(logger_, Level::DEBUG) << "Detected instrument type '" << info.instrumentType << "'";

  info.segments = readQdxSegmentInformation(*db);
  {
    // A missing row or a NULL value leaves the sample name unchanged; neither is treated as an
    // error.
    CppSQLite3Query q = db->execQuery("SELECT Value from Properties where Key = 'SampleName'");
    if (!q.eof() && !q.fieldIsNull(0)) info.sampleName = q.getStringField(0);
  }
  return nullptr;
}

// Opens the store, then fills the record in an order that matters: the MS1 check comes first, the
// MS/MS kind next, and the instrument check precedes the sample name and segments. Failures here
// are thrown, not reported, except for mixed polarity, which the callback merely hears about.
void InputInfoSource::produceFromFrameStore(MsInputInfo& info, std::string const& folder) {
  LoggerStream(logger_, Level::DEBUG) << "Opening with TdfReader...";
  std::unique_ptr<qarn::io::tims::TdfReader> store;
  std::shared_ptr<CppSQLite3DB> db;
  // Translating the selector belongs to opening: if it throws a standard exception, the event is
  // FileCannotOpen as well, even though the store itself did open.
  try {
    store = std::make_unique<qarn::io::tims::TdfReader>(folder, selector_);
    db = store->getSQLiteDb();
    info.calibrationStateSelector = translateCalibrationStateSelector(selector_, *store, logger_);
  } catch (std::exception const& e) {
    LoggerStream(logger_, Level::ERROR) << "Could not open analysis '" << folder << "' in TdfReader: " << e.what();
    raise(ev::fileCannotOpen, e);
  }

  // Only CorruptDataError is turned into DataCorrupt at the end of this block. Exceptions of other
  // types, such as an SQLite error from the Frames queries, pass to the caller as they are.
  try {
    info.dataFormat = DataFormat::tdf;
    info.numberMsSpectra = countRows(*db, "SELECT count(*) from Frames where MsMsType = 0");
    if (info.numberMsSpectra == 0) {
      LoggerStream(logger_, Level::ERROR) << "No MS1 frames in tdf file '" << fileName_ << "'";
      raise(ev::dataCorrupt);
    }

    // Two nested handlers separate two schema differences. The outer one handles a failing QUELF
    // info query by falling back to the automatic MS/MS count. The inner one handles a failing
    // frame or precursor count once QUELF rows are known to exist; without it, such a store would
    // reach the fallback and be described by FrameMsmsInfo instead.
    try {
      if (countRows(*db, "SELECT count(*) from QuelfFrameMsmsInfo") > 0) {
        try {
          info.numberMsmsSpectra = countRows(*db, "SELECT count(*) from Frames where MsMsType = 8");
          info.numberPrecursors = countRows(*db, "SELECT count(*) from Precursors");
          LoggerStream(logger_, Level::INFO) << "'" << info.analysisName << "' has " << info.numberMsmsSpectra
                                             << " quelf frames and " << info.numberPrecursors << " precursors.";
          // Set only after both counts have succeeded, so a failure in either leaves the type as
          // it was while the handler resets the spectrum count to 0.
          info.msmsType = 8;
        } catch (CppSQLite3Exception const&) {
          info.numberMsmsSpectra = 0;
          LoggerStream(logger_, Level::WARN)
              << "Unsupported precursor schema... trying to go on with numberMsmsScans = 0, but might fail later.";
        }
      } else {
        applyFrameMsmsInfoCount(*db, info);
      }
    } catch (CppSQLite3Exception const&) {
      LoggerStream(logger_, Level::WARN) << "No QuelfFrameMsmsInfo table (old schema?).";
      // This call stands in the handler, so an SQLite error from FrameMsmsInfo is no longer taken
      // for a schema difference and leaves the method.
      applyFrameMsmsInfoCount(*db, info);
    }

    LoggerStream(logger_, Level::DEBUG) << "MsInputInfo.numberMsSpectra = " << info.numberMsSpectra
                                        << ", MsInputInfo.numberMsmsSpectra = " << info.numberMsmsSpectra
                                        << ", MsMsType = " << info.msmsType;
    // The check keeps the extra query over Frames from running when its only use, the trace line,
    // is disabled.
    if (logger_.isEnabled(Level::TRACE)) {
      LoggerStream line(logger_, Level::TRACE);
      line << "MsMs ScanModes: ";
      for (CppSQLite3Query q = db->execQuery("SELECT DISTINCT ScanMode From Frames where MsMsType > 0"); !q.eof();
           q.nextRow()) {
        line << q.getInt64Field(0) << ", ";
      }
    }

    {
      // DISTINCT yields one row per polarity, so a second row proves that the run mixes them. With
      // both "+" and "-" present, the record keeps the polarity of whichever row came first, the
      // callback is informed, and reading continues.
      CppSQLite3Query q = db->execQuery("SELECT DISTINCT Polarity FROM Frames");
      if (!q.eof()) {
        std::string const sign = q.getStringField(0);
        if (sign == "+") {
          info.polarity = "positive";
        } else if (sign == "-") {
          info.polarity = "negative";
        } else {
          // Said here, where the value is read: later it is only a parameter that failed its check.
          std::string const text = "Polarity '" + sign + "' of table Frames in " + fileName_ +
                                   ": the allowed values are '+' (positive) and '-' (negative)";
          LoggerStream(logger_, Level::ERROR) << text;
          // An unknown sign ends the reading even when a callback is set, whereas mixed polarity
          // does not. The text names the value and the table because the file name alone would not
          // show what to look for.
          QARN_THROW(ProcessingEvent(ev::unsuitablePolarity, text));
        }
        q.nextRow();
        if (!q.eof()) {
          LoggerStream(logger_, Level::ERROR) << "Non-constant polarity.";
          if (callback_ != nullptr) callback_->reportEvent(ProcessingEvent(ev::unsuitablePolarity, fileName_));
        }
      }
    }

    // The default must be set before the query: a standard exception, for example because the
    // entry is absent, is swallowed below and leaves this false in place. A value other than 1
    // also means not denoised.
    info.alreadyDenoised = false;
    try {
      info.alreadyDenoised = db->execScalar("select Value from GlobalMetadata where Key = 'DenoisingEnabled'") == 1;
    } catch (std::exception const&) {
      LoggerStream(logger_, Level::INFO)
          << "No information about denoising found, assuming that data has not yet been denoised.";
    }
    // Unlike the denoising entry, family and revision have no fallback: an exception from either
    // query leaves this block, since the width model and the family check depend on them.
    info.instrumentFamily = db->execScalar("select Value from GlobalMetadata where Key = 'InstrumentFamily'");
    int const revision = db->execScalar("select Value from GlobalMetadata where Key = 'InstrumentRevision'");
    info.peakWidthEstimator =
        qarn::algorithm::makePeakWidthEstimator(static_cast<QARN::InstrumentFamily>(info.instrumentFamily), revision);
    // Any family other than 9 is refused here, so the instrument type, sample name and segments
    // are filled only for accepted stores.
    if (info.instrumentFamily != timsInstrumentFamily) raise(ev::unsuitableInstrument);
    info.instrumentType = "oTOF";
    LoggerStream(logger_, Level::DEBUG) << "Detected instrument type '" << info.instrumentType
                                        << "', family = " << info.instrumentFamily << ", revision = " << revision;
    {
      CppSQLite3Query q = db->execQuery("SELECT Value from GlobalMetadata where Key = 'SampleName'");
      if (!q.eof() && !q.fieldIsNull(0)) info.sampleName = q.getStringField(0);
    }
    info.segments = readTdfSegmentInformation(*db);
  } catch (qarn::io::calibration::CorruptDataError const& e) {
    LoggerStream(logger_, Level::ERROR) << "Corrupt data in '" << fileName_ << "': " << e.what();
    // Uses the overload that takes the exception, so the event names the place of the damage,
    // whereas the missing-MS1 case above gives just the file name.
    raise(ev::dataCorrupt, e);
  }
}

}  // namespace qarn::io::mavo
