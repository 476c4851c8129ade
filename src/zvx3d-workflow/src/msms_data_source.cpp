/*
 * Reads the MS/MS spectra of one acquisition, at most one for each call of process. The first
 * enabled call opens the file: SQL checks on the cache decide whether the data is suitable, then a
 * sequential reader and an incremental reader on top of it are built. The sequential reader
 * doubles as the mark that the file is open; it is dropped at the end of the data, and reset drops
 * it too. Failures of opening and reading are logged with the file name and turned into named
 * events. Parameters must be set before the first call, since the file name is used on opening.
 */
#include <zvx3d/msms_data_source.hpp>

#include <ioutils/older_format_failure_event.hpp>

#include <qdx2sql/acquisition_queries.hpp>
#include <qdx2sql/qdx2sql.hpp>

#include <mavo/datatypes/dummy_meta_data.hpp>
#include <mavo/nodes/processing_event.hpp>
#include <parameters/parameter_set.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <sqlite/cppsqlite3.hpp>
#include <sqlite/cppsqlite3_exception.hpp>

#include <new>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace qarn::zvx {

namespace {

using qarn::logging::Level;
using qarn::logging::LoggerStream;
using qarn::mavo::ProcessingEvent;

namespace ev {
// These names are both thrown and announced by getEventList; a name added here has to be added to
// that list as well.
constexpr char const* fileDoesntExist = "FileDoesntExist";
constexpr char const* fileCannotOpen = "FileCannotOpen";
constexpr char const* fileCannotWriteCache = "FileCannotWriteCache";
constexpr char const* dataCorrupt = "DataCorrupt";
constexpr char const* lineSpectraMissing = "LineSpectraMissing";
constexpr char const* unsuitableData = "UnsuitableData";
constexpr char const* msmsReaderError = "MsmsReaderError";
}  // namespace ev

// MsLevel 1 is MS/MS in the cache's numbering (MS is 0).
constexpr char const* kCountUsableSpectra =
    "SELECT COUNT(*) FROM Spectra LEFT JOIN AcquisitionKeys WHERE Spectra.AcquisitionKey = AcquisitionKeys.Id AND "
    "MsLevel = 1 AND LineIndexID NOT NULL AND ScanMode = 2";
// Uses the same filter as the count of usable spectra. Without matching rows it gives 0 and not 1,
// so it is asked only when there are usable spectra.
constexpr char const* kCountAcquisitionModes =
    "SELECT COUNT(DISTINCT AcquisitionMode) FROM Spectra LEFT JOIN AcquisitionKeys WHERE Spectra.AcquisitionKey = "
    "AcquisitionKeys.Id AND MsLevel = 1 AND LineIndexID NOT NULL AND ScanMode = 2;";
// The inner MAX and MIN run over the rows, the outer MAX picks the larger of the two spreads.
// Lower limits all at 100 and upper limits from 1000 to 1050 give 50. ScanMode is not filtered
// here, and without rows the result is NULL.
constexpr char const* kRangeSpread =
    "SELECT MAX(MAX(MzAcqRangeLower)-MIN(MzAcqRangeLower), MAX(MzAcqRangeUpper)-MIN(MzAcqRangeUpper)) FROM Spectra "
    "LEFT JOIN AcquisitionKeys WHERE Spectra.AcquisitionKey = AcquisitionKeys.Id AND MsLevel = 1 AND LineIndexID NOT "
    "NULL;";

// The usable MS/MS line spectra that the reader leaves out: those without a parent spectrum.
constexpr char const* kCountSpectraWithoutParent =
    "SELECT COUNT(*) FROM Spectra LEFT JOIN AcquisitionKeys WHERE Spectra.AcquisitionKey = AcquisitionKeys.Id AND "
    "MsLevel = 1 AND LineIndexID NOT NULL AND ScanMode = 2 AND Parent IS NULL";

/// The instrument families whose MS/MS metadata (parent spectra) the cache interprets.
bool interpretsMsmsOf(int family) {
  // Affects only the wording of the warning about spectra that are left out, not which spectra are
  // read.
  return family == 1 || family == 2 || family == 6 || family == 7 || family == 8 || family == 9;
}

// The same values stand as literals in the queries above. They must change together, or the checks
// would cover other spectra than the reader delivers.
constexpr std::uint8_t kMsmsScanMode = 2;
constexpr std::uint8_t kMsmsLevel = 1;

}  // namespace

MSMSDataSource::MSMSDataSource() : logger_(qarn::logging::Logger::getLogger("qarn.zvx.MsmsSource")) {}

void MSMSDataSource::getParameterDefinition(qarn::mavo::IParameterSet& definition) {
  definition.addParameter("filename", "LC-MS map file name.", std::string(), true);
  definition.addParameter("enable", "turn msms reading on or off", true, false);
}

void MSMSDataSource::getEventList(std::set<std::string>& events) {
  for (char const* name : {ev::fileDoesntExist, ev::fileCannotOpen, ev::fileCannotWriteCache, ev::dataCorrupt,
                           ev::lineSpectraMissing, ev::unsuitableData, ev::msmsReaderError}) {
    events.insert(name);
  }
}

// Both values are fetched before either member is assigned, so a failing lookup leaves the old
// settings complete.
void MSMSDataSource::setParameters(qarn::mavo::IParameterSet const& parameters) {
  auto filename = parameters.getParameterValue<std::string>("filename");
  bool const enable = parameters.getParameterValue<bool>("enable");
  filename_ = std::move(filename);
  enable_ = enable;
}

// Dropping the sequential reader makes the next process call open the file again from the start.
// The incremental reader may stay, as opening replaces it; file name and switch are kept.
void MSMSDataSource::reset() {
  hasMore_ = true;
  delivered_ = false;
  sequentialReader_.reset();
}

// Runs the checked opening and translates its errors. An exception without a matching event leaves
// unchanged.
void MSMSDataSource::open(std::optional<qarn::io::calibration::CalibrationStateSelector> const& selector) {
  // Ends in a throw, so the handlers that call it do not fall through.
  auto failed = [this](char const* event, std::exception const& e) {
    LoggerStream(logger_, Level::ERROR) << "Could not read the MS/MS spectra of '" << filename_ << "': " << e.what();
    QARN_THROW(ProcessingEvent(event, qarn::io::mavo::olderFormatFailureText(e, filename_)));
  };
  try {
    openChecked(selector);
  } catch (ProcessingEvent const&) {
    // Events raised by the suitability checks already have their final name and were logged there;
    // they pass before the general handlers can see them.
    throw;
  } catch (CppSQLite3Exception const& e) {
    failed(ev::dataCorrupt, e);
  } catch (std::exception const& e) {
    // A null result means the error is not one of the known older-format failures; it then goes on
    // to the caller as it is.
    if (char const* const event = qarn::io::mavo::olderFormatFailureEvent(e)) failed(event, e);
    throw;
  }
}

void MSMSDataSource::openChecked(std::optional<qarn::io::calibration::CalibrationStateSelector> const& selector) {
  LoggerStream(logger_, Level::INFO) << "Trying to open " << filename_;
  if (selector) {
    LoggerStream(logger_, Level::DEBUG) << "Using calibration state '" << selector->to_string() << "' to read Msms spectra.";
  } else {
    LoggerStream(logger_, Level::DEBUG) << "Calibration state empty, using instrument calibration to read Msms spectra.";
  }
  qarn::io::Qdx2Sql::CalibrationPrefs calibration;
  calibration.stateSelector = selector;
  calibration.useCalibratorAmi = false;
  qarn::io::Qdx2Sql::VariablesPrefs variables;
  variables.selection = 1;
  variables.requestedVariables = {"MSMS_FragmentationMode_Act"};
  qarn::io::Qdx2Sql facade(filename_, calibration, variables);
  // The shared pointer is fetched while the facade is still whole; further down the facade is
  // moved into the reader.
  std::shared_ptr<CppSQLite3DB> const db = facade.getSQLiteDB();

  auto unsuitable = [this](std::string const& message) {
    LoggerStream(logger_, Level::ERROR) << message;
    QARN_THROW(ProcessingEvent(ev::unsuitableData, std::string()));
  };
  // Zero usable spectra is only a warning and opening goes on; more than one acquisition mode
  // among them is refused.
  long long const usable = db->execScalar(kCountUsableSpectra);
  if (usable == 0) {
    LoggerStream(logger_, Level::WARN)
        << "QDX does not contain MS^2 line spectra with ScanMode = 2. No precursor assignments will be calculated.";
  } else if (db->execScalar(kCountAcquisitionModes) != 1) {
    unsuitable("Non-constant AcquisitionMode.");
  }
  // Said once: spectra without a parent are left out by the reader, never silently.
  if (long long const orphans = usable == 0 ? 0 : db->execScalar(kCountSpectraWithoutParent); orphans != 0) {
    // Looked up only when spectra are left out, because it merely selects the reason given: either
    // no MS1 spectrum precedes them, or the family's parent spectra are not known.
    int const family = qarn::io::readInstrumentFamilyFromSqliteCache(*db);
    LoggerStream(logger_, Level::WARN)
        << orphans << " of " << usable << " MS/MS spectra of '" << filename_ << "' are not read: "
        << (interpretsMsmsOf(family) ? std::string("they have no MS1 spectrum before them")
                                     : "the MS/MS spectra of instrument family " + std::to_string(family) +
                                           " are not read (their parent spectra are not known)")
        << "; no compound is made from them.";
  }

  double spread = 0.0;
  {
    // The inner scope ends the query before the facade that owns the database is moved.
    CppSQLite3Query query = db->execQuery(kRangeSpread);
    // The NULL of an empty selection is read as 0.0, so an acquisition without MS/MS line spectra
    // passes the following check.
    if (!query.eof()) spread = query.getFloatField(0, 0.0);
  }
  LoggerStream(logger_, Level::DEBUG) << "Mass acquisition range varies by " << spread << " Da.";
  // A spread equal to the limit is still accepted.
  if (spread > kAcceptedRangeSpread) {
    std::ostringstream message;
    message << "Mass acquisition range varies too much between spectra (by " << spread << ").";
    unsuitable(message.str());
  }
  LoggerStream(logger_, Level::INFO) << "QDX file okay, data content seems to be suitable for Zorvex MsmsSource.";

  // Takes the facade over by move; it must not be used after this line. From here on process
  // regards the file as open.
  sequentialReader_ = std::make_shared<sequential_reader_type>(std::move(facade), kMsmsScanMode, kMsmsLevel);
  incrementalReader_ =
      std::make_shared<incremental_reader_type>("qarn.io.sequential_peaklist_readers.msms_incremental_reader");
  // Configured once per opening, not per spectrum: the parameter set names the same reader on
  // every call.
  qarn::mavo::ParameterSet parameters("");
  incremental_reader_type::getParameterDefinition(parameters);
  // Both objects share this one reader, so asking the sequential reader for its position tells
  // what the incremental reader will read next.
  parameters.setParameterValue("reader", sequentialReader_);
  incrementalReader_->setParameters(parameters);
}

// After a call, delivered_ says whether precursor and peaklist were filled. The end shows only on
// the call that finds nothing more: that call sets hasMore_ to false and delivers nothing, so
// outputs must not be used on the strength of hasMore_ alone.
void MSMSDataSource::process(std::optional<qarn::io::calibration::CalibrationStateSelector> const& selector,
                             qarn::algorithm::PrecursorInfo& precursor, Peaklist& peaklist) {
  // Cleared first, so that each early return and each exception leaves it false.
  delivered_ = false;
  // When reading is switched off, the file is not touched, and a wrong file name causes no error.
  if (!enable_) {
    hasMore_ = false;
    return;
  }
  // The calibration selector counts only here; a different one passed while the file is open has
  // no effect.
  if (!sequentialReader_) open(selector);
  if (!incrementalReader_) {
    LoggerStream(logger_, Level::ERROR) << "Reader algorithm has not been instantiated. Aborting.";
    hasMore_ = false;
    // Closes the file as well, so a later call would start with a fresh opening and not meet the
    // same half-built state.
    sequentialReader_.reset();
    QARN_THROW(ProcessingEvent(ev::msmsReaderError, "Could not initialize reader for '" + filename_ + "'"));
  }

  // Handed over on each call, because opening creates a new incremental reader that does not know
  // the callback yet.
  incrementalReader_->setAlgorithmCallbackInfo(callback);

  // Needed as an output argument of produce; its value is not used afterwards.
  double retentionTime = 0.0;
  qarn::mavo::DummyMetaData const meta;
  bool produced = false;
  // The spectrum about to be read, for the message of a failure.
  long long const spectrum = sequentialReader_->eof() ? 0 : static_cast<long long>(sequentialReader_->getSpectrumId());
  // The spectrum number was taken before reading, since the reader may have moved on by the time
  // an error arrives. It is 0 when the reader already stood at the end.
  auto failed = [&](char const* event, std::exception const& e) {
    LoggerStream(logger_, Level::ERROR) << "Could not read MS/MS spectrum " << spectrum << " of '" << filename_
                                        << "': " << e.what();
    QARN_THROW(ProcessingEvent(event, qarn::io::mavo::olderFormatFailureText(e, filename_)));
  };
  try {
    produced = incrementalReader_->produce(peaklist, retentionTime, precursor, meta);
  } catch (ProcessingEvent const&) {
    throw;
  } catch (CppSQLite3Exception const& e) {
    failed(ev::dataCorrupt, e);
  } catch (std::logic_error const&) {
    // Logic errors and exhausted memory say nothing about the file. Without these two handlers
    // ahead of the general one, they would be reported as corrupt data.
    throw;
  } catch (std::bad_alloc const&) {
    throw;
  } catch (std::exception const& e) {
    // The older-format errors by their meaning; any other error of reading a spectrum (a block or
    // calibration that cannot be decoded) is damage of the acquisition.
    char const* const event = qarn::io::mavo::olderFormatFailureEvent(e);
    // Differs from open, where an unknown error is passed on: here the file was opened
    // successfully, so a null result becomes "DataCorrupt".
    failed(event != nullptr ? event : ev::dataCorrupt, e);
  }
  // Nothing produced means the end of the data. Releasing the reader gives up its hold on the
  // acquisition without waiting for reset.
  if (!produced) {
    hasMore_ = false;
    sequentialReader_.reset();
    return;
  }
  // Set only after produce succeeded, so the precursor number logged next belongs to a spectrum
  // that was really read.
  delivered_ = true;
  LoggerStream(logger_, Level::DEBUG) << "Read msms spectrum #" << precursor.number;
}

}  // namespace qarn::zvx
