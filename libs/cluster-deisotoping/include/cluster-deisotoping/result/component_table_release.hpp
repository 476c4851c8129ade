#pragma once

#include <cluster-deisotoping/deisotoping_tables.hpp>

#include <boost/shared_ptr.hpp>

namespace qarn::algorithm::cluster_deisotoping {

/// Drops `table` (null afterwards). When it held the last reference, the peak lists of the rows,
/// millions of small blocks for a whole acquisition, are freed on the task pool a range of rows
/// per task before the rows go, instead of one after the other on the caller's thread. Never
/// throws: should the pool fail, the table is freed on the caller's thread.
void releaseComponentTable(boost::shared_ptr<LcmsComponentTable>& table) noexcept;

class DeferredRelease;

/// Drops `table` (null afterwards) as releaseComponentTable does, but when it held the last
/// reference and `later` is given, the table is handed to `later` and freed beside the caller's
/// further work (the owner of `later` waits for it when it goes). Without `later`, or should the
/// hand-over fail, the table is freed here. Never throws.
void releaseComponentTableLater(boost::shared_ptr<LcmsComponentTable>& table, DeferredRelease* later) noexcept;

}  // namespace qarn::algorithm::cluster_deisotoping
