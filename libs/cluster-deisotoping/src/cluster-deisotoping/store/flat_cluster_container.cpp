/*
 * Keeps each peak cluster as one packed block of pool memory: an 8-byte peak count, then the
 * retention time, mobility, m/z and intensity arrays. The prepare methods fill a PendingRecord,
 * which owns the block until append stores its pointer in m_records. A failure on the way
 * therefore returns the block to the pool and leaves the container as it was. Reading goes by
 * index, and a released index keeps its slot as null so that the others stay valid.
 */
#include <cluster-deisotoping/store/flat_cluster_container.hpp>

#include <cluster-deisotoping/misc/helper.hpp>
#include <cluster-deisotoping/store/structured_cluster_reader.hpp>

#include <math-base/hash_combine.hpp>

#include <cstring>
#include <new>
#include <utility>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

// Retention time, mobility, m/z and intensity of one peak: 20 bytes.
constexpr std::size_t kPeakBytes = 4 + 4 + 8 + 4;

// 3 peaks take 8 + 60 = 68 bytes. An empty cluster still takes 8, so no record has size 0.
std::size_t recordSize(std::uint64_t n) { return 8 + kPeakBytes * n; }

/// The four array starts of a flat record of n peaks.
template <class Byte>
struct FlatArrays {
  Byte* rt;
  Byte* mobility;
  Byte* mz;
  Byte* intensity;
};

// For n = 3 the arrays start at bytes 8, 20, 32 and 56, and the record ends at 68. These offsets
// must agree with recordSize and with the copies in prepare.
template <class Byte>
FlatArrays<Byte> arraysOf(Byte* record, std::uint64_t n) {
  return {record + 8, record + 8 + 4 * n, record + 8 + 8 * n, record + 8 + 16 * n};
}

}  // namespace

// Keeps a pointer to the pool, which must outlive the pending record.
FlatClusterContainer::PendingRecord::PendingRecord(MemoryPool& pool, std::size_t size)
    : m_pool(&pool), m_record(static_cast<std::byte*>(pool.alloc(size))) {
  // Every record holds at least its peak count, so an empty answer is a refusal.
  if (m_record == nullptr) throw std::bad_alloc();
}

// The source is left with null, so only one of the two objects frees the block.
FlatClusterContainer::PendingRecord::PendingRecord(PendingRecord&& other) noexcept
    : m_pool(other.m_pool), m_record(std::exchange(other.m_record, nullptr)) {}

FlatClusterContainer::PendingRecord& FlatClusterContainer::PendingRecord::operator=(PendingRecord&& other) noexcept {
  // Without this test a self-move would free the block it is meant to keep. The old block goes
  // back to its own pool before m_pool is replaced.
  if (this != &other) {
    if (m_record != nullptr) m_pool->free(m_record);
    m_pool = other.m_pool;
    m_record = std::exchange(other.m_record, nullptr);
  }
  return *this;
}

FlatClusterContainer::PendingRecord::~PendingRecord() {
  if (m_record != nullptr) m_pool->free(m_record);
}

// Gives up ownership without freeing; the caller must already hold the pointer or take it from
// here.
std::byte* FlatClusterContainer::PendingRecord::release() { return std::exchange(m_record, nullptr); }

// Refuses released slots as well as indices past the end.
std::byte const* FlatClusterContainer::recordAt(std::size_t i) const {
  if (i >= m_records.size() || m_records[i] == nullptr) throwLogic("in FlatClusterContainer: bad index");
  return m_records[i];
}

void FlatClusterContainer::append(StoreTable const& peaks) { append(prepare(peaks)); }

void FlatClusterContainer::append(StructuredClusterReader& reader) { append(prepare(reader)); }

FlatClusterContainer::PendingRecord FlatClusterContainer::prepare(StoreTable const& peaks) {
  std::uint64_t const n = peaks.size();
  PendingRecord record(m_pool, recordSize(n));
  storePacked(record.get(), n);
  auto const a = arraysOf(record.get(), n);
  // An empty column may have a null data pointer, which memcpy must not be given even for 0 bytes.
  if (n > 0) {
    std::memcpy(a.rt, peaks.getColumn<tags::RT>().data(), 4 * n);
    std::memcpy(a.mobility, peaks.getColumn<tags::Mobility>().data(), 4 * n);
    std::memcpy(a.mz, peaks.getColumn<tags::MZ>().data(), 8 * n);
    std::memcpy(a.intensity, peaks.getColumn<tags::Intensity>().data(), 4 * n);
  }
  return record;
}

// Runs the reader to its end, so the reader must stand before its first step. The record is sized
// from numPeaks() up front, and the spectra must then deliver exactly that many peaks.
FlatClusterContainer::PendingRecord FlatClusterContainer::prepare(StructuredClusterReader& reader) {
  std::uint64_t const n = reader.numPeaks();
  PendingRecord record(m_pool, recordSize(n));
  storePacked(record.get(), n);
  auto a = arraysOf(record.get(), n);
  std::uint64_t written = 0;
  for (int step = reader.next(); step != StructuredClusterReader::kEnd; step = reader.next()) {
    if (step != StructuredClusterReader::kSpectrum) continue;
    std::size_t const k = reader.mzRange().size();
    // Checked before anything is written, so a spectrum cannot run past its arrays. As written
    // never exceeds n, the subtraction cannot wrap: with n = 5 and written = 3, a spectrum of 3
    // peaks is refused.
    if (k > n - written) throwLogic("in FlatClusterContainer::append: peak count does not match the record");
    for (std::size_t j = 0; j < k; ++j) {
      appendPacked(a.rt, reader.frameRt());
      appendPacked(a.mobility, reader.spectrumMobility());
    }
    std::memcpy(a.mz, reader.mzRange().bytes(), 8 * k);
    std::memcpy(a.intensity, reader.intensityRange().bytes(), 4 * k);
    a.mz += 8 * k;
    a.intensity += 4 * k;
    written += k;
  }
  // Too few peaks would leave unwritten bytes at the end of each array.
  if (written != n) throwLogic("in FlatClusterContainer::append: peak count does not match the record");
  return record;
}

void FlatClusterContainer::append(PendingRecord&& record) {
  if (!record) throwLogic("in FlatClusterContainer::append: no record");
  // The pointer is stored before ownership is given up: if push_back throws, the pending record
  // still frees the block.
  m_records.push_back(record.get());
  record.release();
}

void FlatClusterContainer::append(FlatClusterContainer const& other, std::size_t i) { append(prepare(other, i)); }

// The copy lies in this container's pool, so it survives the release of the source record.
FlatClusterContainer::PendingRecord FlatClusterContainer::prepare(FlatClusterContainer const& other, std::size_t i) {
  std::byte const* source = other.recordAt(i);
  std::size_t const size = recordSize(loadPacked<std::uint64_t>(source));
  PendingRecord record(m_pool, size);
  std::memcpy(record.get(), source, size);
  return record;
}

// The ranges are set on the record's own bytes, so they must not be used after release(i).
void FlatClusterContainer::getRanges(std::size_t i, PackedRange<float>& rt, PackedRange<float>& mobility,
                                     PackedRange<double>& mz, PackedRange<float>& intensity) const {
  std::byte const* record = recordAt(i);
  auto const n = loadPacked<std::uint64_t>(record);
  auto const a = arraysOf(record, n);
  rt = PackedRange<float>(a.rt, n);
  mobility = PackedRange<float>(a.mobility, n);
  mz = PackedRange<double>(a.mz, n);
  intensity = PackedRange<float>(a.intensity, n);
}

std::uint64_t FlatClusterContainer::numPeaks(std::size_t i) const { return loadPacked<std::uint64_t>(recordAt(i)); }

// Throws if a record has been released, since getRanges refuses its slot. Record borders do not
// enter: two records of one peak hash like one record holding both.
std::uint64_t FlatClusterContainer::hash() const {
  std::uint64_t h = 0;
  PackedRange<float> rt, mobility, intensity;
  PackedRange<double> mz;
  for (std::size_t i = 0; i < m_records.size(); ++i) {
    getRanges(i, rt, mobility, mz, intensity);
    for (std::size_t j = 0; j < rt.size(); ++j) {
      math::hashCombine(h, rt[j]);
      math::hashCombine(h, mobility[j]);
      math::hashCombine(h, mz[j]);
      math::hashCombine(h, intensity[j]);
    }
  }
  return h;
}

// A second release of the same index does nothing.
void FlatClusterContainer::release(std::size_t i) {
  if (i >= m_records.size()) throwLogic("in FlatClusterContainer: bad index");
  if (m_records[i] == nullptr) return;
  m_pool.free(m_records[i]);
  m_records[i] = nullptr;
}

}  // namespace qarn::algorithm::cluster_deisotoping
