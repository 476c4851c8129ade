/*
 * Builds result clusters from isotope clusters and hashes them for comparison.
 * makeLcmsIsotopeCluster copies the plain values and turns component row numbers into handles on
 * one shared component table, so the clusters depend on that table. The hashes run from the map to
 * its clusters and from these through their handles to single component rows. The caller's flag
 * bits choose what enters them. Code for both input table types is instantiated at the end.
 */
#include <cluster-deisotoping/result/deisotoped_cluster_map.hpp>

#include <cluster-deisotoping/result/component_table_release.hpp>

#include <cluster-deisotoping/input/input_data_base.hpp>
#include <cluster-deisotoping/isotope_cluster_base.hpp>
#include <cluster-deisotoping/misc/helper.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>
#include <cluster-deisotoping/peak_cluster.hpp>
#include <cluster-deisotoping/store/peak_table.hpp>

#include <math-base/hash_combine.hpp>

#include <algorithm>
#include <type_traits>
#include <string>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

using qarn::math::hashCombine;
using qarn::math::hashCombineValue;

// Has no general body: the two specializations below choose the 3D or 4D hash by table type, so
// tableHash and the cluster hash can stay generic.
template <class Table>
std::uint64_t componentHash(TableRowHandle<Table> const& row);

template <>
std::uint64_t componentHash(TableRowHandle<LcmsComponentTable> const& row) {
  return componentHash3D(row);
}
template <>
std::uint64_t componentHash(TableRowHandle<TimsComponentTable> const& row) {
  return componentHash4D(row);
}

// A null table and a table without rows both give 0.
template <class Table>
std::uint64_t tableHash(boost::shared_ptr<Table> const& table) {
  std::uint64_t h = 0;
  if (!table) return h;
  for (std::size_t i = 0; i < table->size(); ++i) hashCombineValue(h, componentHash(TableRowHandle<Table>(table, i)));
  return h;
}

/// The row a handle names. The table's row access is unchecked, so a handle without table or
/// beyond the table's rows is refused here instead of being read out of bounds.
template <class Table>
void checkRow(TableRowHandle<Table> const& row, char const* operation) {
  // The null test comes first because size() is called through the table pointer. With 3 rows,
  // indices 0 to 2 pass and 3 is refused.
  if (!row.getTable() || row.getIndex() >= row.getTable()->size())
    throwLogic(std::string("in ") + operation + ": no such component row");
}

// Grows the interval just enough to contain the value: [10, 12] with 13 becomes [10, 13], while 11
// leaves it as it is.
void widenTo(ClosedInterval<float>& interval, float value) {
  interval.lower = std::min(interval.lower, value);
  interval.upper = std::max(interval.upper, value);
}

}  // namespace

// The row is checked before the first read. The order of the combine calls is part of the result,
// so moving or inserting a field can change existing hash values.
std::uint64_t componentHash3D(TableRowHandle<LcmsComponentTable> const& row) {
  checkRow(row, "componentHash3D");
  std::uint64_t h = 0;
  hashCombine(h, row.get<tags::ID>());
  hashCombine(h, row.get<tags::MZ>());
  hashCombine(h, row.get<tags::RT>());
  hashCombine(h, row.get<tags::Intensity>());
  ClosedInterval<double> const mz = row.get<tags::PeakInterval<tags::MZ>>();
  ClosedInterval<float> const rt = row.get<tags::PeakInterval<tags::RT>>();
  hashCombine(h, mz.lower);
  hashCombine(h, mz.upper);
  hashCombine(h, rt.lower);
  hashCombine(h, rt.upper);
  // The peak list is hashed from its own zero seed and enters as one value.
  hashCombineValue(h, peakTableHash(row.get<tags::Peaklist>()));
  return h;
}

// Unlike the 3D hash, this one takes in the mobility and its interval but no peak list.
std::uint64_t componentHash4D(TableRowHandle<TimsComponentTable> const& row) {
  checkRow(row, "componentHash4D");
  std::uint64_t h = 0;
  hashCombine(h, row.get<tags::ID>());
  hashCombine(h, row.get<tags::MZ>());
  hashCombine(h, row.get<tags::RT>());
  hashCombine(h, row.get<tags::Mobility>());
  hashCombine(h, row.get<tags::Intensity>());
  ClosedInterval<double> const mz = row.get<tags::PeakInterval<tags::MZ>>();
  ClosedInterval<float> const rt = row.get<tags::PeakInterval<tags::RT>>();
  ClosedInterval<float> const mob = row.get<tags::PeakInterval<tags::Mobility>>();
  hashCombine(h, mz.lower);
  hashCombine(h, mz.upper);
  hashCombine(h, rt.lower);
  hashCombine(h, rt.upper);
  hashCombine(h, mob.lower);
  hashCombine(h, mob.upper);
  return h;
}

std::uint64_t componentTableHash(boost::shared_ptr<LcmsComponentTable> const& table) { return tableHash(table); }
std::uint64_t componentTableHash(boost::shared_ptr<TimsComponentTable> const& table) { return tableHash(table); }

// Each bit from 0x1 to 0x10000 switches on one part, so flags 0x3 combines the charge and then the
// monoisotopic m/z. Hashes are comparable only when made with the same flags. Optional values that
// are not set add nothing, even when their bit is set.
template <class InputTable>
std::uint64_t LcmsIsotopeCluster<InputTable>::hash(std::uint32_t flags) const {
  std::uint64_t h = 0;
  if (flags & 0x1u) hashCombine(h, m_charge);
  if (flags & 0x2u) hashCombine(h, m_monoMz);
  if (flags & 0x4u) hashCombine(h, m_patternFitRt);
  if (flags & 0x8u) hashCombine(h, m_compoundRt);
  if ((flags & 0x10u) && m_mobility) hashCombine(h, *m_mobility);
  if (flags & 0x20u) {
    hashCombine(h, m_rtInterval.lower);
    hashCombine(h, m_rtInterval.upper);
  }
  if (flags & 0x40u) {
    hashCombine(h, m_mzInterval.lower);
    hashCombine(h, m_mzInterval.upper);
  }
  if ((flags & 0x80u) && m_mobInterval) {
    hashCombine(h, m_mobInterval->lower);
    hashCombine(h, m_mobInterval->upper);
  }
  if (flags & 0x100u) hashCombine(h, m_rtFwhm);
  if (flags & 0x200u) hashCombine(h, m_peakIntensity);
  if ((flags & 0x400u) && m_area) hashCombine(h, *m_area);
  if (flags & 0x800u) hashCombine(h, m_enforced ? 1 : 0);
  if (flags & 0x1000u) {
    // Member rows are gathered under a separate seed and then combined as one value, a step that
    // is taken even for an empty list. A handle without a valid row makes componentHash throw.
    std::uint64_t components = 0;
    for (auto const& handle : m_components) hashCombineValue(components, componentHash(handle));
    hashCombineValue(h, components);
  }
  if ((flags & 0x2000u) && m_monoisotopicComponent) hashCombineValue(h, componentHash(*m_monoisotopicComponent));
  // Peak columns go straight into h, so an empty peak table leaves the hash unchanged.
  if (flags & 0x4000u) {
    auto const& rt = m_monoisotopicPeaks.template getColumn<tags::RT>();
    auto const& intensity = m_monoisotopicPeaks.template getColumn<tags::Intensity>();
    for (std::size_t i = 0; i < m_monoisotopicPeaks.size(); ++i) {
      hashCombine(h, rt[i]);
      hashCombine(h, intensity[i]);
    }
  }
  if (flags & 0x8000u) {
    auto const& mz = m_fineStructurePeaks.template getColumn<tags::MZ>();
    auto const& intensity = m_fineStructurePeaks.template getColumn<tags::Intensity>();
    for (std::size_t i = 0; i < m_fineStructurePeaks.size(); ++i) {
      hashCombine(h, mz[i]);
      hashCombine(h, intensity[i]);
    }
  }
  if (flags & 0x10000u) {
    for (float v : m_isotopeIntensities) hashCombine(h, v);
  }
  return h;
}

template <class InputTable>
DeisotopedClusterMap<InputTable>::~DeisotopedClusterMap() {
  // For the other table type the body is empty and the members are destroyed in the usual way.
  if constexpr (std::is_same_v<InputTable, LcmsInputClusterTable>) {
    // The result clusters hold handles on the component table: they go first, so that a result
    // that owns the table last is seen to.
    m_clusters.clear();
    // Members outlive the destructor body, so both the table and m_release still exist during this
    // call.
    releaseComponentTableLater(m_componentTable, m_release.get());
  }
}

// The full flags go to every cluster, which ignores the bits above 0x10000. The three bits
// 0x20000, 0x40000 and 0x80000 are handled here, for the component table, the raw peaks and the
// assignments.
template <class InputTable>
std::uint64_t DeisotopedClusterMap<InputTable>::hash(std::uint32_t flags) const {
  std::uint64_t h = 0;
  for (cluster_type const& c : m_clusters) hashCombineValue(h, c.hash(flags));
  if ((flags & 0x20000u) && m_componentTable) hashCombineValue(h, componentTableHash(m_componentTable));
  if ((flags & 0x40000u) && m_rawPeaks) hashCombineValue(h, m_rawPeaks->hash());
  if (flags & 0x80000u) {
    // Sums do not depend on order, so neither the iteration order of the assignments nor that of
    // the positions changes the result: positions 3, 5 and 5, 3 both give 8 before the number is
    // combined in.
    for (auto const& [number, positions] : m_assignments) {
      std::uint64_t s = 0;
      for (std::uint64_t p : positions) s += p;
      hashCombine(s, number);
      h += s;
    }
  }
  return h;
}

// Throws on a null table, on a row outside it, or when an area is asked for and there is no
// maximum isotope. The monoisotopic peaks, fine structure and area are filled only if the
// parameters request them.
template <class InputTable>
LcmsIsotopeCluster<InputTable> makeLcmsIsotopeCluster(
    IsotopeClusterBase& c, std::shared_ptr<InputDataBase const> const& input,
    boost::shared_ptr<typename cluster_traits<InputTable>::component_table> const& components,
    DeisotopingParameters const& params) {
  using Handle = typename LcmsIsotopeCluster<InputTable>::handle_type;
  // The hashes and the result writers read every handle through the table's unchecked row access:
  // a member or monoisotopic row beyond the table is refused here.
  if (!components) throwLogic("in makeLcmsIsotopeCluster: no component table");
  // Compares the 64-bit row number before narrowing it to std::size_t, so a large number cannot
  // wrap into a valid index.
  auto const handleOf = [&components](std::uint64_t row) {
    if (row >= components->size()) throwLogic("in makeLcmsIsotopeCluster: no such component");
    return Handle(components, static_cast<std::size_t>(row));
  };
  LcmsIsotopeCluster<InputTable> r;
  r.m_charge = c.m_charge;
  r.m_monoMz = c.m_monoMz;
  r.m_patternFitRt = c.m_patternFitRt;
  r.m_compoundRt = c.m_compoundRt;
  r.m_mobility = c.m_mobility;
  r.m_rtInterval = c.m_rtInterval;
  r.m_mzInterval = c.m_mzInterval;
  r.m_mobInterval = c.m_mobInterval;
  r.m_rtFwhm = c.m_rtFwhm;
  r.m_peakIntensity = c.m_peakIntensity;
  r.m_enforced = c.m_enforced;
  // Both lists grow together: entry i of the intensities belongs to entry i of the components.
  for (SimpleIsotope const& member : c.getIsotopes()) {
    r.m_components.push_back(handleOf(member.id));
    r.m_isotopeIntensities.push_back(member.intensity);
  }
  // Without a monoisotopic component its peaks stay empty too, even if storeMonoisotopicPeaks is
  // set.
  if (c.m_monoisotopicComponent) {
    r.m_monoisotopicComponent = handleOf(*c.m_monoisotopicComponent);
    if (params.storeMonoisotopicPeaks) r.m_monoisotopicPeaks = c.getMonoisotopicPeaks(input);
  }
  if (params.reportFineStructure) r.m_fineStructurePeaks = c.getFinestructurePeaks(input, params);
  if (params.areaIntensity) {
    PeakCluster const* const m = c.getMaxIsotope(input);
    if (m == nullptr) throwLogic("maxIsotope null");
    float const f = params.areaCalculationIntervalFactor;
    float const s = params.areaCalculationScale;
    // The interval comes from the maximum isotope alone, so it may miss the compound's retention
    // time. It is widened to include it: [100, 104] with a compound at 105 integrates over [100,
    // 105].
    ClosedInterval<float> rt = m->getChromatogramInterval(f, s, nullptr);
    widenTo(rt, c.m_compoundRt);
    std::optional<ClosedInterval<float>> mobility = m->getMobilogramInterval(f, s);
    // A cluster mobility only widens an interval that exists. If the maximum isotope gives none,
    // the area call receives an empty optional.
    if (c.m_mobility) {
      if (mobility) widenTo(*mobility, *c.m_mobility);
    }
    r.m_area = static_cast<float>(m->getAreaIntensity(rt, mobility, params.areaCalculationNormalization));
  }
  return r;
}

// The template bodies live in this source file, so other sources link against these
// instantiations. A further input table type needs its own lines here and a componentHash
// specialization for its component table.
template struct LcmsIsotopeCluster<LcmsInputClusterTable>;
template struct LcmsIsotopeCluster<TimsInputClusterTable>;
template struct DeisotopedClusterMap<LcmsInputClusterTable>;
template struct DeisotopedClusterMap<TimsInputClusterTable>;
template LcmsIsotopeCluster<LcmsInputClusterTable> makeLcmsIsotopeCluster<LcmsInputClusterTable>(
    IsotopeClusterBase&, std::shared_ptr<InputDataBase const> const&, boost::shared_ptr<LcmsComponentTable> const&,
    DeisotopingParameters const&);
template LcmsIsotopeCluster<TimsInputClusterTable> makeLcmsIsotopeCluster<TimsInputClusterTable>(
    IsotopeClusterBase&, std::shared_ptr<InputDataBase const> const&, boost::shared_ptr<TimsComponentTable> const&,
    DeisotopingParameters const&);

}  // namespace qarn::algorithm::cluster_deisotoping
