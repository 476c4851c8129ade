/*
 * Runs block on half-open row ranges from TBB tasks and returns when all are done, so block must
 * allow concurrent calls.
 */
#include <datastructures/rows_on_the_pool.hpp>

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_for.h>

namespace qarn::algorithm {

void RowsOnThePool::run(std::size_t rows, Block block, void const* context) const {
  tbb::parallel_for(tbb::blocked_range<std::size_t>(0, rows, grain_),
                    [&](tbb::blocked_range<std::size_t> const& range) { block(context, range.begin(), range.end()); });
}

}  // namespace qarn::algorithm
