#pragma once

#include <cluster-deisotoping/memory/memory_allocator.hpp>
#include <cluster-deisotoping/store/structured_record.hpp>

#include <datastructures/tags.hpp>

#include <cstddef>

namespace qarn::algorithm::cluster_deisotoping {

/// Writes the structured record (see structured_record.hpp) of one ion-mobility peak table into
/// memory that a pool reserved: any table with RT and Mobility (float), MZ (double) and Intensity
/// (float) columns, in any column order. The table is not owned and must outlive the writer.
template <class PeakList>
class StructuredClusterWriter : public MemoryWriter {
public:
  /// The steps the system uses: 0.001 between frames, 0.00001 between the spectra of a frame.
  static constexpr float kMinRtDelta = 0.001f;
  static constexpr float kMinMobilityDelta = 0.00001f;

  StructuredClusterWriter(PeakList const& table, float minRtDelta, float minMobilityDelta)
      : m_table(table), m_minRtDelta(minRtDelta), m_minMobilityDelta(minMobilityDelta) {}

  /// rows × 28 + 64.
  std::size_t max() const override { return structured_record::maxSize(m_table.size()); }

  /// Writes the record and returns its length; the order events of structured_record::write.
  std::size_t write(void* destination) const override {
    structured_record::PeakColumns const columns{
        m_table.template getColumn<tags::RT>(), m_table.template getColumn<tags::Mobility>(),
        m_table.template getColumn<tags::MZ>(), m_table.template getColumn<tags::Intensity>()};
    return structured_record::write(destination, columns, m_minRtDelta, m_minMobilityDelta);
  }

private:
  PeakList const& m_table;
  float m_minRtDelta;
  float m_minMobilityDelta;
};

}  // namespace qarn::algorithm::cluster_deisotoping
