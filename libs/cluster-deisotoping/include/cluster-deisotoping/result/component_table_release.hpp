#pragma once

#include <cluster-deisotoping/deisotoping_tables.hpp>

#include <boost/shared_ptr.hpp>

namespace qarn::algorithm::cluster_deisotoping {

/// Drops `table` (null afterwards). When it held the last reference, the peak lists of the rows,
/// millions of small blocks for a whole acquisition, are freed on the task pool a range of rows
/// per task before the rows go, instead of one after the other on the caller's thread. Never
/// throws: should the pool fail, the table is freed on the caller's thread.
void releaseComponentTable(boost::shared_ptr<LcmsComponentTable>& table) noexcept;

}  // namespace qarn::algorithm::cluster_deisotoping
