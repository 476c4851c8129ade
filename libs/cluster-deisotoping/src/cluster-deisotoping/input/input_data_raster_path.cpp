#include <cluster-deisotoping/input/input_data.hpp>

#include <cluster-deisotoping/cancel_requested.hpp>
#include <cluster-deisotoping/misc/out_of_memory.hpp>
#include <cluster-deisotoping/raster/raster_container.hpp>
#include <cluster-deisotoping/raster/rasterize.hpp>
#include <cluster-deisotoping/store/structured_cluster_container.hpp>

#include <mavo/nodes/i_algorithm_callback.hpp>
#include <qarn/logging/logger.hpp>

#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <mutex>
#include <type_traits>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

constexpr std::size_t kReportEvery = 10000;
/// Records written at once on the pool before they are listed in order.
constexpr std::size_t kRecordBlock = 4096;

/// Serialises every peak list of `table` into the store (releasing each list of a table that may
/// be consumed right after it), reporting progress 0.11 × i / rows every 10000 rows and polling
/// cancellation before each row. With more than one thread, the records of a block of lists are
/// written on the pool and then listed in row order; a list whose record fails (an order event) fails at its row, after
/// the rows before it were listed.
template <class Table>
void serialise(Table& table, StructuredClusterContainer& store,
               qarn::mavo::IAlgorithmCallback const* callback) {
  auto& lists = table.template getColumn<tags::Peaklist>();
  using List = std::remove_cvref_t<decltype(lists[0])>;
  using Writer = StructuredClusterWriter<List>;
  std::size_t const rows = lists.size();
  if (tbb::this_task_arena::max_concurrency() <= 1) {
    // One thread: each record straight into the store.
    for (std::size_t i = 0; i < rows; ++i) {
      if (callback != nullptr && i % kReportEvery == 0)
        callback->reportProgress(0.11 * static_cast<double>(i) / static_cast<double>(rows));
      throwIfCancelled(callback);
      store.add(lists[i]);
      if constexpr (!std::is_const_v<Table>) lists[i] = List();
    }
    return;
  }
  std::vector<std::vector<std::byte>> records;
  std::vector<std::exception_ptr> failures;
  for (std::size_t block = 0; block < rows; block += kRecordBlock) {
    std::size_t const end = std::min(rows, block + kRecordBlock);
    records.resize(end - block);
    failures.assign(end - block, nullptr);
    tbb::parallel_for(block, end, [&](std::size_t i) {
      try {
        Writer const writer(lists[i], Writer::kMinRtDelta, Writer::kMinMobilityDelta);
        std::vector<std::byte>& record = records[i - block];
        record.resize(writer.max());
        record.resize(writer.write(record.data()));
      } catch (...) {
        failures[i - block] = std::current_exception();
      }
    });
    for (std::size_t i = block; i < end; ++i) {
      if (callback != nullptr && i % kReportEvery == 0)
        callback->reportProgress(0.11 * static_cast<double>(i) / static_cast<double>(rows));
      throwIfCancelled(callback);
      if (failures[i - block]) std::rethrow_exception(failures[i - block]);
      store.addRecord(records[i - block]);
      std::vector<std::byte>().swap(records[i - block]);
      if constexpr (!std::is_const_v<Table>) lists[i] = List();
    }
  }
}

}  // namespace

template <class C>
void InputData<C>::buildRasterClusters(input_table const* inputConst, input_table* inputNonConst,
                                       ClusterProcessingParams const& params,
                                       qarn::mavo::IAlgorithmCallback const* callback, qarn::logging::Logger& logger)
  requires std::is_same_v<C, Cluster4D>
{
  using qarn::logging::Level;
  if (logger.isEnabled(Level::TRACE)) logger.doLog(Level::TRACE, "convert clusters ...");
  StructuredClusterContainer store;
  if (inputConst != nullptr) serialise(*inputConst, store, callback);
  if (inputNonConst != nullptr) {
    serialise(*inputNonConst, store, callback);
    *inputNonConst = input_table();
  }

  if (logger.isEnabled(Level::TRACE)) logger.doLog(Level::TRACE, "create raster clusters ...");
  try {
    rasterize(store, rasterContainer, flatClusters, params, callback, logger);
  } catch (...) {
    // Exhausted memory, whatever layer noticed it, is the input's event; the rest passes on.
    rethrowMappingOutOfMemory(std::current_exception());
  }

  {
    std::lock_guard<std::mutex> lock(rasterContainer->mutex());
    clusters.reserve(clusters.size() + rasterContainer->size());
    for (RasterCluster* cluster : rasterContainer->clusters()) clusters.push_back(cluster);
  }
  createComponents4d();
}

template void InputData<Cluster4D>::buildRasterClusters(input_table const*, input_table*,
                                                        ClusterProcessingParams const&,
                                                        qarn::mavo::IAlgorithmCallback const*, qarn::logging::Logger&);

}  // namespace qarn::algorithm::cluster_deisotoping
