#include <io/sequential-peaklist-reader/internal/qdx_spectrum_cursor.hpp>

#include "qdx2sql/cache_checks.hpp"

#include <qdx2sql/acquisition_queries.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <stdexcept>

namespace qarn::io::spr_details {

namespace {

using logging::Level;
using logging::LoggerStream;

std::string formatted(double value) {
  if (!std::isfinite(value)) QARN_THROW(std::invalid_argument("Read ranges must be finite."));
  char text[64];
  std::snprintf(text, sizeof text, "%f", value);
  return text;
}

std::string decimal(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return text;
}

/// Resets a kept statement when its use ends.
class ResetAfterUse {
 public:
  explicit ResetAfterUse(CppSQLite3Statement& statement) : statement_(statement) {}
  ResetAfterUse(const ResetAfterUse&) = delete;
  ResetAfterUse& operator=(const ResetAfterUse&) = delete;
  ~ResetAfterUse() {
    try {
      statement_.reset();
    } catch (...) {
    }
  }

 private:
  CppSQLite3Statement& statement_;
};

/// The rows of a one-column query of retention times, counted, and whether every value is a REAL
/// no smaller than the one before it.
struct RetentionTimePass {
  std::uint64_t rows = 0;
  bool ascending = true;
};

RetentionTimePass passOverRetentionTimes(CppSQLite3DB& db, const std::string& sql) {
  RetentionTimePass pass;
  double last = -std::numeric_limits<double>::infinity();
  for (CppSQLite3Query q = db.execQuery(sql); !q.eof(); q.nextRow()) {
    ++pass.rows;
    if (!pass.ascending) continue;
    if (q.fieldDataType(0) != SQLITE_FLOAT) {
      pass.ascending = false;
      continue;
    }
    const double rt = q.getFloatField(0);
    if (rt < last) pass.ascending = false;
    last = rt;
  }
  return pass;
}

/// Spectrum ids are INTEGER PRIMARY KEY values; one beyond the signed range matches no row.
long long boundId(std::int64_t id) { return static_cast<long long>(id); }

/// The id columns read together, with the spectrum row or once per spectrum: the line fields'
/// array ids (as the reader names them) and the transformator id last.
constexpr const char* kIdColumns[] = {"LineIndexId",  "LineMZId",  "LineIntensityId", "LineIndexWidthId",
                                      "LinePeakAreaId", "LineSNRId", "TransformatorId"};
constexpr std::size_t kTransformatorIdColumn = 6;
/// The columns of the spectrum query before the id columns it may carry.
constexpr std::size_t kSpectrumColumns = 6;

}  // namespace

QdxSpectrumCursor::QdxSpectrumCursor() : logger_(logging::Logger::getLogger("qarn.io.SequentialPeaklistReaderQdxBase")) {}

QdxSpectrumCursor::~QdxSpectrumCursor() = default;

std::string QdxSpectrumCursor::fragmentationModeColumn() {
  CppSQLite3Query q =
      db_->execQuery("SELECT Variable FROM SupportedVariables WHERE PermanentName='MSMS_FragmentationMode_Act'");
  if (q.eof()) return ", -1 FragmentationMode ";
  // The id is formatted into the statement, so only an integer is taken.
  const std::int64_t id = qdx2sql::requireInteger(q, 0, "SupportedVariables.Variable of 'MSMS_FragmentationMode_Act'",
                                                  cacheFile_);
  return ", MAX(case when psv.Variable = " + std::to_string(id) + " then psv.Value end) FragmentationMode ";
}

void QdxSpectrumCursor::construct(std::shared_ptr<CppSQLite3DB> db, boost::filesystem::path cacheFile,
                                  std::uint8_t scanMode, std::uint8_t msLevel, const std::optional<ReadRanges>& ranges) {
  precursors_.reset();
  spectra_ = CppSQLite3Query();
  lookups_.clear();
  idsStatement_.reset();
  idsRead_ = false;
  db_ = std::move(db);
  cacheFile_ = std::move(cacheFile);
  ftms_.reset();

  std::string rtFilter;
  std::string isolationFilter;
  if (ranges) {
    rtFilter = " AND Rt >= " + formatted(ranges->rtLower) + " AND Rt <= " + formatted(ranges->rtUpper);
    isolationFilter = " AND IsolationMz >= " + formatted(ranges->isolationMzLower) +
                      " AND IsolationMz <= " + formatted(ranges->isolationMzUpper);
  }
  const std::string keysJoin = " LEFT JOIN AcquisitionKeys ak";
  const std::string conditions = " WHERE AcquisitionKey = ak.Id AND LineIndexId NOT NULL AND ak.MsLevel = " +
                                 decimal(msLevel) + " AND ak.ScanMode = " + decimal(scanMode) + rtFilter;
  const std::string filter = keysJoin + conditions;

  std::string countSql;
  std::string spectraSql;
  std::string precursorSql;
  idsInSpectra_ = msLevel == 0;
  if (msLevel == 0) {
    // The id columns come along with each spectrum row, so that no look-up per spectrum is needed.
    std::string columns = " sp.Rt as Rt, ak.Polarity, ak.ScanMode, ak.AcquisitionMode, ak.MSLevel, sp.Id";
    for (const char* column : kIdColumns) columns += std::string(", sp.") + column;
    // The stored calibration too, as the facade would look it up for the spectrum (NULL where no
    // row has the id). A join costs a quarter less than a subquery per row.
    columns += ", t.Blob ";
    // The spectra come in retention-time order, the id breaking ties, so that the order is the
    // same on every run. One pass over the spectra in id order (the table's own, no sort) counts
    // them and tells whether their retention times already ascend with the id, as in every cache
    // this program builds: then id order is that order, and the query needs no sort, which with
    // the calibration blobs costs it half its time.
    const RetentionTimePass pass =
        passOverRetentionTimes(*db_, "SELECT sp.Rt FROM Spectra sp" + filter + " ORDER BY sp.Id");
    count_ = pass.rows;
    spectraSql = "SELECT " + columns + " FROM Spectra sp" + keysJoin +
                 " LEFT JOIN Transformators t ON t.ID = sp.TransformatorId" + conditions +
                 (pass.ascending ? " ORDER BY sp.Id" : " ORDER BY Rt, sp.Id");
  } else if (scanMode == 2) {
    const std::string pivot =
        "( SELECT psv.Spectrum, sp.RT, sp.Id, sp.AcquisitionKey, LineIndexId,MAX(case when psv.Variable= 5 then "
        "psv.Value end) CollisionEnergy, MAX(case when psv.Variable= 6 then psv.Value end) ChargeState, MAX(case when "
        "psv.Variable = 7 then psv.Value end) IsolationMz, MAX(case when psv.Variable = 8 then psv.Value end) "
        "IsolationWidth " +
        fragmentationModeColumn() +
        "FROM PerSpectrumVariables psv JOIN Spectra sp on sp.Id = psv.Spectrum WHERE sp.parent not NULL GROUP BY "
        "psv.Spectrum) pci";
    const std::string where = filter + isolationFilter;
    countSql = "SELECT count(*) FROM " + pivot + where;
    // Both statements order alike, ties of retention time by spectrum id, so that their rows pair.
    spectraSql = std::string("SELECT ") + " pci.Rt, ak.Polarity, ak.ScanMode, ak.AcquisitionMode, ak.MSLevel, pci.Id " +
                 " FROM " + pivot + where + " ORDER BY Rt, pci.Id";
    precursorSql = "SELECT Spectrum, RT, CollisionEnergy, ChargeState, IsolationMz, IsolationWidth, Polarity, "
                   "FragmentationMode FROM " +
                   pivot + where + " ORDER BY Rt, pci.Id";
  }
  if (msLevel != 0) {
    // Any other combination has no statement; the empty count query fails in the wrapper.
    const int count = db_->execScalar(countSql, 0);
    count_ = count < 0 ? 0 : static_cast<std::uint64_t>(count);
  }
  spectra_ = db_->execQuery(spectraSql);
  if (!precursorSql.empty()) precursors_.emplace(db_->execQuery(precursorSql));

  family_ = readInstrumentFamilyFromSqliteCache(*db_);
  revision_ = readInstrumentRevisionFromSqliteCache(*db_);
  if (isFtmsFamily(family_)) {
    ftms_ = readFtmsVariablesFromSqliteCache(db_);
    if (!ftms_) {
      LoggerStream(logger_, Level::WARN) << "FtmsVariables could not be determined from the qdx file. Peak widths must "
                                            "be present in the raw data or this will fail.";
    }
  }
  LoggerStream(logger_, Level::DEBUG) << "QDX file opened successfully. Found " << count_ << " line spectra with ms level "
                                      << static_cast<int>(msLevel) << " and scan mode " << static_cast<int>(scanMode)
                                      << ".";
}

void QdxSpectrumCursor::throwIfEof() const {
  if (spectra_.eof()) QARN_THROW(std::runtime_error("EOF. There is no 'current spectrum'."));
}

void QdxSpectrumCursor::next() {
  throwIfEof();
  spectra_.nextRow();
  idsRead_ = false;
  if (precursors_ && !precursors_->eof()) precursors_->nextRow();
}

double QdxSpectrumCursor::rt() const {
  throwIfEof();
  return spectra_.getFloatField(0, 0.0);
}
int QdxSpectrumCursor::polarity() const {
  throwIfEof();
  return spectra_.getIntField(1, 0);
}
int QdxSpectrumCursor::scanMode() const {
  throwIfEof();
  return spectra_.getIntField(2, 0);
}
int QdxSpectrumCursor::acquisitionMode() const {
  throwIfEof();
  return spectra_.getIntField(3, 0);
}
int QdxSpectrumCursor::msLevel() const {
  throwIfEof();
  return spectra_.getIntField(4, 0);
}
std::int64_t QdxSpectrumCursor::spectrumId() const {
  throwIfEof();
  return spectra_.getInt64Field(5, 0);
}

std::string QdxSpectrumCursor::whereClause() const { return "WHERE Spectra.Id = " + std::to_string(spectrumId()); }

template <class MakeSql>
std::uint64_t QdxSpectrumCursor::lookUp(const char* key, MakeSql&& makeSql, const char* noRow) {
  const std::int64_t id = spectrumId();
  Lookup* lookup = nullptr;
  for (Lookup& l : lookups_) {
    if (l.key == key) lookup = &l;
  }
  if (!lookup) {
    // The statement is the look-up's text with the spectrum id bound instead of written in; it is
    // compiled once per reader.
    lookups_.push_back(Lookup{key, db_->compileStatement(makeSql())});
    lookup = &lookups_.back();
  }
  CppSQLite3Statement& statement = lookup->statement;
  // Reset after every use, also after a failed one: a query made from a statement leaves it
  // stepped, holding a read lock on the cache.
  const ResetAfterUse reset(statement);
  statement.bind(1, boundId(id));
  CppSQLite3Query q = statement.execQuery();
  if (q.eof()) QARN_THROW(std::runtime_error(noRow));
  return parseStoredId(q.getStringField(0, ""));
}


void QdxSpectrumCursor::StoredId::read(const CppSQLite3Query& q, int column) {
  // Integers are taken without their text, which SQLite would format for each of them.
  integer = q.fieldDataType(column) == SQLITE_INTEGER;
  if (integer) {
    value = q.getInt64Field(column);
  } else {
    text = q.getStringField(column, "");
  }
}

std::uint64_t QdxSpectrumCursor::idOfCurrentSpectrum(std::size_t index, const char* noRow) {
  if (idsInSpectra_) {
    // Each column is read from the spectrum row when it is first asked for: a table needs few.
    if (!idsRead_) {
      throwIfEof();
      idsReadMask_ = 0;
      idsFound_ = true;
      idsRead_ = true;
    }
    const unsigned bit = 1u << index;
    if ((idsReadMask_ & bit) == 0) {
      ids_[index].read(spectra_, static_cast<int>(kSpectrumColumns + index));
      idsReadMask_ |= bit;
    }
  }
  if (!idsRead_) {
    const std::int64_t id = spectrumId();
    if (!idsStatement_) {
      std::string sql = "SELECT ";
      for (const char* column : kIdColumns) sql += std::string(column) + (column == kIdColumns[6] ? "" : ", ");
      idsStatement_.emplace(db_->compileStatement(sql + " FROM Spectra WHERE Spectra.Id = ?"));
    }
    const ResetAfterUse reset(*idsStatement_);
    idsStatement_->bind(1, boundId(id));
    CppSQLite3Query q = idsStatement_->execQuery();
    idsFound_ = !q.eof();
    for (std::size_t i = 0; idsFound_ && i < ids_.size(); ++i) ids_[i].read(q, static_cast<int>(i));
    idsRead_ = true;
  }
  if (!idsFound_) QARN_THROW(std::runtime_error(noRow));
  const StoredId& stored = ids_[index];
  if (!stored.integer) return parseStoredId(stored.text.c_str());
  // What the integer's text converts to: itself, and a negative one is no id.
  if (stored.value < 0) return parseStoredId(std::to_string(stored.value).c_str());
  return static_cast<std::uint64_t>(stored.value);
}

bool QdxSpectrumCursor::storedCalibration(StoredCalibrationRow& row) const {
  if (!idsInSpectra_) return false;
  throwIfEof();
  row.spectrumId = spectra_.getInt64Field(5, 0);
  row.polarityType = spectra_.fieldDataType(1);
  row.polarity = row.polarityType == SQLITE_INTEGER ? spectra_.getInt64Field(1) : 0;
  const int transformator = static_cast<int>(kSpectrumColumns + kTransformatorIdColumn);
  row.transformatorIdType = spectra_.fieldDataType(transformator);
  row.transformatorId = row.transformatorIdType == SQLITE_INTEGER ? spectra_.getInt64Field(transformator) : 0;
  const int blob = static_cast<int>(kSpectrumColumns + std::size(kIdColumns));
  row.blobNull = spectra_.fieldIsNull(blob);
  int length = 0;
  row.blob = row.blobNull ? nullptr : spectra_.getBlobField(blob, length);
  row.blobLength = length > 0 ? static_cast<std::size_t>(length) : 0;
  return true;
}

std::uint64_t QdxSpectrumCursor::arrayId(const char* column) {
  for (std::size_t i = 0; i < kTransformatorIdColumn; ++i) {
    if (std::strcmp(column, kIdColumns[i]) == 0) return idOfCurrentSpectrum(i, "getArrayId(): SQL Query unsuccessful.");
  }
  return lookUp(
      column, [column] { return std::string("SELECT ") + column + " FROM Spectra WHERE Spectra.Id = ?"; },
      "getArrayId(): SQL Query unsuccessful.");
}

std::uint64_t QdxSpectrumCursor::transformatorId() {
  return idOfCurrentSpectrum(kTransformatorIdColumn, "getRawTransformator(): SQL Query unsuccessful.");
}

std::uint64_t QdxSpectrumCursor::referenceTransformatorId() {
  static const char* const kSql =
      "SELECT ReferenceTransformators.TransformatorId FROM ReferenceTransformators LEFT JOIN Spectra WHERE Spectra.Id = "
      "? AND ReferenceTransformators.AcquisitionKey = Spectra.AcquisitionKey";
  return lookUp(
      kSql, [] { return std::string(kSql); }, "getReferenceTransformator(): no matching reference transformator found.");
}

PrecursorRow QdxSpectrumCursor::precursorRow() {
  throwIfEof();
  if (!precursors_ || precursors_->eof()) {
    QARN_THROW(std::runtime_error(
        "Unexpected error: EOF in precursor info table. Number of precursor info line != number of spectra."));
  }
  const CppSQLite3Query& q = *precursors_;
  PrecursorRow row;
  row.spectrum = q.getInt64Field(0, 0);
  if (row.spectrum != spectrumId()) {
    qdx2sql::throwCacheError(cacheFile_, "pairs MS/MS spectrum " + std::to_string(spectrumId()) +
                                             " with the precursor row of spectrum " + std::to_string(row.spectrum) + ".");
  }
  row.rt = q.getFloatField(1, 0.0);
  row.collisionEnergy = q.getFloatField(2, 0.0);
  row.charge = q.getIntField(3, 0);
  row.isolationMzNull = q.fieldIsNull(4);
  if (row.isolationMzNull) {
    LoggerStream(logger_, Level::ERROR) << "Precursor #" << row.spectrum << ": isolation m/z is NULL.";
  }
  row.isolationMz = q.getFloatField(4, 0.0);
  row.isolationWidth = q.getFloatField(5, 0.0);
  row.polarity = q.getIntField(6, 0);
  row.fragmentationMode = q.getIntField(7, 0);
  return row;
}

}  // namespace qarn::io::spr_details
