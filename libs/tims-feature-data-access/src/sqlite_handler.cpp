/*
 * Stores clusters, features, precursors and MS/MS peak lists in an SQLite feature file, for one
 * current analysis at a time. The constructor opens or creates the file, prepares the statements
 * and selects the analysis; rows then go in one by one through prepared statements or in bulk
 * through MultiRowInsert buffers. Callers name rows by producer ids while the linking tables hold
 * row ids, so writing a cluster, feature or precursor records its row id in a map that later
 * writes search. Referenced rows therefore have to be written first. buildIndexes needs the
 * connection that close ends.
 */
#include "sqlite_handler.hpp"

#include "feature_file_schema.hpp"

#include <qarn/io/timsfeature/invalid_id.hpp>
#include <qarn/io/timsfeature/schema_constants.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>
#include <sqlite/cppsqlite_tools.hpp>

#include <boost/filesystem/operations.hpp>

#include <sqlite3.h>

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <thread>

namespace qarn::io::timsfeature {

namespace {

using qarn::logging::Level;
using qarn::logging::LoggerStream;
namespace tags = qarn::algorithm::tags;

constexpr char const* loggerName = "qarn.io.tims.FeatureWriter.SQLiteHandler";

// The statement texts, in the order of the Statement enumeration.
constexpr std::array<char const*, 17> statementTexts = {
    "INSERT INTO RawPeaks (MZ, RT, Mobility, Intensity, ClusterId) VALUES (?,?,?,?,?)",
    "INSERT INTO LcTimsMsCluster (ClusterId, AnalysisId, MZ, MZ_lower, MZ_upper, RT, RT_lower, RT_upper, Mobility, "
    "Mobility_lower, Mobility_upper, Intensity, RawPeakCount) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)",
    "INSERT INTO LcTimsMsFeature (FeatureId, AnalysisId, MZ, MZ_lower, MZ_upper, RT, RT_lower, RT_upper, Mobility, "
    "Mobility_lower, Mobility_upper, Intensity, Charge, ClusterCount) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
    "INSERT INTO FeatureClusterMapping (FeatureId, ClusterId, Intensity, Monoisotopic) VALUES (?,?,?,?)",
    "INSERT INTO Precursor (PrecursorId, AnalysisId, CollisionEnergyEv, RT, ChargeState, MonoisotopicMz, IsolationMZ, "
    "IsolationIndex, IsolationWindow_lower, IsolationWindow_upper, FragmentationMode, ParentFrameId, "
    "PrecursorPeakMobility, Mobility_lower, Mobility_upper) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
    "INSERT INTO MsmsFrame (FrameId, PrecursorId) VALUES (?,?)",
    "INSERT INTO FeaturePrecursorMapping (FeatureId, PrecursorId) VALUES (?,?)",
    "INSERT INTO MsmsPeak (MsmsPeaklistId, MZ, Intensity) VALUES (?,?,?)",
    "INSERT INTO MsmsPeaklist (Id) VALUES (NULL)",
    "INSERT INTO DeisotopedChargeState (Charge, MZ, Intensity, MsmsPeaklistId, MonoisotopicMsmsPeakId) VALUES "
    "(?,?,?,?,?)",
    "INSERT INTO MsmsPeaklistToPrecursor (MsmsPeaklistId, PrecursorId) VALUES (?,?)",
    "INSERT INTO DeisotopedChargeStateToMsmsPeak (DeisotopedChargeStateId, MsmsPeakId) VALUES (?,?)",
    "INSERT INTO ProcessingParameter (AnalysisId, Name, ParameterValue) VALUES (?,?,?)",
    "INSERT INTO Analysis (AnalysisIdentifier) VALUES (?)",
    "SELECT Id, FeatureId FROM LcTimsMsFeature WHERE AnalysisId=?",
    "SELECT Id, ClusterId FROM LcTimsMsCluster WHERE AnalysisId=?",
    "SELECT Id, PrecursorId FROM Precursor WHERE AnalysisId=?",
};

// Six decimals in fixed notation, as "%f" prints a double, independent of the locale.
std::string fixed6(double value) {
  // The longest finite result has 317 characters: a sign, 309 digits before the point, the point
  // and six decimals. It fits the buffer, so the error code of to_chars is not tested.
  char buffer[400];
  auto const result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
  return std::string(buffer, result.ptr);
}

/// SQLite's own bound on the helper threads of one statement.
constexpr int kMaxSortThreads = 8;
/// A smaller page cache during the index build does not make smaller runs (SQLite's smallest is
/// 250 pages) and only makes the pages of the new indexes leave the cache sooner.
constexpr int kMinSortRunKiB = 1024;

/// The cores this process may run on (its affinity mask), at least 1.
int availableCores() {
  // The call fails when the kernel's mask is larger than cpu_set_t; the fallback then counts the
  // machine's cores, and max covers the 0 that hardware_concurrency gives when it does not know.
  cpu_set_t cores;
  if (sched_getaffinity(0, sizeof cores, &cores) == 0) return std::max(1, CPU_COUNT(&cores));
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

/// The page size of a new file, checked before any file is touched.
int checkedPageSize(int bytes) {
  // A power of two shares no bit with its predecessor: 4096 & 4095 is 0, while 6000 & 5999 is not.
  // SQLite ignores a page size it does not accept without an error, so a bad value has to be
  // caught here.
  if (bytes < 512 || bytes > 65536 || (bytes & (bytes - 1)) != 0) {
    QARN_THROW(std::invalid_argument("Tims feature file page size " + std::to_string(bytes) +
                                     " is not a power of two from 512 to 65536"));
  }
  return bytes;
}

qarn::logging::Logger chooseLogger(TimsFeatureWriterOptions const& options) {
  return options.logger ? *options.logger : qarn::logging::Logger::getLogger(loggerName);
}

// The m/z, retention-time and mobility columns of a cluster or feature row: each centre value
// followed by its lower and upper bound.
template <class Row>
void addCentresAndBounds(MultiRowInsert& r, Row const& row) {
  // Nine values, in the order of columns 3 to 11 of both the cluster and the feature insert.
  // MultiRowInsert takes values by position alone, so a changed column list in those texts needs
  // the same change here.
  auto const& mz = row.template get<ClusterInterval<tags::MZ>>();
  auto const& rt = row.template get<ClusterInterval<tags::RT>>();
  auto const& mobility = row.template get<ClusterInterval<tags::Mobility>>();
  r.add(row.template get<tags::MZ>());
  r.add(mz.lower);
  r.add(mz.upper);
  r.add(row.template get<tags::RT>());
  r.add(rt.lower);
  r.add(rt.upper);
  r.add(row.template get<tags::Mobility>());
  r.add(mobility.lower);
  r.add(mobility.upper);
}

}  // namespace

// Brings the thread and cache options into range. Without an indexSortThreads option the number is
// one less than the cores: 16 cores give 15, cut to 8, and a single core gives 0, which makes
// buildIndexes sort without helpers. A page size that is not accepted throws before the file is
// opened.
SQLiteHandler::SQLiteHandler(boost::filesystem::path const& path, std::string const& analysisIdentifier,
                             TimsFeatureWriterOptions const& options)
    : logger_(chooseLogger(options)),
      path_(path.string()),
      trace_(logger_.isEnabled(Level::TRACE)),
      pageCacheKiB_(std::max(1, options.pageCacheKiB)),
      indexSortThreads_(std::clamp(options.indexSortThreads.value_or(availableCores() - 1), 0, kMaxSortThreads)),
      indexSortThreadsFromRows_(options.indexSortThreadsFromRows),
      indexSortRunKiB_(std::max(kMinSortRunKiB, options.indexSortRunKiB)),
      newFilePageSize_(checkedPageSize(options.newFilePageSize)),
      fixedClusterMobility_(options.fixedClusterMobility) {
  LoggerStream(logger_, Level::INFO) << "Trying to open tims feature file " << path_;
  // Asked before the open, which creates a missing file and would make the answer true in either
  // case.
  bool const existed = boost::filesystem::exists(path);
  if (options.busyTimeoutMs) db_.setBusyTimeout(*options.busyTimeoutMs);
  // The writer creates a missing file on purpose. One thread at a time uses the connection (the
  // writer is not for concurrent callers), so SQLite's per-connection mutex, taken on every
  // bind, step and reset of the row inserts, is left out.
  db_.open_v2(path_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (!existed) {
    walAtClose_ = options.scratchFile;
    createSchema(walAtClose_ ? schema::memoryJournal : schema::walJournal);
  } else if (!checkSchema()) {
    QARN_THROW(std::runtime_error("Invalid sqlite format in " + path_));
  } else if (options.scratchFile) {
    // SQLite leaves WAL mode only for a connection that has the file alone; with another one on
    // it the switch is refused (busy, or the mode it kept), and the rows then go through the WAL
    // as on any result file.
    try {
      CppSQLite3Query mode = db_.execQuery(schema::memoryJournal);
      std::string const now = mode.eof() ? std::string() : mode.getStringField(0, "");
      mode.finalize();
      walAtClose_ = now == "memory";
    } catch (CppSQLite3Exception const& e) {
      // The low byte is the primary result code; extended codes add detail above it, as in 517
      // (SQLITE_BUSY_SNAPSHOT), which is 5 (SQLITE_BUSY) plus 2 * 256.
      int const code = e.errorCode() & 0xff;
      if (code != SQLITE_BUSY && code != SQLITE_LOCKED) throw;
      LoggerStream(logger_, Level::DEBUG) << "Tims feature file " << path_ << " stays in WAL mode: " << e.what();
    }
  }
  // After the identity check: a file that is no database fails there with its own message.
  db_.execDML(("PRAGMA cache_size=-" + std::to_string(pageCacheKiB_)).c_str());
  // The order counts: preparing needs the tables in place, and the known analyses have to be
  // loaded before changeAnalysis, which would otherwise insert another row for an identifier that
  // the file already holds.
  compileStatements();
  loadAnalyses();
  changeAnalysis(analysisIdentifier, true);
}

// IMMEDIATE takes the write lock now, so another writer on the file is met here and not at a later
// insert.
void SQLiteHandler::beginTransaction() {
  db_.execDML("BEGIN IMMEDIATE TRANSACTION");
}

void SQLiteHandler::endTransaction() {
  db_.execDML("COMMIT TRANSACTION");
}

// The id maps may hold row ids of rows that the rollback removes. The forced changeAnalysis
// empties them, although the identifier is the same, and they are read again from the file on
// their next use.
void SQLiteHandler::rollback() {
  rollbackOnly();
  changeAnalysis(analysisIdentifier_, true);
}

void SQLiteHandler::rollbackOnly() {
  db_.execDML("ROLLBACK");
}

bool SQLiteHandler::inTransaction() {
  return !db_.IsAutoCommitOn();
}

void SQLiteHandler::rollbackQuietly() noexcept {
  // Called while another failure passes; that failure is the one worth reporting.
  try {
    // SQLite ends a transaction by itself on some failures, such as a full disk, and a ROLLBACK
    // without a transaction is an error; hence the test.
    if (inTransaction()) rollbackOnly();
  } catch (...) {
  }
}

void SQLiteHandler::createSchema(char const* journalMode) {
  // Before the journal mode: a WAL file keeps the page size it was created with.
  db_.execDML(("PRAGMA page_size=" + std::to_string(newFilePageSize_)).c_str());
  for (char const* pragma : schema::newFilePragmas)
    db_.execDML(std::strcmp(pragma, schema::walJournal) == 0 ? journalMode : pragma);
  db_.execDML("BEGIN IMMEDIATE TRANSACTION");
  try {
    db_.execDML(schema::createGlobalMetadata);
    CppSQLite3Statement metadata = db_.compileStatement(schema::insertMetadata);
    for (auto const& [key, value] : {std::pair{"SchemaType", SCHEMA_TYPE}, std::pair{"SchemaVersionMajor", VERSION_MAJOR},
                                     std::pair{"SchemaVersionMinor", VERSION_MINOR}}) {
      metadata.bind(1, key);
      metadata.bind(2, value);
      metadata.execDML();
    }
    metadata.finalize();
    db_.execDML(schema::createTablesAndView);
    // Kept while the rows go in: their entries, all of one key, append (fixedClusterMobility).
    if (fixedClusterMobility_)
      for (char const* index : schema::createClusterMobilityIndexes) db_.execDML(index);
    db_.execDML("COMMIT TRANSACTION");
  } catch (...) {
    rollbackQuietly();
    throw;
  }
}

// Logs the reason for a refusal and returns false, on which the constructor throws. Both version
// numbers must match exactly, so a file that differs in the minor number alone is refused too. A
// missing table or a file that is no database makes the queries throw, which also ends in false.
bool SQLiteHandler::checkSchema() {
  using qarn::cppsqlite::simpleCheckedQuery;
  try {
    std::string const type = simpleCheckedQuery<std::string>(db_, "SELECT Value FROM GlobalMetadata WHERE Key='SchemaType'");
    if (type != SCHEMA_TYPE) {
      LoggerStream(logger_, Level::ERROR) << "Invalid SchemaType [" << type << "] expected [" << SCHEMA_TYPE << "]";
      return false;
    }
    std::string const major =
        simpleCheckedQuery<std::string>(db_, "SELECT Value FROM GlobalMetadata WHERE Key='SchemaVersionMajor'");
    std::string const minor =
        simpleCheckedQuery<std::string>(db_, "SELECT Value FROM GlobalMetadata WHERE Key='SchemaVersionMinor'");
    if (major != VERSION_MAJOR || minor != VERSION_MINOR) {
      LoggerStream(logger_, Level::ERROR) << "Invalid SchemaVersion [" << major << "." << minor << "] expected ["
                                          << VERSION_MAJOR << "." << VERSION_MINOR << "]";
      return false;
    }
    return true;
  } catch (std::exception const& e) {
    LoggerStream(logger_, Level::ERROR) << "Invalid format for writing tims features detected in " << path_
                                        << " reason " << e.what();
    return false;
  }
}

void SQLiteHandler::compileStatements() {
  for (std::size_t i = 0; i < StatementCount; ++i) statements_[i] = db_.compileStatement(statementTexts[i]);
  // The bulk buffers reuse the single-row texts. The numbers must equal the question marks of each
  // text, as pendingRows divides by them: with 12 instead of 13 for clusters, the last value of a
  // row would count as the start of the next.
  clusterRows_.compile(db_, statementTexts[InsertCluster], 13);
  featureRows_.compile(db_, statementTexts[InsertFeature], 14);
  mappingRows_.compile(db_, statementTexts[InsertFeatureCluster], 4);
  msmsPeakRows_.compile(db_, statementTexts[InsertMsmsPeak], 3);
  chargeStateRows_.compile(db_, statementTexts[InsertChargeState], 5);
  chargeStateLinkRows_.compile(db_, statementTexts[InsertChargeStateToPeak], 2);
}

void SQLiteHandler::loadAnalyses() {
  CppSQLite3Query query = db_.execQuery("SELECT Id, AnalysisIdentifier FROM Analysis");
  for (; !query.eof(); query.nextRow()) {
    analyses_[query.getStringField(1, "")] = query.getInt64Field(0);
  }
}

// Maps the producer ids of the current analysis to their row ids, replacing what the map held.
// When two rows carry the same producer id, the one read last wins.
void SQLiteHandler::loadIdMap(Statement select, IdMap& map) {
  map.clear();
  CppSQLite3Statement& statement = statements_[select];
  statement.bind(1, analysisId_);
  {
    CppSQLite3Query query = statement.execQuery();
    for (; !query.eof(); query.nextRow()) map.set(query.getInt64Field(1, 0), query.getInt64Field(0));
  }
  statement.reset();
}

// Makes an analysis current, inserting its row when the identifier is new. Without force, naming
// the current one again returns early and keeps the loaded id maps. Otherwise they are emptied,
// because a producer id counts within one analysis: cluster 7 of the next one is a different row.
void SQLiteHandler::changeAnalysis(std::string const& analysisIdentifier, bool force) {
  if (analysisIdentifier.empty()) QARN_THROW(std::runtime_error("Invalid empty analysis identifier"));
  if (analysisIdentifier == analysisIdentifier_ && !force) return;
  if (auto const found = analyses_.find(analysisIdentifier); found != analyses_.end()) {
    analysisId_ = found->second;
  } else {
    statements_[InsertAnalysis].bind(1, analysisIdentifier.c_str());
    analysisId_ = insert(InsertAnalysis);
    analyses_[analysisIdentifier] = analysisId_;
  }
  // Set after the insert that may throw, so a failed insert keeps the former identifier together
  // with its row id.
  analysisIdentifier_ = analysisIdentifier;
  // Read again on first use, for the analysis now current.
  for (LazyIdMap* map : {&clusters_, &features_, &precursors_}) {
    map->ids.clear();
    map->loaded = false;
  }
}

// Reads a map from the file on its first use after an analysis change, so kinds of rows that are
// not needed cost no query. The flag is set after the read: one that throws is repeated on the
// next call.
SQLiteHandler::IdMap& SQLiteHandler::idMap(Statement select, LazyIdMap& map) {
  if (!map.loaded) {
    loadIdMap(select, map.ids);
    map.loaded = true;
  }
  return map.ids;
}

// The lookups below dereference their result right after the null test, so they rely on this call
// not returning.
void SQLiteHandler::throwInvalidId(char const* kind, std::string const& id) const {
  QARN_THROW(InvalidId(std::string("Invalid ") + kind + " [" + id + "] for analysis [" + analysisIdentifier_ + "]"));
}

std::int64_t SQLiteHandler::getInternalFeatureId(std::int64_t featureId) {
  IdMap const& features = idMap(SelectFeatures, features_);
  std::int64_t const* const found = features.find(featureId);
  if (found == nullptr) throwInvalidId("featureId", std::to_string(featureId));
  return *found;
}

std::int64_t SQLiteHandler::getInternalClusterId(std::int64_t clusterId) {
  IdMap const& clusters = idMap(SelectClusters, clusters_);
  std::int64_t const* const found = clusters.find(clusterId);
  if (found == nullptr) throwInvalidId("clusterId", std::to_string(clusterId));
  return *found;
}

std::int64_t SQLiteHandler::getInternalPrecursorId(std::int64_t precursorNumber) {
  IdMap const& precursors = idMap(SelectPrecursors, precursors_);
  std::int64_t const* const found = precursors.find(precursorNumber);
  if (found == nullptr) throwInvalidId("precursorId", std::to_string(precursorNumber));
  return *found;
}

// Values above the signed range are refused before the cast, which would make them negative: 2^64
// - 1 would become -1 and could match a stored id of -1. The message keeps the number as the
// caller gave it.
std::int64_t SQLiteHandler::getInternalFeatureId(std::uint64_t featureId) {
  if (featureId > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    throwInvalidId("featureId", std::to_string(featureId));
  }
  return getInternalFeatureId(static_cast<std::int64_t>(featureId));
}

std::int64_t SQLiteHandler::getInternalPrecursorId(std::uint64_t precursorNumber) {
  if (precursorNumber > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    throwInvalidId("precursorId", std::to_string(precursorNumber));
  }
  return getInternalPrecursorId(static_cast<std::int64_t>(precursorNumber));
}

// Runs a statement whose values are already bound. The row id is that of the connection's latest
// insert, so it has to be fetched before another row goes in.
std::int64_t SQLiteHandler::insert(Statement statement) {
  statements_[statement].execDML();
  return db_.lastRowId();
}

std::int64_t SQLiteHandler::writeClusterEntry(ClusterTable::const_reference cluster) {
  std::int64_t const id = cluster.get<tags::ID>();
  if (trace_) LoggerStream(logger_, Level::TRACE) << "Writing cluster id " << id;
  auto const& mz = cluster.get<ClusterInterval<tags::MZ>>();
  auto const& rt = cluster.get<ClusterInterval<tags::RT>>();
  auto const& mobility = cluster.get<ClusterInterval<tags::Mobility>>();
  CppSQLite3Statement& s = statements_[InsertCluster];
  s.bind(1, id);
  s.bind(2, analysisId_);
  s.bind(3, cluster.get<tags::MZ>());
  s.bind(4, mz.lower);
  s.bind(5, mz.upper);
  s.bind(6, cluster.get<tags::RT>());
  s.bind(7, rt.lower);
  s.bind(8, rt.upper);
  s.bind(9, cluster.get<tags::Mobility>());
  s.bind(10, mobility.lower);
  s.bind(11, mobility.upper);
  s.bind(12, cluster.get<tags::Intensity>());
  s.bind(13, cluster.get<PeakCount>());
  // The ids already in the file are read before this row joins them.
  IdMap& ids = idMap(SelectClusters, clusters_);
  std::int64_t const rowId = insert(InsertCluster);
  // Recorded after the insert, so a row that failed to go in leaves no id behind.
  ids.set(id, rowId);
  return rowId;
}

// Takes the producer id of a cluster that is already stored. The ClusterId column of RawPeaks
// receives the cluster's row id instead, and an unknown cluster throws before a value is bound.
std::int64_t SQLiteHandler::writePeakEntry(RawPeakTable::const_reference peak, std::int64_t clusterId) {
  if (trace_) LoggerStream(logger_, Level::TRACE) << "Writing raw peak for cluster id " << clusterId;
  std::int64_t const clusterRowId = getInternalClusterId(clusterId);
  CppSQLite3Statement& s = statements_[InsertRawPeak];
  s.bind(1, peak.get<tags::MZ>());
  s.bind(2, peak.get<tags::RT>());
  s.bind(3, peak.get<tags::Mobility>());
  s.bind(4, peak.get<tags::Intensity>());
  s.bind(5, clusterRowId);
  return insert(InsertRawPeak);
}

// Appends 13 values, the count given to compile: two ids, nine centres and bounds, intensity and
// peak count. A missing one would shift the rows after it.
void SQLiteHandler::addClusterValues(ClusterTable::const_reference cluster) {
  MultiRowInsert& r = clusterRows_;
  // std::int64_t is long on 64-bit Linux, which converts equally well to double and to long long;
  // the cast settles which add is meant.
  r.add(static_cast<long long>(cluster.get<tags::ID>()));
  r.add(static_cast<long long>(analysisId_));
  addCentresAndBounds(r, cluster);
  r.add(cluster.get<tags::Intensity>());
  r.add(static_cast<long long>(cluster.get<PeakCount>()));
}

// The rows argument picks the table rows and sets their order. Since a flush returns the first of
// a run of consecutive row ids, the ids are handed out by counting. With 130 rows the lambda runs
// up to 64, 128 and 130, and flushed tells where the next run starts.
void SQLiteHandler::writeClusterEntries(ClusterTable const& clusters, std::vector<std::size_t> const& rows) {
  std::size_t flushed = 0;
  auto flush = [&](std::size_t upTo) {
    IdMap& ids = idMap(SelectClusters, clusters_);
    std::int64_t rowId = clusterRows_.flush(db_);
    for (; flushed < upTo; ++flushed) ids.set(clusters.getRow(rows[flushed]).get<tags::ID>(), rowId++);
  };
  for (std::size_t k = 0; k < rows.size(); ++k) {
    auto const cluster = clusters.getRow(rows[k]);
    if (trace_) LoggerStream(logger_, Level::TRACE) << "Writing cluster id " << cluster.get<tags::ID>();
    addClusterValues(cluster);
    if (clusterRows_.full()) flush(k + 1);
  }
  // Sends the remainder. When none is pending, as after exactly 128 rows, flushed already equals
  // the size and the returned 0 is not used.
  flush(rows.size());
}

void SQLiteHandler::addFeatureValues(FeatureTable::row_type const& feature) {
  auto const clusterCount = feature.get<FeatureClusterMapping>().size();
  // Tested before the first add, so a throw here leaves no partial row in the buffer.
  if (clusterCount > static_cast<std::size_t>(std::numeric_limits<long long>::max()))
    QARN_THROW(std::runtime_error("Feature cluster count out of range"));
  MultiRowInsert& r = featureRows_;
  r.add(static_cast<long long>(feature.get<tags::ID>()));
  r.add(static_cast<long long>(analysisId_));
  addCentresAndBounds(r, feature);
  r.add(feature.get<tags::Intensity>());
  r.add(static_cast<long long>(feature.get<tags::Charge>()));
  r.add(static_cast<long long>(clusterCount));
}

void SQLiteHandler::addMappingValues(std::int64_t featureRowId, FeatureClusterMappingTable::const_reference mapping) {
  std::int64_t const clusterId = mapping.get<tags::ID>();
  if (trace_) {
    LoggerStream(logger_, Level::TRACE) << "Writing feature cluster, cluster id " << clusterId
                                        << ", internalFeatureId " << featureRowId;
  }
  // Looked up first: a failed lookup leaves no half row pending.
  std::int64_t const clusterRowId = getInternalClusterId(clusterId);
  MultiRowInsert& r = mappingRows_;
  r.add(static_cast<long long>(featureRowId));
  r.add(static_cast<long long>(clusterRowId));
  r.add(mapping.get<tags::Intensity>());
  r.add(mapping.get<MonoisotopicFlag>() ? 1LL : 0LL);
}

// The clusters that the features refer to have to be stored already, or the mapping lookup throws
// InvalidId. 100 features go in as groups of 64 and 36.
void SQLiteHandler::writeFeatureEntries(FeatureTable const& features, std::vector<std::size_t> const& rows) {
  // Features in groups of one statement; then the group's mapping rows with the new row ids.
  IdMap& ids = idMap(SelectFeatures, features_);
  for (std::size_t begin = 0; begin < rows.size();) {
    std::size_t const end = std::min(rows.size(), begin + static_cast<std::size_t>(MultiRowInsert::kRowsPerStatement));
    for (std::size_t k = begin; k < end; ++k) {
      FeatureTable::row_type const& feature = features.getRow(rows[k]);
      if (trace_) LoggerStream(logger_, Level::TRACE) << "Writing feature id " << feature.get<tags::ID>();
      addFeatureValues(feature);
    }
    // A group has at most 64 rows, so one statement takes it; the returned row id belongs to
    // rows[begin] and the loop counts on from there.
    std::int64_t rowId = featureRows_.flush(db_);
    for (std::size_t k = begin; k < end; ++k, ++rowId) {
      FeatureTable::row_type const& feature = features.getRow(rows[k]);
      ids.set(feature.get<tags::ID>(), rowId);
      for (auto const mapping : feature.get<FeatureClusterMapping>()) {
        addMappingValues(rowId, mapping);
        if (mappingRows_.full()) mappingRows_.flush(db_);
      }
    }
    begin = end;
  }
  // The mapping buffer runs on across features and groups; at most 63 rows are left here, since a
  // full buffer is sent at once.
  mappingRows_.flush(db_);
}

// Stores the precursor row and, when quelfInfo is present, one MsmsFrame row for each of its frame
// ids. Those rows carry the new precursor row id, so the precursor has to go in first.
void SQLiteHandler::writePrecursorInformation(qarn::algorithm::PrecursorInfo const& precursor) {
  if (trace_) LoggerStream(logger_, Level::TRACE) << "Writing precursor info, id " << precursor.number;
  CppSQLite3Statement& s = statements_[InsertPrecursor];
  s.bind(1, precursor.number);
  s.bind(2, analysisId_);
  s.bind(3, precursor.collisionEnergy);
  s.bind(4, precursor.rt);
  s.bind(5, static_cast<long long>(precursor.charge));
  s.bind(6, precursor.monoisotopicMz);
  s.bind(7, precursor.isolationMz);
  s.bind(8, precursor.isolationIndex);
  s.bind(9, precursor.isolationWindowLower);
  s.bind(10, precursor.isolationWindowUpper);
  s.bind(11, static_cast<long long>(precursor.fragmentationMode));
  if (precursor.quelfInfo) {
    s.bind(12, precursor.quelfInfo->parentFrameId);
    s.bind(13, precursor.quelfInfo->peakMobility);
    s.bind(14, precursor.quelfInfo->mobilityWindowLower);
    s.bind(15, precursor.quelfInfo->mobilityWindowUpper);
  } else {
    // SQLite keeps bindings across a reset, so without the nulls this row could take the frame and
    // mobility values of an earlier precursor.
    for (int i = 12; i <= 15; ++i) s.bindNull(i);
  }
  IdMap& ids = idMap(SelectPrecursors, precursors_);
  std::int64_t const rowId = insert(InsertPrecursor);
  // The number was bound above, so it lies in the signed 64-bit range.
  ids.set(static_cast<std::int64_t>(precursor.number), rowId);
  if (precursor.quelfInfo) {
    CppSQLite3Statement& frame = statements_[InsertMsmsFrame];
    for (auto const frameId : precursor.quelfInfo->msmsFrameIds) {
      frame.bind(1, frameId);
      frame.bind(2, rowId);
      insert(InsertMsmsFrame);
    }
  }
}

// Both ids are translated before the insert, so an unknown feature or precursor throws InvalidId
// and no row is written.
void SQLiteHandler::writeFeaturePrecursorMapping(std::uint64_t featureId, std::uint64_t precursorNumber) {
  CppSQLite3Statement& s = statements_[InsertFeaturePrecursor];
  s.bind(1, getInternalFeatureId(featureId));
  s.bind(2, getInternalPrecursorId(precursorNumber));
  insert(InsertFeaturePrecursor);
}

// Inserts the list's own row first, because its id goes into every peak row; an empty table still
// gives a peak list without peaks. The map, which writeChargeState searches later, is not cleared
// here, so entries of an earlier list stay until the same peak id is set again.
std::int64_t SQLiteHandler::writeMsmsPeaklist(MsmsPeakTable const& peaks, PeakMap& peakMap) {
  std::int64_t const peaklistRowId = insert(InsertMsmsPeaklist);
  auto const& ids = peaks.getColumn<tags::ID>();
  auto const& mzs = peaks.getColumn<tags::MZ>();
  auto const& intensities = peaks.getColumn<tags::Intensity>();
  std::size_t mapped = 0;
  auto flush = [&](std::size_t upTo) {
    std::int64_t rowId = msmsPeakRows_.flush(db_);
    // The unsigned peak id is cast to the signed key type. writeChargeState casts its index in the
    // same way, so both meet at one key even beyond the signed range.
    for (; mapped < upTo; ++mapped) peakMap.set(static_cast<std::int64_t>(ids[mapped]), rowId++);
  };
  for (std::size_t i = 0; i < peaks.size(); ++i) {
    msmsPeakRows_.add(static_cast<long long>(peaklistRowId));
    msmsPeakRows_.add(mzs[i]);
    msmsPeakRows_.add(intensities[i]);
    if (msmsPeakRows_.full()) flush(i + 1);
  }
  flush(peaks.size());
  return peaklistRowId;
}

void SQLiteHandler::writeMsmsPeaklistToPrecursorMapping(std::int64_t peaklistRowId, std::uint64_t precursorNumber) {
  CppSQLite3Statement& s = statements_[InsertPeaklistToPrecursor];
  s.bind(1, peaklistRowId);
  s.bind(2, getInternalPrecursorId(precursorNumber));
  insert(InsertPeaklistToPrecursor);
}

// Queues a charge state and its peak links. Rows go out when 64 are pending or when
// finishChargeStates runs, so that call has to end a series. The peaks have to be in the map
// already, as writeMsmsPeaklist leaves them. A missing peak list or monoisotopic peak is stored as
// null.
void SQLiteHandler::writeChargeState(ChargeStateTable::const_reference chargeState,
                                     std::optional<std::int64_t> peaklistRowId, PeakMap const& peakMap) {
  double const mz = chargeState.get<tags::MZ>();
  if (trace_) LoggerStream(logger_, Level::TRACE) << "Writing charge state for MZ " << mz;
  auto peakRow = [&](std::uint64_t index, char const* kind) {
    std::int64_t const* const found = peakMap.find(static_cast<std::int64_t>(index));
    if (found == nullptr) {
      QARN_THROW(InvalidId(std::string("Invalid ") + kind + " [" + std::to_string(index) +
                           "] for charge state with mz [" + fixed6(mz) + "] in analysis [" + analysisIdentifier_ +
                           "]"));
    }
    return *found;
  };
  // Every lookup first: a failed one leaves no part of this charge state pending. The pending
  // charge states and links of the same call are dropped with it (the writer rolls back anyway).
  std::optional<std::int64_t> monoRowId;
  std::size_t const linksBefore = pendingLinks_.size();
  try {
    if (auto const& mono = chargeState.get<MonoIsotopicPeakIndex>()) monoRowId = peakRow(*mono, "monositopic peakId");
    // The place this charge state will take among the pending rows: with 5 pending it is 5, the
    // sixth row. Its row id is not known yet, so the links hold this number until the flush.
    std::int64_t const ordinal = static_cast<std::int64_t>(chargeStateRows_.pendingRows());
    for (auto const index : chargeState.get<PeakIndex>()) pendingLinks_.push_back({ordinal, peakRow(index, "peakId")});
  } catch (...) {
    pendingLinks_.resize(linksBefore);
    dropPendingChargeStates();
    throw;
  }
  MultiRowInsert& r = chargeStateRows_;
  r.add(static_cast<long long>(chargeState.get<tags::Charge>()));
  r.add(mz);
  r.add(chargeState.get<tags::Intensity>());
  if (peaklistRowId) {
    r.add(static_cast<long long>(*peaklistRowId));
  } else {
    r.addNull();
  }
  if (monoRowId) {
    r.add(static_cast<long long>(*monoRowId));
  } else {
    r.addNull();
  }
  if (r.full()) flushPendingChargeStates();
}

// Turns ordinals into row ids: when the first charge state got 201, a link with ordinal 3 belongs
// to 204. Link rows that do not fill a statement stay in their own buffer after the return.
void SQLiteHandler::flushPendingChargeStates() {
  // The charge states get consecutive row ids from the first on; their links follow in the
  // order they were written, each charge state's peaks in their order.
  std::int64_t first = 0;
  try {
    first = chargeStateRows_.flush(db_);
  } catch (...) {
    pendingLinks_.clear();
    throw;
  }
  for (PendingLink const& link : pendingLinks_) {
    chargeStateLinkRows_.add(static_cast<long long>(first + link.ordinal));
    chargeStateLinkRows_.add(static_cast<long long>(link.peakRowId));
    if (chargeStateLinkRows_.full()) {
      try {
        chargeStateLinkRows_.flush(db_);
      } catch (...) {
        pendingLinks_.clear();
        throw;
      }
    }
  }
  pendingLinks_.clear();
}

void SQLiteHandler::dropPendingChargeStates() noexcept {
  chargeStateRows_.clear();
  pendingLinks_.clear();
}

// The order matters: flushing the charge states may add link rows, which the second flush then
// sends.
void SQLiteHandler::finishChargeStates() {
  flushPendingChargeStates();
  chargeStateLinkRows_.flush(db_);
}

void SQLiteHandler::writeProcessingParameter(std::string const& name, std::string const& value,
                                             bool boundToAnalysis) {
  if (trace_) LoggerStream(logger_, Level::TRACE) << "Writing processing parameter [" << name << "]=" << value;
  CppSQLite3Statement& s = statements_[InsertParameter];
  if (boundToAnalysis) {
    s.bind(1, analysisId_);
  } else {
    // Set explicitly, because the analysis bound by an earlier call would otherwise remain.
    s.bindNull(1);
  }
  s.bind(2, name.c_str());
  s.bind(3, value.c_str());
  insert(InsertParameter);
}

// Expects no open transaction, as createIndexes begins its own. Below the row limit or without
// helper threads the indexes are built at once with the settings in force. A failed threaded
// attempt can be repeated because its transaction is rolled back.
void SQLiteHandler::buildIndexes() {
  if (indexSortThreads_ > 0 && clusterRows() >= indexSortThreadsFromRows_) {
    // SQLite sorts the rows of an index in runs as large as the page cache, and hands runs to
    // its helper threads only when there are several: a small cache for the build, restored
    // after it. The runs go to temporary files; when the build fails on a file (open, write,
    // full disk), it is repeated with one sort in memory.
    try {
      setIndexSort(indexSortThreads_, indexSortRunKiB_);
      createIndexes();
      setIndexSort(0, pageCacheKiB_);
      return;
    } catch (CppSQLite3Exception const& e) {
      int const code = e.errorCode() & 0xff;
      if (code != SQLITE_IOERR && code != SQLITE_CANTOPEN && code != SQLITE_FULL) {
        try {
          setIndexSort(0, pageCacheKiB_);
        } catch (...) {
          // The failure of the build is the one worth reporting.
        }
        throw;
      }
      LoggerStream(logger_, Level::WARN) << "Tims feature file " << path_
                                         << ": sorting the index rows on helper threads failed, sorting them in memory: "
                                         << e.what();
    }
    // Reached after a failed threaded attempt, as success has returned above: no helpers and the
    // writer's own cache size for the repeat.
    setIndexSort(0, pageCacheKiB_);
  }
  createIndexes();
}

long long SQLiteHandler::clusterRows() {
  // The row ids count the rows from 1 on (none is ever deleted); the largest is at hand.
  CppSQLite3Query query = db_.execQuery("SELECT max(Id) FROM LcTimsMsCluster");
  // max over an empty table still gives one row, holding null, which counts as 0 rows.
  return query.eof() || query.fieldIsNull(0) ? 0 : query.getInt64Field(0);
}

// A negative cache_size is a size in KiB, a positive one a number of pages; 1024 is thus sent as
// -1024 and means 1 MiB.
void SQLiteHandler::setIndexSort(int threads, int cacheKiB) {
  db_.execDML(("PRAGMA threads=" + std::to_string(threads)).c_str());
  db_.execDML(("PRAGMA cache_size=-" + std::to_string(cacheKiB)).c_str());
}

// One transaction for the whole set, so a failure commits none of the indexes created here. Those
// on the cluster mobility bounds that createSchema may have made are passed over by IF NOT EXISTS.
void SQLiteHandler::createIndexes() {
  db_.execDML("BEGIN IMMEDIATE TRANSACTION");
  try {
    for (char const* index : schema::createIndexes) db_.execDML(index);
    db_.execDML("COMMIT TRANSACTION");
  } catch (...) {
    rollbackQuietly();
    throw;
  }
}

// Rows still in the bulk buffers are dropped by finalize, so they have to be flushed before this
// call. The statements go first because sqlite3_close refuses a connection that still has prepared
// statements.
void SQLiteHandler::close() {
  for (auto& statement : statements_) statement.finalize();
  clusterRows_.finalize();
  featureRows_.finalize();
  mappingRows_.finalize();
  msmsPeakRows_.finalize();
  chargeStateRows_.finalize();
  chargeStateLinkRows_.finalize();
  if (walAtClose_) {
    // Cleared before the attempt, so a further close after a failed switch does not try it again.
    walAtClose_ = false;
    // The file leaves the writer as every result file is: in WAL mode.
    CppSQLite3Query mode = db_.execQuery(schema::walJournal);
    std::string const now = mode.eof() ? std::string() : mode.getStringField(0, "");
    mode.finalize();
    if (now != "wal") QARN_THROW(std::runtime_error("Could not make " + path_ + " a WAL file (journal mode " + now + ")"));
  }
  db_.close();
}

}  // namespace qarn::io::timsfeature
