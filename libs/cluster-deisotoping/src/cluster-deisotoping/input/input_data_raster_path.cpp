#include <cluster-deisotoping/input/input_data.hpp>

#include <cluster-deisotoping/cancel_requested.hpp>
#include <cluster-deisotoping/misc/out_of_memory.hpp>
#include <cluster-deisotoping/raster/raster_container.hpp>
#include <cluster-deisotoping/raster/rasterize.hpp>
#include <cluster-deisotoping/store/structured_cluster_container.hpp>

#include <mavo/nodes/i_algorithm_callback.hpp>
#include <qarn/logging/logger.hpp>
#include <qarn/logging/logger_stream.hpp>
#include <qarn/sys/free_memory.hpp>
#include <qarn/sys/free_memory_pacer.hpp>
#include <qarn/sys/peak_resident_gate.hpp>

#include <oneapi/tbb/parallel_for.h>
#include <oneapi/tbb/task_arena.h>
#include <oneapi/tbb/task_group.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

constexpr std::size_t kReportEvery = 10000;
/// Records written at once on the pool before they are listed in order.
constexpr std::size_t kRecordBlock = 4096;

/// The largest m/z and mobility a raster axis holds: far beyond any instrument, yet the axes
/// over them stay affordable.
constexpr double kLargestRasterMz = 1e5;
constexpr float kLargestRasterMobility = 100.0f;

/// A peak the raster can hold: every value finite, the m/z in (0, kLargestRasterMz], the
/// mobility in [0, kLargestRasterMobility].
bool rasterisable(float rt, float mobility, double mz, float intensity) {
  return std::isfinite(rt) && std::isfinite(intensity) && mz > 0.0 && mz <= kLargestRasterMz && mobility >= 0.0f &&
         mobility <= kLargestRasterMobility;
}

/// The number of peaks of `peaks` that the raster cannot hold.
template <class PeakList>
std::size_t countUnrasterisable(PeakList const& peaks) {
  auto const& rt = peaks.template getColumn<tags::RT>();
  auto const& mobility = peaks.template getColumn<tags::Mobility>();
  auto const& mz = peaks.template getColumn<tags::MZ>();
  auto const& intensity = peaks.template getColumn<tags::Intensity>();
  std::size_t bad = 0;
  for (std::size_t k = 0; k < rt.size(); ++k) bad += rasterisable(rt[k], mobility[k], mz[k], intensity[k]) ? 0 : 1;
  return bad;
}

/// The peaks of `peaks` that the raster can hold, in their order.
template <class PeakList>
StoreTable rasterisablePeaks(PeakList const& peaks) {
  auto const& rt = peaks.template getColumn<tags::RT>();
  auto const& mobility = peaks.template getColumn<tags::Mobility>();
  auto const& mz = peaks.template getColumn<tags::MZ>();
  auto const& intensity = peaks.template getColumn<tags::Intensity>();
  StoreTable kept;
  for (std::size_t k = 0; k < rt.size(); ++k)
    if (rasterisable(rt[k], mobility[k], mz[k], intensity[k]))
      kept.push_back(StoreTable::row_type(rt[k], mobility[k], mz[k], intensity[k]));
  return kept;
}

/// The bytes of the columns of one peak list (m/z in double precision, the rest in single).
template <class List>
std::size_t listBytes(List const& list) {
  return list.size() * (sizeof(double) + 3 * sizeof(float));
}

/// Releases row `i` of a table that may be consumed, counting its bytes with `pacer`.
template <class Lists, class Pacer>
void releaseList(Lists& lists, std::size_t i, Pacer& pacer) {
  using List = std::remove_cvref_t<decltype(lists[i])>;
  std::size_t const bytes = listBytes(lists[i]);
  lists[i] = List();
  pacer.freed(bytes);
}

/// The pacing of released lists where the caller decides on returns by other means.
struct NoPacing {
  void freed(std::size_t) {}
};

/// Writes the store record of `list` into `pool` (as the store's own `add` does).
template <class List>
std::byte* writeRecord(List const& list, MemoryPool& pool) {
  using Writer = StructuredClusterWriter<List>;
  Writer const writer(list, Writer::kMinRtDelta, Writer::kMinMobilityDelta);
  return static_cast<std::byte*>(pool.write(writer));
}

/// A return of free memory to the system on a thread of its own (on this one when the task arena
/// has one thread or no thread can be started), so that the workers need not wait for it: it takes
/// a while (it walks the heap's arenas). One at a time; the last one is waited for when it goes.
class ReturnBeside {
public:
  ReturnBeside() = default;
  ReturnBeside(ReturnBeside const&) = delete;
  ReturnBeside& operator=(ReturnBeside const&) = delete;
  ~ReturnBeside() { join(); }

  /// Runs `giveBack` once the return started before has ended.
  void start(std::function<void()> giveBack) {
    join();
    if (tbb::this_task_arena::max_concurrency() > 1) {
      try {
        m_thread = std::thread(giveBack);
        return;
      } catch (std::system_error const&) {
      }
    }
    giveBack();
  }

private:
  void join() {
    if (m_thread.joinable()) m_thread.join();
  }

  std::thread m_thread;
};

/// Serialises every peak list of `table` into the store (releasing each list of a table that may
/// be consumed right after it), reporting progress 0.11 × i / rows every 10000 rows and polling
/// cancellation before each row. Peaks the raster cannot hold are left out; the result is their
/// number. With more than one thread, the records of a block of lists are written on the pool and
/// then listed in row order; a list whose record fails (an order event) fails at its row, after
/// the rows before it were listed (lists of the rows after it, up to the end of the next block,
/// may be released by then: the table is consumed either way). The store's records take the place
/// of the released lists on the C library's heap where they fit; what the records leave goes back
/// to the system before the resident set could pass the process's peak, so that the table and the
/// store it becomes are not resident together beyond it.
template <class Table>
std::uint64_t serialise(Table& table, StructuredClusterContainer& store,
                        qarn::mavo::IAlgorithmCallback const* callback) {
  auto& lists = table.template getColumn<tags::Peaklist>();
  std::size_t const rows = lists.size();
  std::uint64_t dropped = 0;
  if (tbb::this_task_arena::max_concurrency() <= 1) {
    // One thread: each record straight into the store.
    [[maybe_unused]] qarn::sys::FreeMemoryPacer pacer;
    for (std::size_t i = 0; i < rows; ++i) {
      if (callback != nullptr && i % kReportEvery == 0)
        callback->reportProgress(0.11 * static_cast<double>(i) / static_cast<double>(rows));
      throwIfCancelled(callback);
      std::size_t const bad = countUnrasterisable(lists[i]);
      if (bad == 0) {
        store.add(lists[i]);
      } else {
        dropped += bad;
        store.add(rasterisablePeaks(lists[i]));
      }
      if constexpr (!std::is_const_v<Table>) releaseList(lists, i, pacer);
    }
    return dropped;
  }
  // The records of a block of lists are written straight into the store's pool on the task pool
  // while the block before is listed in row order on this thread; the writers also release the
  // lists they wrote (never a list whose record failed). Records written but not listed (after a
  // failure or cancellation) go back to the store's pool.
  //
  // Free memory goes back between two blocks, while no block is written: a return walks the
  // heap's arenas under their locks and interrupts every core the process runs on, and beside the
  // writers it takes several times as long. It goes back only where the next block could raise the
  // process's peak: until then the records reuse the lists' memory.
  qarn::sys::PeakResidentGate giveBack;
  NoPacing pacer;
  struct Block {
    MemoryPool& pool;
    std::vector<std::byte*> records;
    std::vector<std::exception_ptr> failures;
    std::vector<std::size_t> badPeaks;
    ~Block() { clear(); }
    void clear() {
      for (std::byte*& record : records) pool.free(std::exchange(record, nullptr));
    }
  };
  auto write = [&](std::size_t block, Block& into) {
    std::size_t const end = std::min(rows, block + kRecordBlock);
    into.clear();
    into.records.assign(end - block, nullptr);
    into.failures.assign(end - block, nullptr);
    into.badPeaks.assign(end - block, 0);
    tbb::parallel_for(block, end, [&](std::size_t i) {
      try {
        std::size_t const bad = countUnrasterisable(lists[i]);
        into.badPeaks[i - block] = bad;
        into.records[i - block] = bad == 0 ? writeRecord(lists[i], into.pool)
                                           : writeRecord(rasterisablePeaks(lists[i]), into.pool);
      } catch (...) {
        into.failures[i - block] = std::current_exception();
        return;
      }
      if constexpr (!std::is_const_v<Table>) releaseList(lists, i, pacer);
    });
  };
  Block current{store.pool(), {}, {}, {}};
  Block next{store.pool(), {}, {}, {}};
  if (rows > 0) write(0, current);
  // The first block alone is a step too: the block after it is written beside the listing of it.
  if (rows > kRecordBlock) giveBack();
  for (std::size_t block = 0; block < rows; block += kRecordBlock) {
    tbb::task_group ahead;
    // Leaving early (cancellation, a failed row) stops and waits for the block being written; its
    // own failure, if any, no longer matters then.
    struct Join {
      tbb::task_group& group;
      ~Join() {
        group.cancel();
        try {
          group.wait();
        } catch (...) {
        }
      }
    } const join{ahead};
    if (block + kRecordBlock < rows) ahead.run([&, block] { write(block + kRecordBlock, next); });
    std::size_t const end = std::min(rows, block + kRecordBlock);
    for (std::size_t i = block; i < end; ++i) {
      if (callback != nullptr && i % kReportEvery == 0)
        callback->reportProgress(0.11 * static_cast<double>(i) / static_cast<double>(rows));
      throwIfCancelled(callback);
      if (current.failures[i - block]) std::rethrow_exception(current.failures[i - block]);
      dropped += current.badPeaks[i - block];
      store.records().push_back(current.records[i - block]);
      current.records[i - block] = nullptr;
    }
    ahead.wait();
    giveBack();
    std::swap(current.records, next.records);
    std::swap(current.failures, next.failures);
    std::swap(current.badPeaks, next.badPeaks);
  }
  return dropped;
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
  std::uint64_t dropped = 0;
  ReturnBeside tableReturn;
  if (inputConst != nullptr) dropped += serialise(*inputConst, store, callback);
  if (inputNonConst != nullptr) {
    dropped += serialise(*inputNonConst, store, callback);
    *inputNonConst = input_table();
    // The consumed table's pages go back now, while the raster is found and before the raster
    // and the split clusters are built: the pacer returns them only in whole intervals, and
    // what it left would stay resident beside them. The return takes a while; the first steps
    // of the rasterisation only read the store meanwhile.
    tableReturn.start(qarn::sys::returnFreeMemoryToSystem);
  }
  if (dropped > 0) {
    qarn::logging::LoggerStream(logger, Level::WARN)
        << dropped << " peaks were left out of the deisotoping: a value not finite, or an m/z outside (0, "
        << kLargestRasterMz << "] or a mobility outside [0, " << kLargestRasterMobility << "]";
  }

  if (logger.isEnabled(Level::TRACE)) logger.doLog(Level::TRACE, "create raster clusters ...");
  try {
    // The box index goes in once the final order of the clusters is known, while they move.
    rasterize(store, rasterContainer, flatClusters, params, callback, logger,
              [this, callback](std::vector<BgBox3D> boxes) { m_index.startBoxTree(std::move(boxes), callback); });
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
