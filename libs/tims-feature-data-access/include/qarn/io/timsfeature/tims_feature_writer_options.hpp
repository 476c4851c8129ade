#pragma once

#include <qarn/logging/logger.hpp>

#include <optional>

namespace qarn::io::timsfeature {

/// Settings of a TimsFeatureWriter that production code leaves at their defaults.
struct TimsFeatureWriterOptions {
  /// Busy timeout (ms) of a connection on an existing file; unset keeps the access layer's
  /// 60000 ms. A connection that creates the file sets 1000 ms through the file's pragmas.
  std::optional<int> busyTimeoutMs;
  /// Logger in place of "qarn.io.tims.FeatureWriter.SQLiteHandler".
  std::optional<qarn::logging::Logger> logger;
  /// The file is a new scratch file that the caller removes unless the writer closed it without
  /// failure (a result written under a temporary name). A file that the writer creates is then
  /// written with its rollback journal in memory and made a WAL file when the writer closes: the
  /// rows reach the file once instead of through the WAL and a checkpoint. Rollback works as
  /// before; only a process killed amid the writing leaves a damaged file, which the caller
  /// removes. An existing file (the scratch file that an earlier writer of the same run wrote
  /// and closed) is switched from WAL to the journal in memory in the same way and back at
  /// close, when no other connection has it open; otherwise it stays in WAL mode.
  bool scratchFile = false;
  /// Page cache of the writer's connection in KiB (SQLite allocates it as pages are used): large
  /// enough by default that the rows of a usual result and the index build neither spill dirty
  /// pages nor read pages back (a build sorted on helper threads runs with `indexSortRunKiB`
  /// instead). At least 1.
  int pageCacheKiB = 65536;
  /// Helper threads with which SQLite sorts the rows of each index that the writer adds when it
  /// closes; unset: one less than the cores this process may run on, at most 8 (SQLite's own
  /// limit). With helpers each index's rows are sorted in runs of `indexSortRunKiB` on the
  /// helpers, spilled to SQLite's temporary files and merged (the same index pages as one sort
  /// in memory); without (0, or after a failure of the temporary files) in the page cache on the
  /// writer's own thread.
  std::optional<int> indexSortThreads;
  /// Helpers sort only when the cluster table (the largest one with indexes) holds at least this
  /// many rows; a smaller table's index rows are sorted in one run in the page cache, faster than
  /// several runs through temporary files.
  long long indexSortThreadsFromRows = 250000;
  /// The size of one sorted run when helpers sort, in KiB (the page cache during the index
  /// build). At least 1024.
  int indexSortRunKiB = 4096;
  /// Page size in bytes of a file that the writer creates (an existing file keeps its own): a
  /// power of two from 512 to 65536. Larger pages than SQLite's 4096 make the row inserts and the
  /// index build cheaper (fewer pages to fill, balance, read back and sort through); the rows
  /// and indexes are the same for every size.
  int newFilePageSize = 16384;
  /// Every cluster row that the writer adds has the same mobility bounds (the LC-MS results, whose
  /// clusters have no mobility). A file that the writer creates then gets the two indexes on the
  /// cluster mobility bounds together with its tables: each row's entries, of one key, go to the
  /// end of those indexes as the row is inserted, which costs less than sorting all of them when
  /// the writer closes. The indexes and their entries are the same either way (only their
  /// places in the schema table come before the other indexes); with varying bounds the file is
  /// still right, only slower to write.
  bool fixedClusterMobility = false;
};

}  // namespace qarn::io::timsfeature
