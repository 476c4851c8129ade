#pragma once

#include <cluster-deisotoping/deisotoping_tables.hpp>
#include <cluster-deisotoping/records/isotope_peak_tables.hpp>
#include <cluster-deisotoping/store/flat_cluster_container.hpp>

#include <datastructures/closed_interval.hpp>
#include <datastructures/rowwise_handle_table.hpp>
#include <datastructures/table_row_handle.hpp>

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// The result of one deisotoping run: the features (result clusters with charge states) with their
// component rows, the component table they refer to, the raw peaks and the precursor assignment;
// with the content hashes that identify a result.
namespace qarn::algorithm::cluster_deisotoping {

class DeferredRelease;
class InputDataBase;
class IsotopeClusterBase;
struct DeisotopingParameters;

/// The component table that belongs to a clustering table.
template <class InputTable>
struct cluster_traits;
template <>
struct cluster_traits<LcmsInputClusterTable> {
  using component_table = LcmsComponentTable;
};
template <>
struct cluster_traits<TimsInputClusterTable> {
  using component_table = TimsComponentTable;
};

/// The hash of a component row: LC-MS (ID, MZ, RT, Intensity, m/z and retention-time peak
/// intervals, then its peak list) and ion mobility (ID, MZ, RT, Mobility, Intensity, m/z,
/// retention-time and mobility peak intervals). A handle without table or beyond its rows is a
/// logic error "in componentHash3D: no such component row" (componentHash4D alike).
std::uint64_t componentHash3D(TableRowHandle<LcmsComponentTable> const& row);
std::uint64_t componentHash4D(TableRowHandle<TimsComponentTable> const& row);
/// The hash of the sequence of the row hashes; 0 without rows.
std::uint64_t componentTableHash(boost::shared_ptr<LcmsComponentTable> const& table);
std::uint64_t componentTableHash(boost::shared_ptr<TimsComponentTable> const& table);

/// One result cluster: the figures of an isotope cluster and handles to its members' component
/// rows. Fresh: charge 0, NaN in every floating-point field, every optional absent.
template <class InputTable>
struct LcmsIsotopeCluster {
  using component_table = typename cluster_traits<InputTable>::component_table;
  using handle_type = TableRowHandle<component_table>;

  static constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();
  static constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

  std::int32_t m_charge = 0;
  double m_monoMz = kNaN;
  float m_patternFitRt = kNaNf;
  float m_compoundRt = kNaNf;
  std::optional<float> m_mobility;
  ClosedInterval<float> m_rtInterval{kNaNf, kNaNf};
  ClosedInterval<double> m_mzInterval{kNaN, kNaN};
  std::optional<ClosedInterval<float>> m_mobInterval;
  float m_rtFwhm = kNaNf;
  float m_peakIntensity = kNaNf;
  std::optional<float> m_area;
  bool m_enforced = false;
  RowwiseHandleTable<component_table> m_components;
  std::optional<handle_type> m_monoisotopicComponent;
  MonoisotopicPeakTable m_monoisotopicPeaks;
  std::vector<float> m_isotopeIntensities;
  FineStructurePeakTable m_fineStructurePeaks;

  LcmsIsotopeCluster() = default;
  LcmsIsotopeCluster(LcmsIsotopeCluster&&) noexcept = default;
  LcmsIsotopeCluster& operator=(LcmsIsotopeCluster&&) noexcept = default;

  /// Combines, in field order, every field whose bit of `flags` is set (0x1 charge ... 0x10000
  /// isotope intensities); 0 for flags 0.
  std::uint64_t hash(std::uint32_t flags) const;
};

/// The deisotoping result of one acquisition.
template <class InputTable>
struct DeisotopedClusterMap {
  using cluster_type = LcmsIsotopeCluster<InputTable>;
  using component_table = typename cluster_traits<InputTable>::component_table;

  /// In the order of the node's selection (assigned clusters first).
  std::vector<cluster_type> m_clusters;
  /// The input's component table, shared.
  boost::shared_ptr<component_table> m_componentTable;
  /// The input's raw peaks (ion mobility with `timsOutputRawData` only).
  std::shared_ptr<FlatClusterContainer> m_rawPeaks;
  /// Precursor number -> positions in `m_clusters`.
  std::map<std::uint64_t, std::vector<std::uint64_t>> m_assignments;
  /// Where the last owner of the component table hands it to be freed (the node that made the
  /// result sets it, and waits for the release when it goes); none: the table is freed at once.
  std::shared_ptr<DeferredRelease> m_release;

  DeisotopedClusterMap() = default;
  DeisotopedClusterMap(DeisotopedClusterMap const&) = default;
  DeisotopedClusterMap(DeisotopedClusterMap&&) noexcept = default;
  DeisotopedClusterMap& operator=(DeisotopedClusterMap const&) = default;
  DeisotopedClusterMap& operator=(DeisotopedClusterMap&&) noexcept = default;
  /// An LC-MS result that is the last owner of its component table frees the table's peak
  /// lists on the task pool (releaseComponentTable), through `m_release` when it has one.
  ~DeisotopedClusterMap();

  /// The clusters' hashes under `flags` in order; bit 0x20000 the component table, 0x40000 the
  /// raw peaks, 0x80000 the assignments (per entry the wrapping sum of its positions with the
  /// precursor number combined in, added up).
  std::uint64_t hash(std::uint32_t flags) const;
};

/// The result cluster of `cluster`: its figures, one component handle and intensity per member,
/// the monoisotopic handle and, as the parameters ask, the monoisotopic and fine-structure peaks
/// and the area intensity (logic error "maxIsotope null" without most intense member). A null
/// component table and a member or monoisotopic row beyond it are logic errors ("in
/// makeLcmsIsotopeCluster: no component table", "in makeLcmsIsotopeCluster: no such component").
template <class InputTable>
LcmsIsotopeCluster<InputTable> makeLcmsIsotopeCluster(
    IsotopeClusterBase& cluster, std::shared_ptr<InputDataBase const> const& input,
    boost::shared_ptr<typename cluster_traits<InputTable>::component_table> const& components,
    DeisotopingParameters const& params);

extern template struct LcmsIsotopeCluster<LcmsInputClusterTable>;
extern template struct LcmsIsotopeCluster<TimsInputClusterTable>;
extern template struct DeisotopedClusterMap<LcmsInputClusterTable>;
extern template struct DeisotopedClusterMap<TimsInputClusterTable>;

}  // namespace qarn::algorithm::cluster_deisotoping
