/*
 * Walks a TDF store one spectrum at a time: frames of MsMsType 0 or 2 by Time, or QUELF precursors
 * (type 8) by Id, optionally limited to a time window. The constructor runs open(), which sets up
 * the SQL cursors for the kind and stands on the first spectrum, so the getters work at once and
 * next() moves on until eof(). For type 2 a second cursor moves in step with the frames; for type
 * 8 the precursor cursor is merged with a cursor over its MS/MS frames into current_. Calibrations
 * are cached per spectrum and, by parent frame, across precursors.
 */
#include <sequential-frame-reader/sequential_frame_reader_tdf.hpp>

#include <process-frames/raw_peak.hpp>
#include <process-frames/triple_based_accumulator.hpp>

#include <tims-data-reader/file_path_info.hpp>

#include <calibration-table-reader/checked_row.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/io/calibration/corrupt_data_error.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace qarn::io::tims {

using calibration::CheckedRow;
using calibration::CorruptDataError;
using logging::Level;
using logging::LoggerStream;

namespace {

// Columns of the cursors.
enum FrameColumn { kFrameId = 0, kFramePolarity = 1, kFrameTime = 2, kFrameNumScans = 4 };
// The order must match the select list of precursorSql in open(), because the fields are read by
// position: a column added there in the middle shifts all values after it.
enum PrecursorColumn { kPreId = 0, kPreParent, kPreScanBegin, kPreScanEnd, kPreScanNumber, kPreCharge, kPreMono };
// Positions in infoSql; the last one, kInfoIcc, is the activityColumn that open() appends to the
// select list.
enum InfoColumn { kInfoPrecursor = 0, kInfoFrame, kInfoTime, kInfoEnergy, kInfoIsolationMz, kInfoWidth, kInfoPolarity, kInfoIcc };
// Positions in msmsSql. kMsmsFrame is what requireMsmsInfoRow compares with the frame cursor, so
// it has to stay the frame's own Id.
enum MsmsColumn { kMsmsFrame = 0, kMsmsTime, kMsmsNumScans, kMsmsEnergy, kMsmsCharge, kMsmsWidth, kMsmsTrigger, kMsmsIcc };

// Meant for short numeric formats: "%.17g" needs at most 24 characters, and snprintf would cut a
// longer text at 63.
std::string printfFormat(const char* format, double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// An empty result stands for the whole run: open() then adds no time condition and boundStatement
// binds nothing.
std::optional<std::pair<double, double>> windowOf(const std::optional<RtWindowRow>& row) {
  if (!row) return std::nullopt;
  const auto& interval = row->get<algorithm::tags::RT>();
  return std::make_pair(interval.lower, interval.upper);
}

// The level MSMS selects QUELF frames (8). Type 2 is reached only through the constructors that
// take the number itself.
std::int32_t msmsTypeOf(SequentialReaderMsLevel::type level) { return level == SequentialReaderMsLevel::MSMS ? 8 : 0; }

// As an upper bound this excludes nothing, so an id checked against the range from 0 to here fails
// only when it is negative or no integer.
constexpr std::int64_t kLargestId = std::numeric_limits<std::int64_t>::max();
// Scan numbers are later cast to 32 unsigned bits; a value within this bound survives the cast
// unchanged.
constexpr std::int64_t kLargestScan = std::numeric_limits<std::uint32_t>::max();
constexpr std::int64_t kLargestCharge = 1000;
constexpr double kLargestMz = 1.0e6;
// Used as a range bound it admits every finite double, so the check is about finiteness (and the
// sign, where the lower bound is 0).
constexpr double kLargestReal = std::numeric_limits<double>::max();

/// Every value of a Precursors row that the reader takes, checked once; NULL only for the charge
/// and the monoisotopic m/z, which a store leaves empty where it did not determine them. The scan
/// range comes from `scanRangeTable`, whose rows are named by their precursor.
void checkPrecursorRow(const CppSQLite3Query& row, const char* scanRangeTable) {
  // The id is read before any check because the error messages name the row by it. The checked
  // values are not kept: later code reads the same columns again with the plain getters and relies
  // on this call having come first.
  const std::int64_t id = row.getInt64Field(kPreId);
  const CheckedRow checked(row, "Precursors", "Id", id);
  checked.integer(kPreId, "Id", 0, kLargestId);
  // Errors about the scan range must point at the table that holds it. A Precursors row is found
  // by its Id, a QuelfFrameMsMsInfo row by its Precursor column, so the key's name changes with
  // the table.
  const CheckedRow range(row, scanRangeTable, std::strcmp(scanRangeTable, "Precursors") == 0 ? "Id" : "Precursor", id);
  range.integer(kPreScanBegin, "ScanNumBegin", 0, kLargestScan);
  range.integer(kPreScanEnd, "ScanNumEnd", 0, kLargestScan);
  checked.real(kPreScanNumber, "ScanNumber", 0.0, static_cast<double>(kLargestScan));
  checked.integerOrNull(kPreCharge, "Charge", 0, kLargestCharge, 0);
  checked.realOrNull(kPreMono, "MonoisotopicMz", 0.0, kLargestMz, 0.0);
}

/// Every value of a QuelfFrameMsMsInfo row (joined with its frame) that the reader takes.
void checkPrecursorInfoRow(const CppSQLite3Query& row) {
  const std::int64_t frame = row.getInt64Field(kInfoFrame);
  const CheckedRow checked(row, "QuelfFrameMsMsInfo", "Frame", frame, "Precursor", row.getInt64Field(kInfoPrecursor));
  // The energy may be negative and is bounded on both sides by the largest double, whereas m/z and
  // width start at 0.
  checked.real(kInfoEnergy, "CollisionEnergy", -kLargestReal, kLargestReal);
  checked.real(kInfoIsolationMz, "IsolationMz", 0.0, kLargestMz);
  checked.real(kInfoWidth, "IsolationWidth", 0.0, kLargestMz);
  // Time comes from the joined frame, so a bad value is reported as a fault of the Frames row and
  // not of the QuelfFrameMsMsInfo row.
  CheckedRow(row, "Frames", "Id", frame).real(kInfoTime, "Time", 0.0, kLargestReal);
}

[[noreturn]] void throwEof() { QARN_THROW(std::runtime_error("EOF. There is no 'current spectrum'.")); }

}  // namespace

// Exactly "+" gives 1 and any other text gives -1. The result is never 0, which leaves 0 free to
// mean "not read yet" in polarity_.
int polarityToInt(const std::string& polarity) { return polarity == "+" ? 1 : -1; }

SequentialFrameReaderTDF::SequentialFrameReaderTDF(const boost::filesystem::path& analysisDirectory,
                                                   std::optional<calibration::CalibrationStateSelector> selector,
                                                   std::int32_t msmsType, const std::optional<RtWindowRow>& window)
    : SequentialFrameReaderTDF(TdfReader(analysisDirectory, std::move(selector)), msmsType, window) {}

SequentialFrameReaderTDF::SequentialFrameReaderTDF(const boost::filesystem::path& analysisDirectory,
                                                   std::optional<calibration::CalibrationStateSelector> selector,
                                                   SequentialReaderMsLevel::type level,
                                                   const std::optional<RtWindowRow>& window)
    : SequentialFrameReaderTDF(analysisDirectory, std::move(selector), msmsTypeOf(level), window) {}

// The other constructors end here. The members must be set before open() runs, since it reads
// msmsType_ and window_ to build its statements; an exception from open() leaves no reader behind.
SequentialFrameReaderTDF::SequentialFrameReaderTDF(TdfReader&& reader, std::int32_t msmsType,
                                                   const std::optional<RtWindowRow>& window)
    : reader_(std::move(reader)),
      msmsType_(msmsType),
      window_(windowOf(window)),
      logger_(logging::Logger::getLogger("qarn.io.tims.SequentialFrameReaderTDF")) {
  // The store's tables are read here: their errors name the database (unless they name another file).
  withFilePath(reader_.getDatabasePath(), [&] { open(); });
}

// Checks the schema, then prepares the cursors for the kind of spectrum. db_ has to be set before
// the first call of countOf, boundStatement or hasColumn, which all go through it.
void SequentialFrameReaderTDF::open() {
  parentCalibration_ = ParentCalibration();
  mzCache_.reset();
  mobilityCache_.reset();
  polarity_ = 0;
  db_ = reader_.getSQLiteDb();

  const std::optional<std::string> schemaType = reader_.getGlobalMetadatum("SchemaType");
  if (!schemaType || *schemaType != "TDF") {
    QARN_THROW(std::runtime_error("SequentialFrameReaderTdf does not support non-tdf formats."));
  }
  const std::optional<std::string> major = reader_.getGlobalMetadatum("SchemaVersionMajor");
  const std::optional<std::string> minor = reader_.getGlobalMetadatum("SchemaVersionMinor");
  // Text that does not start with a number gives 0 and is refused below as older than 1.0. The
  // minor version must be present, but its value is only logged.
  const long majorNumber = major ? std::strtol(major->c_str(), nullptr, 10) : 0;
  if (!major || !minor || majorNumber < 1) {
    QARN_THROW(std::runtime_error("SequentialFrameReaderTdf does not support TDF before version 1.0."));
  }
  if (majorNumber > 3) QARN_THROW(std::runtime_error("SequentialFrameReaderTdf does not support TDF after version 3.0"));
  LoggerStream(logger_, Level::DEBUG) << "TDF version " << *major << "." << *minor;
  if (const auto description = reader_.getGlobalMetadatum("Description")) {
    LoggerStream(logger_, Level::DEBUG) << "TDF description: '" << *description << "'";
  }
  if (msmsType_ != 0 && msmsType_ != 2 && msmsType_ != 8) {
    QARN_THROW(std::runtime_error("Unsupported MsMsType " + std::to_string(msmsType_) + "."));
  }

  // The window's bounds are bound as parameters ?1 and ?2 of every statement that filters on
  // time; only the program's own numbers and identifiers are pasted into the text.
  std::string frameFilter = " WHERE MsMsType = " + std::to_string(msmsType_);
  std::string timeFilter;
  // Both bounds are exclusive: with a window from 60 to 120 a frame at exactly 60 or 120 is not
  // selected. The same condition goes into two filters because the QUELF statements restrict the
  // time but not the MsMsType.
  if (window_) {
    const std::string bounds = " Time > ?1 AND Time < ?2";
    frameFilter += " AND " + bounds;
    timeFilter = " WHERE " + bounds;
  }
  const std::string countSql = "SELECT count(*) FROM Frames " + frameFilter;
  LoggerStream(logger_, Level::TRACE) << "initial numFrames query: '" << countSql << "'" << windowText();
  frameCount_ = countOf(countSql);
  // The select list must agree with FrameColumn. Ordering by Time is what lets the type 2 info
  // cursor, ordered the same way, run in step with this one.
  const std::string frameSql = "SELECT Id, Polarity, Time, TimsId, NumScans from Frames " + frameFilter + " ORDER BY Time";

  if (msmsType_ == 0) {
    precursorCount_ = 0;
    framesStatement_ = boundStatement(frameSql);
    frames_ = framesStatement_.execQuery();
    return;
  }
  // frameCount_ already respects the window, so this also covers a store whose QUELF frames all
  // lie outside it. precursors_ stays empty, which eof() takes as the end.
  if (msmsType_ == 8 && frameCount_ == 0) {
    // Without a selected QUELF frame there is no precursor to serve. The QUELF tables are not
    // queried then: stores of older schemas with automatic MS/MS frames only lack them.
    precursorCount_ = 0;
    return;
  }
  // Without such a property the id falls back to 0, and the joins below then look for rows of
  // property 0.
  const int propertyId =
      db_->execScalar("SELECT Id from PropertyDefinitions where PermanentName = \"IMSICC_Active\"", 0);
  LoggerStream(logger_, Level::TRACE) << "IMSICC_Active property Id is " << propertyId;
  const std::string groupJoin = " JOIN GroupProperties gp on f.PropertyGroup = gp.PropertyGroup ";
  const std::string propertyCondition = " AND gp.Property = " + std::to_string(propertyId);
  const std::string activityColumn = ", gp.value as IccActive";

  if (msmsType_ == 8) {
    // The rows are not used. The query is run because CppSQLite throws when the table cannot be
    // read, so the failure appears here, before the longer statements.
    db_->execQuery("SELECT * FROM Precursors");
    LoggerStream(logger_, Level::DEBUG) << "Found Precursor table.";
    requireFramesOfQuelfInfo();
    // Schemas differ in which of the two tables holds the scan range. The statements name the
    // column without a table, so SQLite finds it in either; this name serves the error messages of
    // checkPrecursorRow.
    scanRangeTable_ = hasColumn("Precursors", "ScanNumBegin") ? "Precursors" : "QuelfFrameMsMsInfo";
    const std::string countPrecursors =
        "SELECT count(distinct p.Id) FROM Precursors p join QuelfFrameMsMsInfo m on p.Id = m.Precursor join Frames f on "
        "f.Id = m.Frame " +
        timeFilter;
    LoggerStream(logger_, Level::TRACE) << "numPrecursors query: '" << countPrecursors << "'";
    precursorCount_ = countOf(countPrecursors);
    // The join yields one row per MS/MS frame, and distinct folds equal ones: three frames with
    // the same scan range give the precursor once. ORDER BY pre.Id is needed by the merge in
    // preparePrecursor.
    const std::string precursorSql =
        "SELECT distinct pre.Id, Parent, ScanNumBegin, ScanNumEnd, ScanNumber, Charge, MonoisotopicMz FROM Precursors pre "
        "JOIN QuelfFrameMsMsInfo fmmi on fmmi.Precursor = pre.Id JOIN Frames f on f.Id = fmmi.Frame " +
        timeFilter + " ORDER BY pre.Id";
    LoggerStream(logger_, Level::TRACE) << "Precursors query: '" << precursorSql << "'";
    precursorsStatement_ = boundStatement(precursorSql);
    precursors_ = precursorsStatement_.execQuery();
    // The window applies in the inner select only, so a selected precursor keeps all its frames:
    // with a window from 60 to 120, one with frames at 119 and 121 gets both. The join with
    // GroupProperties drops frames whose group has no row for the property, which is how a
    // selected precursor can end up without info rows. The order must be the same as in
    // precursorSql.
    const std::string infoSql =
        "SELECT pa.Precursor, f.Id, f.Time, CollisionEnergy, IsolationMz, IsolationWidth, f.Polarity" + activityColumn +
        " from QuelfFrameMsMsInfo pa join Frames f on f.Id = pa.Frame " + groupJoin +
        " WHERE pa.Precursor in  ( SELECT distinct pre.Id FROM Precursors pre JOIN QuelfFrameMsMsInfo fmmi on "
        "fmmi.Precursor = pre.Id  JOIN Frames f on f.Id = fmmi.Frame " +
        timeFilter + ") " + propertyCondition + " ORDER by pa.Precursor";
    LoggerStream(logger_, Level::TRACE) << "Precursor info query: '" << infoSql << "'";
    precursorInfoStatement_ = boundStatement(infoSql);
    precursorInfo_ = precursorInfoStatement_.execQuery();
    // The first precursor is prepared at once, because the getters read current_ without preparing
    // anything; a corrupt first row therefore fails the constructor.
    if (!precursors_->eof()) preparePrecursor();
    return;
  }

  // In this mode each selected frame counts as one precursor, and its description comes from
  // FrameMsMsInfo.
  precursorCount_ = frameCount_;
  const std::string msmsSql =
      "SELECT Frame, f.Time, f.numScans, CollisionEnergy, PrecursorCharge, IsolationWidth, TriggerMass" +
      activityColumn + " FROM FrameMsMsInfo fmmi JOIN Frames f on f.Id = fmmi.Frame " + groupJoin + frameFilter +
      propertyCondition + " ORDER by f.Time";
  LoggerStream(logger_, Level::TRACE) << "MsmsInfo query: '" << msmsSql << "'";
  // With no frame selected the table is not queried and msmsInfo_ stays empty, which next() and
  // requireMsmsInfoRow test for.
  if (frameCount_ != 0) {
    msmsStatement_ = boundStatement(msmsSql);
    msmsInfo_ = msmsStatement_.execQuery();
  }
  framesStatement_ = boundStatement(frameSql);
  frames_ = framesStatement_.execQuery();
}

// Field 1 of a TABLE_INFO row is the column's name. The comparison ignores case, as SQLite does
// for column names. A table that does not exist yields no rows and so gives false.
bool SequentialFrameReaderTDF::hasColumn(const char* table, const char* column) const {
  // The table name is the program's own identifier.
  CppSQLite3Query columns = db_->execQuery(std::string("PRAGMA TABLE_INFO(") + table + ")");
  for (; !columns.eof(); columns.nextRow()) {
    if (sqlite3_stricmp(columns.getStringField(1, ""), column) == 0) return true;
  }
  return false;
}

// quote() makes the offending value readable in the message whatever its type: a NULL shows as
// NULL and text appears in quotes. One bad row is enough to refuse the store, hence LIMIT 1.
void SequentialFrameReaderTDF::requireFramesOfQuelfInfo() const {
  // The statements below join the rows with their frames: a row whose Frame is no frame's Id
  // would vanish from them, and its precursor lose a frame without a word.
  CppSQLite3Query q = db_->execQuery(
      "SELECT quote(m.Precursor), quote(m.Frame) FROM QuelfFrameMsMsInfo m WHERE typeof(m.Frame) != 'integer' OR "
      "NOT EXISTS (SELECT 1 FROM Frames f WHERE f.Id = m.Frame) LIMIT 1");
  if (q.eof()) return;
  QARN_THROW(CorruptDataError(std::string("Field Frame of table QuelfFrameMsMsInfo, row Precursor ") +
                              q.getStringField(0, "") + ", is " + q.getStringField(1, "") +
                              ": the Id of a row of Frames is needed."));
}

// With a window set, the text must contain ?1 and ?2, since both are bound; without one it must
// contain neither. The statement has to outlive the query made from it, so open() keeps the
// statements as members beside their cursors.
CppSQLite3Statement SequentialFrameReaderTDF::boundStatement(const std::string& sql) const {
  CppSQLite3Statement statement = db_->compileStatement(sql);
  if (window_) {
    statement.bind(1, window_->first);
    statement.bind(2, window_->second);
  }
  return statement;
}

// For statements whose first field is a count. They go through the same binding as the cursors, so
// counts and rows refer to the same window.
std::uint32_t SequentialFrameReaderTDF::countOf(const std::string& sql) const {
  CppSQLite3Statement statement = boundStatement(sql);
  CppSQLite3Query query = statement.execQuery();
  const long long count = query.eof() ? 0 : query.getInt64Field(0);
  query.finalize();
  return static_cast<std::uint32_t>(count);
}

// Seventeen significant digits identify a double exactly, so the logged bounds can be used to
// repeat the query; 0.1 shows as 0.10000000000000001.
std::string SequentialFrameReaderTDF::windowText() const {
  if (!window_) return {};
  return " with ?1 = " + printfFormat("%.17g", window_->first) + ", ?2 = " + printfFormat("%.17g", window_->second);
}

// For type 8 an unset cursor counts as the end, because open() creates none when no QUELF frame is
// selected.
bool SequentialFrameReaderTDF::eof() const { return msmsType_ == 8 ? (!precursors_ || precursors_->eof()) : frames_.eof(); }

void SequentialFrameReaderTDF::throwIfEof() const {
  if (eof()) throwEof();
}

// The two caches and the polarity belong to the spectrum being left and must go before the cursor
// moves. parentCalibration_ stays, since it is keyed by parent frame and still serves a next
// precursor with the same parent.
void SequentialFrameReaderTDF::next() {
  throwIfEof();
  mzCache_.reset();
  mobilityCache_.reset();
  polarity_ = 0;
  if (msmsType_ == 8) {
    withFilePath(reader_.getDatabasePath(), [&] { nextPrecursor(); });
    return;
  }
  frames_.nextRow();
  // Moves the info cursor in step with the frames. Should the two drift apart, requireMsmsInfoRow
  // notices it by the frame id.
  if (msmsType_ == 2 && msmsInfo_ && !msmsInfo_->eof()) msmsInfo_->nextRow();
}

// The summary is logged when the cursor passes the last precursor. next() refuses to run at the
// end, so it appears once, and not at all if the caller stops earlier.
void SequentialFrameReaderTDF::nextPrecursor() {
  precursors_->nextRow();
  if (!precursors_->eof()) {
    preparePrecursor();
    return;
  }
  if (precursorsWithoutFrames_ > 0) {
    LoggerStream(logger_, Level::WARN) << precursorsWithoutFrames_ << " of " << precursorsSeen_ << " precursors of "
                                       << reader_.getDatabasePath() << " have no MS/MS frames and give no MS/MS spectrum"
                                       << (precursorsWithoutFrames_ == precursorsSeen_
                                               ? ": every MS/MS spectrum of the run is dropped."
                                               : ".");
  }
}

// One step of a merge between two cursors sorted by precursor id. With precursors 3, 4, 5 and info
// rows for 3, 3, 5, precursor 3 takes two rows; 4 finds the row of 5, leaves it in place and is
// reported without frames; 5 then takes it.
void SequentialFrameReaderTDF::preparePrecursor() {
  const std::int64_t id = precursors_->getInt64Field(kPreId);
  if (precursors_->fieldIsNull(kPreParent)) {
    QARN_THROW(std::runtime_error("Unsupported analysis, NULL values for Precursor Parent are not supported"));
  }
  CheckedRow(*precursors_, "Precursors", "Id", id).integer(kPreParent, "Parent", 0, kLargestId);
  checkPrecursorRow(*precursors_, scanRangeTable_);
  // Starting from an empty record matters: quelfInfo stays unset for a precursor without frames,
  // and the code that sums frames tests just that.
  current_ = algorithm::PrecursorInfo();
  current_.fragmentationMode = 0;
  // Filled before the info rows are matched, so getPrecursorScanRange answers for a precursor
  // without frames too. The casts are exact because checkPrecursorRow has bounded both values.
  scanRange_ = {static_cast<std::uint32_t>(precursors_->getInt64Field(kPreScanBegin)),
                static_cast<std::uint32_t>(precursors_->getInt64Field(kPreScanEnd))};
  precursorIccActive_ = 0;
  precursorIccFrame_ = 0;
  precursorHasFrames_ = false;

  // Info rows are ordered by precursor: rows of ids below this one belong to nothing selected
  // here and are passed; a row of a higher id means this precursor has none of its own.
  while (!precursorInfo_->eof() && precursorInfo_->getInt64Field(kInfoPrecursor) < id) precursorInfo_->nextRow();
  ++precursorsSeen_;
  if (precursorInfo_->eof() || precursorInfo_->getInt64Field(kInfoPrecursor) != id) {
    ++precursorsWithoutFrames_;
    LoggerStream(logger_, Level::WARN) << "There are no frames for the current precursor #" << id << " ("
                                       << reader_.getDatabasePath() << "): it gives no MS/MS spectrum.";
    // NaN marks what is unknown without frames, so that it cannot be mistaken for a measured 0.
    // The number and the charge come from the precursor's own row and remain usable.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    current_.number = static_cast<unsigned long>(id);
    polarity_ = 0;
    current_.charge = static_cast<int>(precursors_->getIntField(kPreCharge));
    current_.rt = current_.collisionEnergy = current_.monoisotopicMz = current_.isolationMz = nan;
    current_.isolationIndex = current_.isolationWindowLower = current_.isolationWindowUpper = nan;
    return;
  }
  checkPrecursorInfoRow(*precursorInfo_);
  // Must precede makeQuelfPrecursorInfo, which takes the sign of the charge from polarity_.
  polarity_ = polarityToInt(precursorInfo_->getStringField(kInfoPolarity));
  // Copied now because the loop below moves the cursor past this precursor's rows, while
  // getNormalizationTypeForFrame asks for them later.
  precursorIccActive_ = precursorInfo_->getInt64Field(kInfoIcc);
  precursorIccFrame_ = precursorInfo_->getInt64Field(kInfoFrame);
  // Needs the cursor on the first row of the precursor, from which time, energy and isolation
  // values are taken, and creates the quelfInfo that the loop appends to. The flag is set after
  // it, so it never vouches for an unfinished record.
  makeQuelfPrecursorInfo();
  precursorHasFrames_ = true;
  // The first row was checked above, and each further one is checked right after the step that
  // reaches it, before its values are used. The loop ends on the first row of a higher id, where
  // the next precursor's merge starts.
  do {
    current_.quelfInfo->msmsFrameIds.push_back(static_cast<unsigned long>(precursorInfo_->getInt64Field(kInfoFrame)));
    polarity_ = polarityToInt(precursorInfo_->getStringField(kInfoPolarity));
    precursorInfo_->nextRow();
    if (!precursorInfo_->eof() && precursorInfo_->getInt64Field(kInfoPrecursor) == id) checkPrecursorInfoRow(*precursorInfo_);
  } while (!precursorInfo_->eof() && precursorInfo_->getInt64Field(kInfoPrecursor) == id);
}

// Holds the calibrations of one parent frame and reloads when another is asked for. The id is
// stored last, after both transformations have loaded. The returned reference is to the cache
// itself, so a call with another parent changes what it shows.
const SequentialFrameReaderTDF::ParentCalibration& SequentialFrameReaderTDF::parentCalibration(std::int64_t parent) const {
  if (parentCalibration_.frame != parent) {
    parentCalibration_ = ParentCalibration();
    parentCalibration_.raw = reader_.getRawMzTrafo(parent, false);
    parentCalibration_.current = reader_.getMzTrafo(parent, false);
    parentCalibration_.frame = parent;
  }
  return parentCalibration_;
}

void SequentialFrameReaderTDF::makeQuelfPrecursorInfo() {
  const std::int64_t parent = precursors_->getInt64Field(kPreParent);
  const ParentCalibration& calibration = parentCalibration(parent);
  // Isolation centre, window bounds and index below all derive from this recalibrated value, so
  // they stay consistent with each other.
  const double isolationMz =
      recalibrateMz(calibration.raw, calibration.current, parent, precursorInfo_->getFloatField(kInfoIsolationMz));
  const double monoisotopicMz = recalibrateMz(calibration.raw, calibration.current, parent, precursors_->getFloatField(kPreMono));
  if (!mzCache_) mzCache_ = calibration.current;
  const double isolationIndex = mzCache_->MassToDIndex(isolationMz);
  // A NULL charge reads as 0 and keeps that value under either polarity; a stored 2 becomes -2 in
  // negative mode.
  std::int32_t charge = precursors_->getIntField(kPreCharge);
  if (polarity_ == -1) charge = -charge;
  const double width = precursorInfo_->getFloatField(kInfoWidth);

  current_.number = static_cast<unsigned long>(precursors_->getInt64Field(kPreId));
  current_.rt = precursorInfo_->getFloatField(kInfoTime);
  current_.collisionEnergy = precursorInfo_->getFloatField(kInfoEnergy);
  current_.charge = charge;
  current_.monoisotopicMz = monoisotopicMz;
  current_.isolationMz = isolationMz;
  current_.isolationIndex = isolationIndex;
  // The stored width is the full window: a centre of 500 with width 2 gives 499 to 501.
  current_.isolationWindowLower = isolationMz - width / 2;
  current_.isolationWindowUpper = isolationMz + width / 2;
  current_.fragmentationMode = 1;

  if (!mobilityCache_) {
    // Loaded on first need, into the entry that the call of parentCalibration above has made the
    // one of this parent, so precursors with the same parent share it.
    if (!parentCalibration_.mobility) parentCalibration_.mobility = getMobilityTransformator(static_cast<std::uint64_t>(parent));
    mobilityCache_ = parentCalibration_.mobility;
  }
  algorithm::QuelfInfo quelf;
  quelf.parentFrameId = static_cast<unsigned long>(parent);
  // ScanNumber is a real number, so the peak may lie between two scans.
  quelf.peakMobility = mobilityCache_->scanNumberToOneOverK0(precursors_->getFloatField(kPreScanNumber));
  // The ends are crossed on purpose: 1/K0 falls as the scan number rises, so the last scan gives
  // the lower mobility and the first scan the upper one.
  quelf.mobilityWindowLower =
      mobilityCache_->scanNumberToOneOverK0(static_cast<double>(precursors_->getInt64Field(kPreScanEnd)));
  quelf.mobilityWindowUpper =
      mobilityCache_->scanNumberToOneOverK0(static_cast<double>(precursors_->getInt64Field(kPreScanBegin)));
  current_.quelfInfo = std::move(quelf);
}

// For a precursor this is the Time of its first info row, or NaN when it has none.
double SequentialFrameReaderTDF::getRT() const {
  throwIfEof();
  return msmsType_ == 8 ? current_.rt : frames_.getFloatField(kFrameTime);
}

// For a precursor this is the first of its MS/MS frames, not the parent frame. Without frames
// there is no id to give, so it throws even though eof() is false.
std::int64_t SequentialFrameReaderTDF::getFrameId() const {
  throwIfEof();
  if (msmsType_ != 8) return frames_.getInt64Field(kFrameId);
  if (!precursorHasFrames_) {
    QARN_THROW(std::runtime_error("Precursor #" + std::to_string(current_.number) + " has no frames."));
  }
  return static_cast<std::int64_t>(current_.quelfInfo->msmsFrameIds.front());
}

// The check comes first because quelfInfo is unset for a precursor without frames. Calibrations of
// a QUELF spectrum are looked up by this frame.
std::int64_t SequentialFrameReaderTDF::parentFrame() const {
  if (!precursorHasFrames_) {
    QARN_THROW(std::runtime_error("Precursor #" + std::to_string(current_.number) + " has no frames."));
  }
  return static_cast<std::int64_t>(current_.quelfInfo->parentFrameId);
}

std::int32_t SequentialFrameReaderTDF::getPolarity() const {
  throwIfEof();
  // Frames are read lazily and the result is kept until next(). For type 8 preparePrecursor has
  // already set the value.
  if (polarity_ == 0 && msmsType_ != 8) polarity_ = polarityToInt(frames_.getStringField(kFramePolarity));
  // A precursor without info rows has no polarity of its own: it counts as positive.
  return polarity_ == 0 ? 1 : polarity_;
}

// Has to run before any read from msmsInfo_. If frame 12 lacks its info row, the cursor stands on
// the row of 13; comparing the ids turns this into an error instead of describing frame 12 with
// the values of 13.
void SequentialFrameReaderTDF::requireMsmsInfoRow() const {
  if (!msmsInfo_ || msmsInfo_->eof()) {
    QARN_THROW(std::runtime_error(
        "Unexpected error: EOF in msms info table. Number of msms info line != number of spectra."));
  }
  const std::int64_t frame = frames_.getInt64Field(kFrameId);
  if (msmsInfo_->getInt64Field(kMsmsFrame) != frame) {
    QARN_THROW(CorruptDataError("MS/MS information of frame " + std::to_string(frame) +
                                " is missing or out of order (the row found is of frame " +
                                std::to_string(msmsInfo_->getInt64Field(kMsmsFrame)) + ")."));
  }
}

// The stored charge has no sign; the polarity supplies it. The type 8 row was range-checked in
// preparePrecursor, while the type 2 row is checked here on each call.
std::int32_t SequentialFrameReaderTDF::getCharge() const {
  throwIfEof();
  std::int32_t charge = 0;
  if (msmsType_ == 8) {
    charge = precursors_->getIntField(kPreCharge);
  } else if (msmsType_ == 2) {
    requireMsmsInfoRow();
    // A trigger without a determined charge leaves it NULL.
    charge = static_cast<std::int32_t>(CheckedRow(*msmsInfo_, "FrameMsMsInfo", "Frame", msmsInfo_->getInt64Field(kMsmsFrame))
                                           .integerOrNull(kMsmsCharge, "PrecursorCharge", 0, kLargestCharge, 0));
  } else {
    QARN_THROW(std::runtime_error("No precursor charge for MS1 frames."));
  }
  return getPolarity() == -1 ? -charge : charge;
}

// QUELF precursors return the record prepared by preparePrecursor. For type 2 it is built on each
// call, with the frame id as number and the recalibrated TriggerMass as both monoisotopic and
// isolation m/z, since the row offers no separate value.
algorithm::PrecursorInfo SequentialFrameReaderTDF::getMsmsInfo() const {
  throwIfEof();
  if (msmsType_ == 0) QARN_THROW(std::runtime_error("Cannot produce PrecursorInfo for MS1 spectra (Reader is MS1 mode!)"));
  if (msmsType_ == 8) return current_;
  requireMsmsInfoRow();
  const std::int64_t frame = msmsInfo_->getInt64Field(kMsmsFrame);
  const CheckedRow row(*msmsInfo_, "FrameMsMsInfo", "Frame", frame);
  const double mz = recalibrateMz(reader_, frame, row.real(kMsmsTrigger, "TriggerMass", 0.0, kLargestMz));
  const double width = row.real(kMsmsWidth, "IsolationWidth", 0.0, kLargestMz);
  algorithm::PrecursorInfo info;
  info.number = static_cast<unsigned long>(frame);
  info.rt = CheckedRow(*msmsInfo_, "Frames", "Id", frame).real(kMsmsTime, "Time", 0.0, kLargestReal);
  info.collisionEnergy = row.real(kMsmsEnergy, "CollisionEnergy", -kLargestReal, kLargestReal);
  info.charge = getCharge();
  info.monoisotopicMz = mz;
  info.isolationMz = mz;
  info.isolationIndex = getTransformator(false)->MassToDIndex(mz);
  info.isolationWindowLower = mz - width / 2;
  info.isolationWindowUpper = mz + width / 2;
  info.fragmentationMode = 1;
  return info;
}

std::pair<std::uint32_t, std::uint32_t> SequentialFrameReaderTDF::getPrecursorScanRange() const {
  throwIfEof();
  if (msmsType_ != 8) QARN_THROW(std::runtime_error("Scan ranges belong to QUELF precursors only."));
  return scanRange_;
}

// Raw is chosen only when the property's value is exactly 1. For a precursor the first info row
// decides for all its frames, so a sum never mixes two normalizations.
NormalizationType SequentialFrameReaderTDF::getNormalizationTypeForFrame() const {
  throwIfEof();
  std::int64_t icc = 0;
  std::int64_t frame = 0;
  if (msmsType_ == 2) {
    requireMsmsInfoRow();
    icc = msmsInfo_->getInt64Field(kMsmsIcc);
    frame = msmsInfo_->getInt64Field(kMsmsFrame);
  } else if (msmsType_ == 8) {
    icc = precursorIccActive_;
    frame = precursorIccFrame_;
  } else {
    return NormalizationType::Default;
  }
  if (icc != 1) return NormalizationType::Default;
  LoggerStream(logger_, Level::TRACE) << "Precursor #" << (msmsType_ == 8 ? current_.number : 0) << ", Frame #" << frame
                                      << ": NormalizationType::Raw";
  return NormalizationType::Raw;
}

qarn::calibration::ICalibrationTransformatorConstPtr SequentialFrameReaderTDF::getTransformator(
    bool withTemperatureInfo) const {
  throwIfEof();
  if (msmsType_ == 8) {
    const std::int64_t parent = parentFrame();
    // The cached transformation was loaded without temperature information, so it can answer only
    // that form of the request. For QUELF the parent frame's calibration is used, not that of an
    // MS/MS frame.
    if (!withTemperatureInfo && parentCalibration_.frame == parent) return parentCalibration_.current;
    return reader_.getMzTrafo(parent, withTemperatureInfo);
  }
  return reader_.getMzTrafo(frames_.getInt64Field(kFrameId), withTemperatureInfo);
}

// Depends on the polarity alone, so it also works for a precursor without frames, which counts as
// positive.
qarn::calibration::ICalibrationTransformatorConstPtr SequentialFrameReaderTDF::getReferenceTransformator() const {
  throwIfEof();
  return reader_.getReferenceMzTrafo(getPolarity() != 1);
}

// Keeps the result until next(). For type 8 makeQuelfPrecursorInfo has normally filled the cache
// already; a precursor without frames has none, and parentFrame() throws for it.
std::shared_ptr<const qarn::calibration::tims::ITransformator> SequentialFrameReaderTDF::getMobilityTransformator() const {
  throwIfEof();
  if (!mobilityCache_) {
    const std::int64_t frame = msmsType_ == 8 ? parentFrame() : frames_.getInt64Field(kFrameId);
    mobilityCache_ = getMobilityTransformator(static_cast<std::uint64_t>(frame));
  }
  return mobilityCache_;
}

// Loads anew on each call and never returns null. The result becomes a shared pointer so that the
// spectrum's cache, the parent's cache and callers can hold the same object.
std::shared_ptr<const qarn::calibration::tims::ITransformator> SequentialFrameReaderTDF::getMobilityTransformator(
    std::uint64_t frameId) const {
  std::unique_ptr<qarn::calibration::tims::ITransformator> t = reader_.getMobTrafo(static_cast<std::int64_t>(frameId));
  if (!t) {
    // Only the store's own tables leave a frame without mobility calibration.
    withFilePath(reader_.getDatabasePath(), [&] {
      withFrameId(static_cast<std::int64_t>(frameId), [&] {
        QARN_THROW(CorruptDataError("No mobility calibration for frame " + std::to_string(frameId) + "."));
      });
    });
  }
  return std::shared_ptr<const qarn::calibration::tims::ITransformator>(std::move(t));
}

std::uint32_t SequentialFrameReaderTDF::numScansOf(std::int64_t frameId) const {
  return withFilePath(reader_.getDatabasePath(), [&] {
    return withFrameId(frameId, [&] {
      CppSQLite3Statement statement = db_->compileStatement("SELECT NumScans FROM Frames WHERE Id = ?");
      statement.bind(1, static_cast<long long>(frameId));
      CppSQLite3Query query = statement.execQuery();
      if (query.eof()) QARN_THROW(CorruptDataError("Frame " + std::to_string(frameId) + " does not exist."));
      // NULL and text would read as 0 scans: the frame would be lost without a word.
      const long long scans = query.fieldDataType(0) == SQLITE_INTEGER ? query.getInt64Field(0) : -1;
      // The -1 given to a value that is no integer fails here together with real negatives, so
      // NULL, text and out-of-range counts end in one error.
      if (scans < 0 || scans > std::numeric_limits<std::uint32_t>::max()) {
        QARN_THROW(CorruptDataError("Frame " + std::to_string(frameId) + " has an invalid NumScans."));
      }
      return static_cast<std::uint32_t>(scans);
    });
  });
}

void SequentialFrameReaderTDF::requireScansOfFrame(std::int64_t frameId, std::uint32_t scanEnd) const {
  // The range comes from the precursor's rows: a range beyond the frame's scans is their fault,
  // not the binary file's.
  const std::int64_t scans = reader_.getFrameInfo(frameId).numScans;
  // A negative count gives nothing to compare with and is passed over. The end is exclusive: in a
  // frame of 927 scans an end of 927 is accepted and 928 throws.
  if (scans < 0 || scanEnd <= scans) return;
  withFilePath(reader_.getDatabasePath(), [&] {
    withFrameId(frameId, [&] {
      QARN_THROW(CorruptDataError("Scan range of precursor " + std::to_string(current_.number) + " ends at scan " +
                                  std::to_string(scanEnd) + ", beyond the " + std::to_string(scans) +
                                  " scans of frame " + std::to_string(frameId) + "."));
    });
  });
}

// Covers all frames of the precursor before the first is read, so a bad range stops the sum before
// it starts.
void SequentialFrameReaderTDF::requireQuelfScanRange(std::uint32_t scanEnd) const {
  if (!current_.quelfInfo) return;
  for (const unsigned long id : current_.quelfInfo->msmsFrameIds) requireScansOfFrame(static_cast<std::int64_t>(id), scanEnd);
}

std::uint64_t SequentialFrameReaderTDF::warnAboutDroppedFrames() const {
  const std::string database = reader_.getDatabasePath();
  std::uint64_t badTime = 0;
  std::uint64_t unknownKind = 0;
  withFilePath(database, [&] {
    // Without a window every frame of the kind is read, whatever its Time. A QUELF precursor is
    // selected by the window and then keeps all its frames: a frame is dropped only when none of
    // the frames of its precursors lies inside the window (without QUELF frames selected the
    // QUELF tables are not read, and nothing is dropped).
    const bool quelf = msmsType_ == 8;
    // For QUELF a set precursors_ tells that open() did read the QUELF tables, so the statement
    // below may name them.
    if (window_ && (!quelf || precursors_)) {
      // A comparison with NULL is NULL, so the window's condition is tested with IS NOT 1; text
      // sorts above every number and so fails the upper bound.
      std::string sql =
          "SELECT f.Id, quote(f.Time) FROM Frames f WHERE f.MsMsType = " + std::to_string(msmsType_) +
          " AND (f.Time > ?1 AND f.Time < ?2) IS NOT 1 AND (typeof(f.Time) NOT IN ('integer', 'real') OR f.Time < 0 OR "
          "f.Time > 1.7976931348623157e308)";
      if (quelf) {
        sql += " AND NOT EXISTS (SELECT 1 FROM QuelfFrameMsMsInfo m JOIN QuelfFrameMsMsInfo o ON o.Precursor = "
               "m.Precursor JOIN Frames g ON g.Id = o.Frame WHERE m.Frame = f.Id AND g.Time > ?1 AND g.Time < ?2)";
      }
      CppSQLite3Statement statement = boundStatement(sql + " ORDER BY f.Id");
      for (CppSQLite3Query q = statement.execQuery(); !q.eof(); q.nextRow()) {
        ++badTime;
        const std::string id = std::to_string(q.getInt64Field(0));
        LoggerStream(logger_, Level::WARN) << "Frame " << id << " is dropped: its Time " << q.getStringField(1, "")
                                           << " is not a finite, non-negative number of seconds (" << database
                                           << ", frame " << id << ").";
      }
    }
    // Only the MS1 reader looks for unknown kinds, so where a run is read by one reader per kind
    // such a frame is reported once. The window plays no part here.
    if (msmsType_ == 0) {
      CppSQLite3Query q = db_->execQuery(
          "SELECT Id, quote(MsMsType) FROM Frames WHERE typeof(MsMsType) != 'integer' OR MsMsType NOT IN (0, 2, 8) "
          "ORDER BY Id");
      for (; !q.eof(); q.nextRow()) {
        ++unknownKind;
        const std::string id = std::to_string(q.getInt64Field(0));
        LoggerStream(logger_, Level::WARN) << "Frame " << id << " is dropped: its MsMsType " << q.getStringField(1, "")
                                           << " is none of 0 (MS1), 2 (auto-MS/MS) and 8 (QUELF) (" << database
                                           << ", frame " << id << ").";
      }
    }
  });
  const std::uint64_t dropped = badTime + unknownKind;
  if (dropped > 0) {
    LoggerStream(logger_, Level::WARN) << dropped << (dropped == 1 ? " frame" : " frames") << " of " << database
                                       << " dropped: " << badTime << " without a usable Time, " << unknownKind
                                       << " of an unknown MsMsType.";
  }
  return dropped;
}

// Reads all scans of one frame. For a precursor that is its first MS/MS frame alone;
// getFrameForQUELF gives the sum over all of them.
void SequentialFrameReaderTDF::getFrame(algorithm::DataFrame<int, int>& frame) {
  throwIfEof();
  const std::int64_t id = getFrameId();
  const std::uint32_t scans = numScansOf(id);
  readFrame(reader_, id, 0, scans, getNormalizationTypeForFrame(), frame, staging_);
}

void SequentialFrameReaderTDF::getFrameForQUELF(algorithm::DataFrame<int, int>& frame, std::uint32_t scanBegin,
                                                std::uint32_t scanEnd) {
  throwIfEof();
  if (msmsType_ != 8) QARN_THROW(std::runtime_error("Summed QUELF frames belong to QUELF precursors only."));
  const NormalizationType normalization = getNormalizationTypeForFrame();
  requireQuelfScanRange(scanEnd);
  // An object with a lifetime of its own lets both branches below refer to an existing list, so
  // the ids are passed by reference without a copy. With the empty list no frame is read.
  static const std::vector<unsigned long> none;
  sumQuelfFrames(reader_, current_.quelfInfo ? current_.quelfInfo->msmsFrameIds : none, scanBegin, scanEnd, normalization,
                 frame, quelfScratch_, staging_);
}

// Reads the same scan range of each frame into scratch and collects the peaks, then merges them
// once at the end. frame is written only after all reads have succeeded, so an exception from
// readFrame leaves it as it was. scratch and staging are overwritten and must not be shared
// between threads.
void sumQuelfFrames(TdfReader& reader, const std::vector<unsigned long>& frameIds, std::uint32_t scanBegin,
                    std::uint32_t scanEnd, NormalizationType normalization, algorithm::DataFrame<int, int>& frame,
                    algorithm::DataFrame<int, int>& scratch, ScanStaging& staging) {
  // The triples of the sums made on this thread before: their storage serves the next sum, so
  // that a sum allocates only when it is larger than every one before it.
  thread_local std::vector<algorithm::RawPeak<int, int>> triples;
  algorithm::TripleBasedAccumulator<algorithm::RawPeak<int, int>> accumulator;
  triples.clear();
  // Lends the kept storage to the accumulator; clear() drops the old peaks but keeps the capacity.
  // If a read throws, that storage goes with the accumulator and the next sum merely allocates
  // again.
  accumulator.peaks().swap(triples);
  for (const unsigned long id : frameIds) {
    readFrame(reader, static_cast<std::int64_t>(id), scanBegin, scanEnd, normalization, scratch, staging);
    accumulator.addFrame(scratch);
  }
  const algorithm::tbmc_detail::sequential_execution_policy sequential;
  // Must come before getAsAFrame, which takes the merged count along with the peaks.
  accumulator.merge(sequential);
  algorithm::getAsAFrame(sequential, frame, accumulator.peaks(), 0, accumulator.merged());
  // Takes the storage back for the next sum on this thread, after getAsAFrame has finished reading
  // from it.
  accumulator.peaks().swap(triples);
}

}  // namespace qarn::io::tims
