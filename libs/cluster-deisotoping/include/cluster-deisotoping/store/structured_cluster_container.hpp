#pragma once

#include <cluster-deisotoping/deisotoping_tables.hpp>
#include <cluster-deisotoping/memory/memory_pool.hpp>
#include <cluster-deisotoping/store/structured_cluster_reader.hpp>
#include <cluster-deisotoping/store/structured_cluster_writer.hpp>

#include <cstddef>
#include <span>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {

/// The structured store: one structured record per input cluster, in a pool of its own, the
/// position being the cluster's number. Built while the ion-mobility input is constructed, read
/// by the rasterisation, which releases each record when its cluster is done.
///
/// No lock of its own: records may be read by several threads at once, but adding and releasing
/// records must be serialised by the caller (the pool guards only the memory).
class StructuredClusterContainer {
public:
  StructuredClusterContainer() = default;
  StructuredClusterContainer(StructuredClusterContainer const&) = delete;
  StructuredClusterContainer& operator=(StructuredClusterContainer const&) = delete;

  /// Writes the record of `peaks` (any table with RT, Mobility, MZ, Intensity columns) with the
  /// system's order steps and lists it as the next cluster. The order events of the writer leave
  /// nothing listed.
  template <class PeakList>
  void add(PeakList const& peaks) {
    StructuredClusterWriter<PeakList> const writer(peaks, StructuredClusterWriter<PeakList>::kMinRtDelta,
                                                   StructuredClusterWriter<PeakList>::kMinMobilityDelta);
    // The slot first, so that a record once written is always listed.
    m_records.push_back(nullptr);
    try {
      m_records.back() = static_cast<std::byte*>(m_pool.write(writer));
    } catch (...) {
      m_records.pop_back();
      throw;
    }
  }

  /// Lists a record that a StructuredClusterWriter wrote elsewhere (its `write` output, all of
  /// it) as the next cluster; the store keeps a copy of the bytes in its pool. So records can be
  /// written on several threads and listed in order on one.
  void addRecord(std::span<std::byte const> record);

  /// The number of clusters, released ones included.
  std::size_t size() const { return m_records.size(); }
  /// The record of cluster i; null when released. A logic error "in StructuredClusterContainer:
  /// bad index" for i at or beyond size().
  std::byte const* record(std::size_t i) const;
  /// A reader at the start of cluster i's record (a reader without record when released); the
  /// index error of `record`.
  StructuredClusterReader reader(std::size_t i) const;
  /// Every peak of cluster i in stored order (frames by ascending retention time, spectra by
  /// ascending mobility, peaks by ascending m/z), each with its frame's retention time and its
  /// spectrum's mobility; a released cluster gives an empty table. The index error of `record`.
  StoreTable read(std::size_t i) const;
  /// Gives cluster i's record back to the pool and clears its slot; a released slot stays as it
  /// is. The index error of `record`.
  void release(std::size_t i);

  /// The pool that holds the records, and the record list itself, for owners that manage records
  /// by hand.
  MemoryPool& pool() { return m_pool; }
  std::vector<std::byte*>& records() { return m_records; }

private:
  /// The store is filled from peak lists that are freed as their records are written, and its
  /// records are released about in their order while the raster clusters are made. Its blocks
  /// are the C library's heap, so that they reuse the freed lists' memory and go back without a
  /// system call; a block is one large record's reservation, or holds small ones up to this size.
  static constexpr std::uint64_t kHeapBlockBytes = 256 * 1024;

  MemoryPool m_pool{MemoryPool::kTrackAddressesByDefault, MemoryPool::kMaxExtraBlockSize, kHeapBlockBytes};
  std::vector<std::byte*> m_records;
};

}  // namespace qarn::algorithm::cluster_deisotoping
