/*
 * Stores finished cluster records as byte blocks in a memory pool and keeps one pointer per
 * record, so a record's index is the order in which it was added. Records can be walked in place
 * through a reader or decoded into a four-column peak table. Releasing a record returns its bytes
 * to the pool but keeps its slot, so the indices of later records do not shift.
 */
#include <cluster-deisotoping/store/structured_cluster_container.hpp>

#include <cluster-deisotoping/misc/helper.hpp>

#include <cstring>

namespace qarn::algorithm::cluster_deisotoping {

namespace {

/// Copies finished record bytes into the pool.
class CopyWriter final : public MemoryWriter {
public:
  explicit CopyWriter(std::span<std::byte const> bytes) : m_bytes(bytes) {}
  std::size_t max() const override { return m_bytes.size(); }
  std::size_t write(void* destination) const override {
    std::memcpy(destination, m_bytes.data(), m_bytes.size());
    return m_bytes.size();
  }

private:
  std::span<std::byte const> m_bytes;
};

}  // namespace

// The slot is made before the pool is written: if growing the list throws, no pool block has been
// taken that nobody points to. If the pool write throws, the slot is removed again and the count
// is as before.
void StructuredClusterContainer::addRecord(std::span<std::byte const> record) {
  CopyWriter const writer(record);
  m_records.push_back(nullptr);
  try {
    m_records.back() = static_cast<std::byte*>(m_pool.write(writer));
  } catch (...) {
    m_records.pop_back();
    throw;
  }
}

std::byte const* StructuredClusterContainer::record(std::size_t i) const {
  if (i >= m_records.size()) throwLogic("in StructuredClusterContainer: bad index");
  return m_records[i];
}

// The reader points into the pool and owns nothing, so it must not be used after release(i).
StructuredClusterReader StructuredClusterContainer::reader(std::size_t i) const {
  return StructuredClusterReader(record(i));
}

StoreTable StructuredClusterContainer::read(std::size_t i) const {
  StructuredClusterReader reader(record(i));
  StoreTable table;
  table.reserve(reader.numPeaks());
  auto& rt = table.getColumn<tags::RT>();
  auto& mobility = table.getColumn<tags::Mobility>();
  auto& mz = table.getColumn<tags::MZ>();
  auto& intensity = table.getColumn<tags::Intensity>();
  for (int step = reader.next(); step != StructuredClusterReader::kEnd; step = reader.next()) {
    // A new-frame step carries no peaks; it only changes the frame RT used by the spectra after
    // it.
    if (step != StructuredClusterReader::kSpectrum) continue;
    std::size_t const k = reader.mzRange().size();
    rt.insert(rt.end(), k, reader.frameRt());
    mobility.insert(mobility.end(), k, reader.spectrumMobility());
    mz.insert(mz.end(), reader.mzRange().begin(), reader.mzRange().end());
    intensity.insert(intensity.end(), reader.intensityRange().begin(), reader.intensityRange().end());
  }
  // The columns were filled directly; hand them back as one table of equal lengths.
  table.setColumnVectors(std::move(rt), std::move(mobility), std::move(mz), std::move(intensity));
  return table;
}

void StructuredClusterContainer::release(std::size_t i) {
  if (i >= m_records.size()) throwLogic("in StructuredClusterContainer: bad index");
  // A second release of the same index does nothing, so a block is not freed twice.
  if (m_records[i] == nullptr) return;
  m_pool.free(m_records[i]);
  m_records[i] = nullptr;
}

}  // namespace qarn::algorithm::cluster_deisotoping
