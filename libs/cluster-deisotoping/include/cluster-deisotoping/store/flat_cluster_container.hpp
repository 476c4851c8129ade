#pragma once

#include <cluster-deisotoping/deisotoping_tables.hpp>
#include <cluster-deisotoping/memory/memory_pool.hpp>
#include <cluster-deisotoping/misc/packed_bytes.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {

class StructuredClusterReader;

/// The flat store: the raw peaks of every cluster as one flat record each, in a pool of its own,
/// the position being the cluster's number (a null slot is a released record). It travels with
/// the deisotoping result to the result writers, which read it through `getRanges`.
///
/// Flat record, native byte order, packed (any address), 8 + 20·n bytes: u64 n, then n f32
/// retention times, n f32 mobilities, n f64 m/z values, n f32 intensities; peak j is element j of
/// each array.
///
/// No lock of its own: records may be read by several threads at once, but appending, releasing
/// and reordering must be serialised by the caller. Building a record with `prepare` needs no
/// such lock (the pool has its own), so several threads may prepare records while one appends.
class FlatClusterContainer {
public:
  /// A record built in the container's pool but not listed yet; given back to the pool unless
  /// `append` lists it. Move-only; must not outlive its container.
  class PendingRecord {
  public:
    PendingRecord() = default;
    PendingRecord(MemoryPool& pool, std::size_t size);
    PendingRecord(PendingRecord&& other) noexcept;
    PendingRecord& operator=(PendingRecord&& other) noexcept;
    PendingRecord(PendingRecord const&) = delete;
    PendingRecord& operator=(PendingRecord const&) = delete;
    ~PendingRecord();

    std::byte* get() const { return m_record; }
    explicit operator bool() const { return m_record != nullptr; }
    /// Hands the record over; the caller owns it from then on.
    std::byte* release();

  private:
    MemoryPool* m_pool = nullptr;
    std::byte* m_record = nullptr;
  };

  FlatClusterContainer() = default;
  FlatClusterContainer(FlatClusterContainer const&) = delete;
  FlatClusterContainer& operator=(FlatClusterContainer const&) = delete;

  /// Adds a record of the table's rows in table order.
  void append(StoreTable const& peaks);
  /// Adds a record of the reader's peaks, stepping the reader (which must stand at the start of
  /// its record) to the end: each peak with its frame's retention time and its spectrum's
  /// mobility, in stored order. A logic error "in FlatClusterContainer::append: peak count does
  /// not match the record" when the record holds another number of peaks than its header says;
  /// nothing is added then.
  void append(StructuredClusterReader& reader);
  /// The record that `append` with the same argument would add, built but not listed.
  PendingRecord prepare(StoreTable const& peaks);
  /// As `prepare` for a table, with the reader form's stepping and error.
  PendingRecord prepare(StructuredClusterReader& reader);
  /// The copy of record i of `other` that `append(other, i)` would add, built but not listed;
  /// the index error of `append(other, i)`. Reads only record i of `other`, so that several
  /// threads may copy different records while others are released.
  PendingRecord prepare(FlatClusterContainer const& other, std::size_t i);
  /// Lists a prepared record of this container as the last one. When the list cannot grow, the
  /// standard allocation failure and the record stays with `record`. A logic error "in
  /// FlatClusterContainer::append: no record" for an empty one.
  void append(PendingRecord&& record);
  /// Adds a copy of record i of `other`. A logic error "in FlatClusterContainer: bad index" when
  /// `other` has no record i; nothing is added then.
  void append(FlatClusterContainer const& other, std::size_t i);

  /// Points the four ranges at the arrays of record i; nothing is copied, so they are valid while
  /// the record lives. A logic error "in FlatClusterContainer: bad index" for a number at or
  /// beyond size() or a released record.
  void getRanges(std::size_t i, PackedRange<float>& rt, PackedRange<float>& mobility, PackedRange<double>& mz,
                 PackedRange<float>& intensity) const;
  /// The number of peaks of record i; the index error of `getRanges`.
  std::uint64_t numPeaks(std::size_t i) const;

  /// The combination of retention time, mobility, m/z and intensity of every peak of every
  /// record in order, 0 for no records; peak counts are not hashed, so the same peaks split
  /// differently into records give the same hash. A released record: the index error of
  /// `getRanges`.
  std::uint64_t hash() const;

  /// The number of records, released ones included.
  std::size_t size() const { return m_records.size(); }
  /// Gives record i back to the pool and clears its slot; a released slot stays as it is. The
  /// index error of `getRanges` for a number at or beyond size().
  void release(std::size_t i);

  /// The pool that holds the records, and the record list itself, for owners that reorder or
  /// release records by hand.
  MemoryPool& pool() { return m_pool; }
  std::vector<std::byte*>& records() { return m_records; }

private:
  std::byte const* recordAt(std::size_t i) const;

  MemoryPool m_pool;
  std::vector<std::byte*> m_records;
};

}  // namespace qarn::algorithm::cluster_deisotoping
