#pragma once

#include <cluster-deisotoping/cluster_tags.hpp>
#include <cluster-deisotoping/deisotoping_tables.hpp>
#include <cluster-deisotoping/peak_cluster.hpp>

#include <datastructures/table_row_handle.hpp>

#include <cstdint>
#include <optional>

namespace qarn::algorithm::cluster_deisotoping {

namespace string_detail {

template <class C>
struct StringClusterKind;
/// LC-MS: component rows with the cluster's peaks; samples of retention time, m/z, intensity.
template <>
struct StringClusterKind<Cluster3D> {
  using component_table = LcmsComponentTable;
  using sample_table = LcmsPeakList;
};
/// Ion mobility: component rows with the mobility columns; samples of retention time, mobility,
/// m/z, intensity.
template <>
struct StringClusterKind<Cluster4D> {
  using component_table = TimsComponentTable;
  using sample_table = StoreTable;
};

}  // namespace string_detail

/// One input cluster as a single trace over retention time, the string: one sample per
/// retention time with its m/z, intensity and (ion mobility) mobility, aligned and ascending in
/// retention time. The cluster describes itself in its row of the input's component table, which
/// it shares.
///
/// The samples are `m_peaks` when present (always for ion mobility; for LC-MS only when the
/// builder smoothed the trace), otherwise the peak list of the component row. Position lookups
/// interpolate linearly between samples with a retention-time tolerance of 1e-5.
///
/// Built once by `createStringClusters`; afterwards only `enforce` changes.
template <class C>
class StringCluster final : public PeakCluster {
public:
  using component_table = typename string_detail::StringClusterKind<C>::component_table;
  using sample_table = typename string_detail::StringClusterKind<C>::sample_table;
  using row_handle = TableRowHandle<component_table>;

  /// Takes the row handle (sharing the component table), the apex's position among the samples,
  /// the intensity of the brightest raw peak, the m/z and (ion mobility only) mobility extent of
  /// the samples and the optional own samples (taken over). Refuses, as logic errors, a handle
  /// without table ("in StringCluster: no component row"), an apex outside the samples ("in
  /// StringCluster: apex index outside the samples") and, for ion mobility, missing samples or a
  /// missing mobility extent ("in StringCluster<Cluster4D>: samples and mobility extent
  /// required").
  StringCluster(row_handle row, std::uint64_t apexIndex, float maxPeakIntensity, ClosedInterval<double> mzInterval,
                std::optional<ClosedInterval<float>> mobInterval, std::optional<sample_table> peaks);

  bool hasMobility() const override;
  /// True for any count: string clusters do not count raw peaks.
  bool numTimsPeaksCondition(std::uint64_t minCount) const override;
  /// Enforced, or a brightest raw peak of at least `absoluteAbundanceThreshold` and at least
  /// `minSeedClusterLength` samples.
  bool seedCondition(DeisotopingParameters const& params) const override;
  void printSeedInfo(DeisotopingParameters const& params, std::ostream& os) const override;

  /// The row's retention-time interval, whatever `raw` is.
  ClosedInterval<float> getIntervalRt(bool raw) const override;
  /// LC-MS: the samples' m/z extent whatever `raw` is. Ion mobility: with `raw` the row's (raw
  /// peaks') extent, else the samples'.
  ClosedInterval<double> getIntervalMz(bool raw) const override;
  /// LC-MS: a logic error "StringCluster<Cluster3D>::clustMobInterval(): undefined". Ion
  /// mobility: with `raw` the row's (raw peaks') extent, else the samples'.
  ClosedInterval<float> getIntervalMob(bool raw) const override;
  /// The row's m/z.
  double getMzCentroid() const override;

  rt_range getRangeRt() const override;
  /// LC-MS: a logic error "StringCluster<Cluster3D>::getRangeMob: undefined".
  mob_range getRangeMob() const override;
  mz_range getRangeMz() const override;
  intens_range getRangeIntens() const override;

  Box3D getBoundingBox(bool useCentroid, bool raw) const override;
  /// Retention time and intensity from the row; m/z the row's centroid or the apex sample's;
  /// mobility the row's (ion mobility).
  Point4D getApex4D(bool useCentroid) const override;
  Point2D getApex2D() const override;
  /// The apex sample's intensity (of the smoothed trace when the builder smoothed).
  float getApexIntensity() const override;

  rt_range getChromatogramRtRange() const override;
  intens_range getChromatogramIntensRange() const override;
  float getChromatogramRtApex() const override;

  /// m/z and intensity interpolated at the point's retention time; ion mobility: absent when the
  /// point has a mobility and the interpolated mobility lies farther than the tolerance from it.
  /// LC-MS ignores the point's mobility.
  std::optional<Point2D2> getPointAt(Point2D const& point, float mobilityTolerance) const override;
  /// The interpolated intensity at the window's lower retention-time bound, at most `cap`, when
  /// the interpolated m/z (and, when the window has one, the mobility) lies inside the window;
  /// otherwise 0. LC-MS fails with its `getRangeMob` error for a window with mobility.
  float intensityInWindow(Box3D const& window, float cap) const override;
  /// The correlation at zero shift of the two chromatograms over their common range (at least
  /// `minPointsInCommon` samples each); 0 when it cannot be computed. `other` must be a string
  /// cluster of the same kind (else std::bad_cast).
  double calcCorrelation(PeakCluster const& other, DeisotopingParameters const& params) const override;
  /// The first sample of the largest intensity strictly between 0 and the threshold.
  std::optional<Point4D> getMaxBelowThreshold(float threshold) const override;
  ClosedInterval<float> getChromatogramInterval(float fraction, float scale,
                                                ClosedInterval<float>* unscaled) const override;
  /// Absent: string clusters have no mobility trace.
  std::optional<ClosedInterval<float>> getMobilogramInterval(float fraction, float scale) const override;
  /// Trapezoid area of the chromatogram over the window cut to the trace (interpolated at both
  /// ends); 0 when the cut window is empty. With `normalise` divided by its width. The mobility
  /// window is not used.
  double getAreaIntensity(ClosedInterval<float> const& rtWindow,
                          std::optional<ClosedInterval<float>> const& mobilityWindow, bool normalise) const override;

  /// The component row this cluster describes itself in.
  row_handle const& componentRow() const { return m_componentRow; }
  std::uint64_t apexIndex() const { return m_apexIndex; }
  float maxPeakIntensity() const { return m_maxPeakIntensity; }
  /// Whether the cluster keeps samples of its own (else it reads the component row's peaks).
  bool hasOwnSamples() const { return m_peaks.has_value(); }
  /// The number of samples.
  std::size_t numSamples() const { return samples().size(); }

private:
  sample_table const& samples() const;

  std::uint64_t m_apexIndex;
  row_handle m_componentRow;
  ClosedInterval<double> m_stringMzInterval;
  std::optional<ClosedInterval<float>> m_stringMobInterval;
  std::optional<sample_table> m_peaks;
  float m_maxPeakIntensity;
  /// The apex sample's intensity, kept at hand: the ranking of the input compares it n log n
  /// times, and reading it through the component row costs several dependent loads.
  float m_apexIntensity = 0.0f;
};

extern template class StringCluster<Cluster3D>;
extern template class StringCluster<Cluster4D>;

}  // namespace qarn::algorithm::cluster_deisotoping
