#pragma once

#include "multi_row_insert.hpp"
#include "row_id_map.hpp"

#include <qarn/io/timsfeature/feature_file_tables.hpp>
#include <qarn/io/timsfeature/tims_feature_writer_options.hpp>

#include <datastructures/precursor_info.hpp>
#include <qarn/logging/logger.hpp>
#include <sqlite/cppsqlite3.hpp>

#include <boost/filesystem/path.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace qarn::io::timsfeature {

/// The SQL work of TimsFeatureWriter on one connection: schema creation and check, analysis
/// selection, id translation and one bound statement per row kind. Transactions are begun and
/// ended by the writer; destroying the handler closes the connection, and SQLite rolls back a
/// transaction still open.
class SQLiteHandler {
public:
  /// MS/MS peak id (within one peak list) to the row id of its stored MsmsPeak; ids above the
  /// signed range are held as their two's-complement image (the map stays one to one).
  using PeakMap = RowIdMap;

  /// Opens or creates the file, checks or creates the schema, compiles the statements, loads the
  /// analyses and makes `analysisIdentifier` current (its new Analysis row is committed at once,
  /// no transaction being open).
  SQLiteHandler(boost::filesystem::path const& path, std::string const& analysisIdentifier,
                TimsFeatureWriterOptions const& options);
  SQLiteHandler(SQLiteHandler const&) = delete;
  SQLiteHandler& operator=(SQLiteHandler const&) = delete;

  void beginTransaction();
  /// Commits.
  void endTransaction();
  /// Rolls back, then reloads the id maps of the current analysis from the file.
  void rollback();
  /// Rolls back without reloading anything (the writer is closing).
  void rollbackOnly();
  /// True while a transaction is open on the connection.
  bool inTransaction();

  /// Writes the schema of a new file with the page size of the options; `journalMode` is the
  /// pragma that sets its journal mode.
  void createSchema(char const* journalMode);
  /// True when the file names itself "TIMS-FEATURE" 2.0; logs the reason at ERROR otherwise.
  bool checkSchema();

  void changeAnalysis(std::string const& analysisIdentifier, bool force = false);

  std::int64_t getInternalFeatureId(std::int64_t featureId);
  std::int64_t getInternalClusterId(std::int64_t clusterId);
  std::int64_t getInternalPrecursorId(std::int64_t precursorNumber);
  /// The same for unsigned producer ids; one above the signed range names no row.
  std::int64_t getInternalFeatureId(std::uint64_t featureId);
  std::int64_t getInternalPrecursorId(std::uint64_t precursorNumber);

  /// Returns the new row id (also entered in the cluster map).
  std::int64_t writeClusterEntry(ClusterTable::const_reference cluster);
  /// The given rows of `clusters`, in order, with few statements; the same rows and row ids as
  /// writeClusterEntry row by row.
  void writeClusterEntries(ClusterTable const& clusters, std::vector<std::size_t> const& rows);
  /// `clusterId` is the producer id of the peak's cluster, written before in this analysis.
  std::int64_t writePeakEntry(RawPeakTable::const_reference peak, std::int64_t clusterId);
  /// The given rows of `features`, in order, each with its cluster mapping, with few statements:
  /// the same rows and row ids in every table as one statement per row (a feature's mapping rows
  /// may reach the file after later features' rows; each table's order is the same).
  void writeFeatureEntries(FeatureTable const& features, std::vector<std::size_t> const& rows);
  void writePrecursorInformation(qarn::algorithm::PrecursorInfo const& precursor);
  void writeFeaturePrecursorMapping(std::uint64_t featureId, std::uint64_t precursorNumber);
  std::int64_t writeMsmsPeaklist(MsmsPeakTable const& peaks, PeakMap& peakMap);
  void writeMsmsPeaklistToPrecursorMapping(std::int64_t peaklistRowId, std::uint64_t precursorNumber);
  /// The charge state and its links to the peaks are stored by the next finishChargeStates() (at
  /// the latest), with few statements: the same rows and row ids as one statement per charge
  /// state. A peak missing from `peakMap` fails with InvalidId and drops the charge states
  /// still pending.
  void writeChargeState(ChargeStateTable::const_reference chargeState, std::optional<std::int64_t> peaklistRowId,
                        PeakMap const& peakMap);
  /// Stores the pending charge states and the peak links of those written before.
  void finishChargeStates();
  void writeProcessingParameter(std::string const& name, std::string const& value, bool boundToAnalysis);

  /// Adds the indexes in a transaction of their own (rolled back when one fails), their rows
  /// sorted on helper threads when the options allow and the cluster table is large.
  void buildIndexes();
  /// Finalizes the statements and closes the connection.
  void close();

  std::string const& path() const { return path_; }
  std::string const& analysisIdentifier() const { return analysisIdentifier_; }
  qarn::logging::Logger& logger() { return logger_; }

private:
  enum Statement : std::size_t {
    InsertRawPeak,
    InsertCluster,
    InsertFeature,
    InsertFeatureCluster,
    InsertPrecursor,
    InsertMsmsFrame,
    InsertFeaturePrecursor,
    InsertMsmsPeak,
    InsertMsmsPeaklist,
    InsertChargeState,
    InsertPeaklistToPrecursor,
    InsertChargeStateToPeak,
    InsertParameter,
    InsertAnalysis,
    SelectFeatures,
    SelectClusters,
    SelectPrecursors,
    StatementCount
  };
  using IdMap = RowIdMap;

  void rollbackQuietly() noexcept;
  /// The helper threads and the page cache of the statements that follow.
  void setIndexSort(int threads, int cacheKiB);
  void createIndexes();
  /// The rows of the cluster table.
  long long clusterRows();
  void addClusterValues(ClusterTable::const_reference cluster);
  void addFeatureValues(FeatureTable::row_type const& feature);
  void addMappingValues(std::int64_t featureRowId, FeatureClusterMappingTable::const_reference mapping);
  void compileStatements();
  void loadAnalyses();
  /// The producer-to-row ids of one kind for the current analysis, read from the file on first
  /// use (a writer of MS/MS rows never reads the cluster and feature ids).
  struct LazyIdMap {
    IdMap ids;
    bool loaded = false;
  };
  IdMap& idMap(Statement select, LazyIdMap& map);
  void loadIdMap(Statement select, IdMap& map);
  /// Runs a bound insert and returns the new row id.
  std::int64_t insert(Statement statement);
  [[noreturn]] void throwInvalidId(char const* kind, std::string const& id) const;
  /// Inserts the pending charge states and adds their links (flushed when full).
  void flushPendingChargeStates();
  void dropPendingChargeStates() noexcept;

  qarn::logging::Logger logger_;
  CppSQLite3DB db_;
  std::string path_;
  std::int64_t analysisId_ = 0;
  std::string analysisIdentifier_;
  std::unordered_map<std::string, std::int64_t> analyses_;
  LazyIdMap features_;
  LazyIdMap clusters_;
  LazyIdMap precursors_;
  std::array<CppSQLite3Statement, StatementCount> statements_;
  MultiRowInsert clusterRows_;
  MultiRowInsert featureRows_;
  MultiRowInsert mappingRows_;
  MultiRowInsert msmsPeakRows_;
  MultiRowInsert chargeStateRows_;
  MultiRowInsert chargeStateLinkRows_;
  /// A link of a pending charge state (its position among the pending rows) to a stored peak.
  struct PendingLink {
    std::int64_t ordinal;
    std::int64_t peakRowId;
  };
  std::vector<PendingLink> pendingLinks_;
  bool trace_ = false;
  int pageCacheKiB_;
  int indexSortThreads_;
  long long indexSortThreadsFromRows_;
  int indexSortRunKiB_;
  int newFilePageSize_;
  bool fixedClusterMobility_;
  /// The file was created with its journal in memory; close() makes it a WAL file.
  bool walAtClose_ = false;
};

}  // namespace qarn::io::timsfeature
