/*
 * Reads the record of a frame from the Frames table on first request and answers repeated requests
 * from a map. The constructor compiles a statement fitting the store kind and schema version, and
 * for TDF a second one for the scan and peak limits. A miss in operator() runs them through
 * readRecord, with the file path and frame id attached to failures. The compiled statements are
 * shared by all reads and rebound each time, so one read must end before the next begins.
 */
#include <tims-data-reader/frame_info_cache.hpp>

#include <tims-data-reader/corrupt_frame_data_error.hpp>
#include <tims-data-reader/data_holder.hpp>
#include <tims-data-reader/file_path_info.hpp>

#include <qarn/diag/throw.hpp>
#include <sqlite/statement_reset_guard.hpp>

#include <sqlite3.h>

#include <cstring>
#include <stdexcept>

namespace qarn::io::tims {

namespace {

// SQLite compares column names without regard to ASCII case, so the lookup does too.
bool sameName(const char* a, const char* b) { return sqlite3_stricmp(a, b) == 0; }

/// The frame store statement of NumScans and NumPeaks; NULL for a column the table lacks.
std::string limitsStatement(CppSQLite3DB& db) {
  bool scans = false;
  bool peaks = false;
  // Naming a column the table lacks would make the statement fail to compile. With NumScans alone
  // present the result begins "SELECT NumScans, NULL".
  CppSQLite3Table columns = db.getTable("PRAGMA TABLE_INFO(Frames)");
  for (int row = 0; row < columns.numRows(); ++row) {
    columns.setRow(row);
    const char* name = columns.getStringField(1, "");
    scans = scans || sameName(name, "NumScans");
    peaks = peaks || sameName(name, "NumPeaks");
  }
  return std::string("SELECT ") + (scans ? "NumScans" : "NULL") + ", " + (peaks ? "NumPeaks" : "NULL") +
         " FROM Frames WHERE Id = ?";
}

/// An INTEGER value of the column, else -1.
std::int64_t integerOrMinusOne(const CppSQLite3Query& query, int column) {
  // The type is tested because SQLite converts silently: the text 'abc' would read as 0. NULL also
  // gives -1.
  return query.fieldDataType(column) == SQLITE_INTEGER ? query.getInt64Field(column) : -1;
}

// The caller has already ruled out integers, and COALESCE leaves no NULL, so the three named
// classes are what can arrive.
const char* storageClassName(int type) {
  switch (type) {
    case SQLITE_FLOAT:
      return "real";
    case SQLITE_TEXT:
      return "text";
    case SQLITE_BLOB:
      return "blob";
    default:
      return "unknown";
  }
}

}  // namespace

FrameInfoCache::FrameInfoCache(DataHolder& holder, bool isTdf)
    : db_(holder.getDb()), databasePath_(holder.getDatabasePath()) {
  withFilePath(databasePath_, [&] {
    statement_ = db_->compileStatement(getFrameInfoStatement(isTdf, holder.getSchemaVersionMajor()));
    if (isTdf) {
      limitsStatement_ = db_->compileStatement(limitsStatement(*db_));
      hasLimits_ = true;
    }
  });
}

// Each variant yields seven columns in the same order, because readRecord reads them by position.
// Constants fill the places a variant does not read from the table.
std::string FrameInfoCache::getFrameInfoStatement(bool isTdf, int schemaMajor) {
  if (!isTdf) {
    return "SELECT COALESCE(TimsId, -1), 0, 0, COALESCE(NumPeaks, -1), Polarity, T1, T2 FROM Frames WHERE Id = ?";
  }
  switch (schemaMajor) {
    case 1:
      // A NULL TimsId is a frame without block here too, never the block at offset 0.
      return "SELECT COALESCE(TimsId, -1), 0, 0, -1, Polarity, T1, T2 FROM Frames WHERE Id = ?";
    case 2:
    case 3:
      return "SELECT COALESCE(TimsId, -1), AccumulationTime, RampTime, -1, Polarity, T1, T2 FROM Frames WHERE Id = ?";
    default:
      // DataHolder already refuses major versions above 3, so what arrives here is below 1.
      QARN_THROW(std::runtime_error("Unexpected schema version in FrameInfoCache::getFrameInfoStatement()"));
  }
}

const detail::FrameInfo& FrameInfoCache::operator()(std::int64_t frameId) const {
  const auto found = cache_.find(frameId);
  if (found != cache_.end()) return found->second;
  // The record is read before anything is inserted, so a failed read leaves no entry and the next
  // request queries again.
  return cache_.emplace(frameId, getFrameInfo_makeStruct(frameId)).first->second;
}

detail::FrameInfo FrameInfoCache::getFrameInfo_makeStruct(std::int64_t frameId) const {
  // The two wrappers nest so that one exception ends up with both the frame id and the path.
  return withFilePath(databasePath_, [&] { return withFrameId(frameId, [&] { return readRecord(frameId); }); });
}

detail::FrameInfo FrameInfoCache::readRecord(std::int64_t frameId) const {
  // Declared before the query, so it resets the statement last, also when a check below throws.
  const cppsqlite::StatementResetGuard resetAtExit(statement_);
  // SQLite refuses to bind a parameter of a statement that has been stepped and not reset.
  statement_.reset();
  statement_.bind(1, frameId);
  CppSQLite3Query query = statement_.execQuery();
  if (query.eof()) QARN_THROW(CorruptFrameDataError(frameId, "Frame doesn't exist"));
  detail::FrameInfo info;
  // Text reads as offset 0, the block of another frame.
  const int timsIdType = query.fieldDataType(0);
  // A NULL TimsId arrives as the integer -1 and passes.
  if (timsIdType != SQLITE_INTEGER) {
    QARN_THROW(CorruptFrameDataError(
        frameId, std::string("TimsId of the Frames row is not an integer (") + storageClassName(timsIdType) + ")."));
  }
  info.timsId = query.getInt64Field(0, 0);
  info.accumulationTime = query.getFloatField(1, 0.0);
  info.rampTime = query.getFloatField(2, 0.0);
  info.numPeaks = query.getInt64Field(3, 0);
  // Only the exact text "-" counts as negative; NULL reads as an empty string and does not.
  info.negativePolarity = std::strcmp(query.getStringField(4, ""), "-") == 0;
  info.t1 = query.getFloatField(5, 0.0);
  info.t2 = query.getFloatField(6, 0.0);
  if (hasLimits_) {
    const cppsqlite::StatementResetGuard resetLimits(limitsStatement_);
    limitsStatement_.reset();
    limitsStatement_.bind(1, frameId);
    CppSQLite3Query limits = limitsStatement_.execQuery();
    // Without a row the two limits keep the defaults of the record.
    if (!limits.eof()) {
      info.numScans = integerOrMinusOne(limits, 0);
      info.framePeaks = integerOrMinusOne(limits, 1);
    }
  }
  return info;
}

}  // namespace qarn::io::tims
