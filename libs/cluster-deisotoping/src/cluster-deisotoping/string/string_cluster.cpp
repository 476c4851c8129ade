/*
 * Represents a cluster as a single trace of samples over RT, for data with and without ion
 * mobility. Apex values, centroid and raw extents come from a row in a shared component table,
 * while the trace comes from the cluster's own samples or, without mobility, from the peak list in
 * that row. Point, window and area queries look up an RT in the trace and interpolate between
 * neighbouring samples; correlation and threshold queries work on the whole trace.
 */
#include <cluster-deisotoping/string/string_cluster.hpp>

#include <cluster-deisotoping/misc/helper.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>
#include <cluster-deisotoping/range_pos.hpp>
#include <cluster-deisotoping/trace/range_over_threshold.hpp>
#include <cluster-deisotoping/trace/signal_correlation.hpp>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <type_traits>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

constexpr double kRtTolerance = 1e-5;

// Decided at compile time so that if constexpr can drop the mobility code for Cluster3D.
template <class C>
constexpr bool kIsTims = std::is_same_v<C, Cluster4D>;

}  // namespace

// apexIndex counts positions in samples(), so when a separate sample table is passed it must refer
// to that table and not to the row's peak list.
template <class C>
StringCluster<C>::StringCluster(row_handle row, std::uint64_t apexIndex, float maxPeakIntensity,
                                ClosedInterval<double> mzInterval, std::optional<ClosedInterval<float>> mobInterval,
                                std::optional<sample_table> peaks)
    : m_apexIndex(apexIndex),
      m_componentRow(std::move(row)),
      m_stringMzInterval(mzInterval),
      m_stringMobInterval(mobInterval),
      m_peaks(std::move(peaks)),
      m_maxPeakIntensity(maxPeakIntensity) {
  // The checks build on each other: samples() reads through the row handle or dereferences
  // m_peaks, so both must be verified before the apex index is compared. That last check also
  // rejects an empty trace, since index 0 is not below size 0.
  if (!m_componentRow.getTable() || m_componentRow.getIndex() >= m_componentRow.getTable()->size())
    throwLogic("in StringCluster: no component row");
  if constexpr (kIsTims<C>) {
    if (!m_peaks || !m_stringMobInterval) throwLogic("in StringCluster<Cluster4D>: samples and mobility extent required");
  }
  if (m_apexIndex >= samples().size()) throwLogic("in StringCluster: apex index outside the samples");
  m_apexIntensity = getRangeIntens()[m_apexIndex];
}

// Own samples take precedence over the row's peak list. The result is a reference, and the ranges
// handed out by the getRange methods depend on the same storage.
template <class C>
typename StringCluster<C>::sample_table const& StringCluster<C>::samples() const {
  if constexpr (kIsTims<C>) {
    return *m_peaks;
  } else {
    if (m_peaks) return *m_peaks;
    return m_componentRow.template get<tags::Peaklist>();
  }
}

template <class C>
bool StringCluster<C>::hasMobility() const {
  return kIsTims<C>;
}

template <class C>
bool StringCluster<C>::numTimsPeaksCondition(std::uint64_t) const {
  return true;
}

// An enforced cluster passes without further tests. Otherwise the brightest raw peak is compared,
// not the apex of the trace, which smoothing may have lowered.
template <class C>
bool StringCluster<C>::seedCondition(DeisotopingParameters const& params) const {
  if (enforce) return true;
  return static_cast<double>(m_maxPeakIntensity) >= params.absoluteAbundanceThreshold &&
         static_cast<std::int64_t>(numSamples()) >= static_cast<std::int64_t>(params.minSeedClusterLength);
}

template <class C>
void StringCluster<C>::printSeedInfo(DeisotopingParameters const& params, std::ostream& os) const {
  Point4D const p = getApex4D(true);
  ClosedInterval<float> const rt = getIntervalRt(false);
  os << "\n>>>>>>>>>>>>>> found seed component (StringCluster):\n";
  os << "   mz: " << p.mz << ", rt: " << p.rt;
  if (p.mobility) os << ", mobility: " << *p.mobility;
  os << ", intensity: " << p.intensity << ", rt range: [" << rt.lower << ", " << rt.upper << "]\n";
  os << "   enforce: " << (enforce ? 1 : 0) << "\n";
  os << "   max raw peak intensity: " << m_maxPeakIntensity << " (threshold: " << params.absoluteAbundanceThreshold
     << ")\n";
  os << "   #peaks: " << numSamples() << "(threshold: " << params.minSeedClusterLength << ")\n";
  os << "   => valid seed: " << (seedCondition(params) ? 1 : 0) << "\n";
}

// The flag has no effect: reducing or smoothing a trace keeps its RT values, so raw peaks and
// samples span the same RT.
template <class C>
ClosedInterval<float> StringCluster<C>::getIntervalRt(bool) const {
  return m_componentRow.template get<tags::PeakInterval<tags::RT>>();
}

// The flag matters for Cluster4D only, where the raw extent covers all peaks and the string extent
// covers one m/z per sample. Cluster3D returns the string extent either way.
template <class C>
ClosedInterval<double> StringCluster<C>::getIntervalMz(bool raw) const {
  if constexpr (kIsTims<C>) {
    if (raw) return m_componentRow.template get<tags::PeakInterval<tags::MZ>>();
  }
  return m_stringMzInterval;
}

// Throws a logic error for Cluster3D, so callers should ask hasMobility() first. The dereference
// relies on the constructor having required the extent.
template <class C>
ClosedInterval<float> StringCluster<C>::getIntervalMob(bool raw) const {
  if constexpr (kIsTims<C>) {
    if (raw) return m_componentRow.template get<tags::PeakInterval<tags::Mobility>>();
    return *m_stringMobInterval;
  } else {
    throwLogic("StringCluster<Cluster3D>::clustMobInterval(): undefined");
  }
}

template <class C>
double StringCluster<C>::getMzCentroid() const {
  return m_componentRow.template get<tags::MZ>();
}

template <class C>
PeakCluster::rt_range StringCluster<C>::getRangeRt() const {
  return samples().template getColumn<tags::RT>();
}

template <class C>
PeakCluster::mob_range StringCluster<C>::getRangeMob() const {
  if constexpr (kIsTims<C>) return samples().template getColumn<tags::Mobility>();
  else throwLogic("StringCluster<Cluster3D>::getRangeMob: undefined");
}

template <class C>
PeakCluster::mz_range StringCluster<C>::getRangeMz() const {
  return samples().template getColumn<tags::MZ>();
}

template <class C>
PeakCluster::intens_range StringCluster<C>::getRangeIntens() const {
  return samples().template getColumn<tags::Intensity>();
}

template <class C>
Box3D StringCluster<C>::getBoundingBox(bool useCentroid, bool raw) const {
  return boundingBoxOf(*this, useCentroid, raw);
}

template <class C>
Point4D StringCluster<C>::getApex4D(bool useCentroid) const {
  Point4D p;
  p.rt = m_componentRow.template get<tags::RT>();
  p.intensity = m_componentRow.template get<tags::Intensity>();
  // The centroid is weighted over the whole trace; the alternative is the m/z of the single sample
  // at the apex.
  p.mz = useCentroid ? m_componentRow.template get<tags::MZ>() : getRangeMz()[m_apexIndex];
  if constexpr (kIsTims<C>) p.mobility = m_componentRow.template get<tags::Mobility>();
  return p;
}

template <class C>
Point2D StringCluster<C>::getApex2D() const {
  Point2D p;
  p.rt = m_componentRow.template get<tags::RT>();
  if constexpr (kIsTims<C>) p.mobility = m_componentRow.template get<tags::Mobility>();
  return p;
}

template <class C>
float StringCluster<C>::getApexIntensity() const {
  return m_apexIntensity;
}

// The trace itself serves as the chromatogram, so correlation, intervals and areas use the samples
// unchanged.
template <class C>
PeakCluster::rt_range StringCluster<C>::getChromatogramRtRange() const {
  return getRangeRt();
}

template <class C>
PeakCluster::intens_range StringCluster<C>::getChromatogramIntensRange() const {
  return getRangeIntens();
}

template <class C>
float StringCluster<C>::getChromatogramRtApex() const {
  return getChromatogramRtRange()[m_apexIndex];
}

// Interpolates m/z and intensity at the point's RT and gives nullopt when the trace has no valid
// position there. The mobility is tested only if the point has one: for 1.00 with tolerance 0.02,
// an interpolated 1.03 gives nullopt.
template <class C>
std::optional<Point2D2> StringCluster<C>::getPointAt(Point2D const& point, float mobilityTolerance) const {
  RangePos const p(getRangeRt(), point.rt, kRtTolerance);
  if (!p.valid) return std::nullopt;
  double const intensity = p.get(getRangeIntens());
  double const mz = p.get(getRangeMz());
  if constexpr (kIsTims<C>) {
    if (point.mobility) {
      double const m = p.get(getRangeMob());
      float const lower = *point.mobility - mobilityTolerance;
      float const upper = *point.mobility + mobilityTolerance;
      if (m < lower || m > upper) return std::nullopt;
    }
  }
  return Point2D2{mz, static_cast<float>(intensity)};
}

// Samples the trace at the window's lower RT only; the upper RT is not read. An intensity of 900
// with a cap of 500 gives 500. A window with mobility needs Cluster4D, because getRangeMob throws
// for Cluster3D.
template <class C>
float StringCluster<C>::intensityInWindow(Box3D const& window, float cap) const {
  RangePos const p(getRangeRt(), window.rt.lower, kRtTolerance);
  if (!p.valid) return 0.0f;
  double const mz = p.get(getRangeMz());
  if (!window.mz.contains(mz)) return 0.0f;
  if (window.mobility) {
    double const m = p.get(getRangeMob());
    // Written as a negated inclusion so that a NaN mobility also counts as outside.
    if (!(window.mobility->lower <= m && m <= window.mobility->upper)) return 0.0f;
  }
  return static_cast<float>(std::min(p.get(getRangeIntens()), static_cast<double>(cap)));
}

// The other cluster must be a StringCluster of the same kind, otherwise the reference cast throws
// std::bad_cast. Only corrZero is used; best and bestShift are filled by the call and dropped.
template <class C>
double StringCluster<C>::calcCorrelation(PeakCluster const& other, DeisotopingParameters const& params) const {
  auto const& peer = dynamic_cast<StringCluster<C> const&>(other);
  double corrZero = 0, best = 0, bestShift = 0;
  utils::correlateSignals(getChromatogramRtRange(), getChromatogramIntensRange(), peer.getChromatogramRtRange(),
                          peer.getChromatogramIntensRange(), 0.0, 0.0, 0.0, params.minPointsInCommon, corrZero, best,
                          bestShift);
  // An undefined correlation becomes 0, so callers never have to compare against NaN.
  return std::isnan(corrZero) ? 0.0 : corrZero;
}

// Finds the brightest sample strictly between 0 and the threshold, the first one on ties. For
// intensities 5, 80, 30, 30 and threshold 50 it returns the sample at index 2; without a match it
// returns nullopt.
template <class C>
std::optional<Point4D> StringCluster<C>::getMaxBelowThreshold(float threshold) const {
  auto const intensity = getRangeIntens();
  std::optional<std::size_t> found;
  for (std::size_t i = 0; i < intensity.size(); ++i) {
    float const v = intensity[i];
    if (v < threshold && v > 0 && (!found || v > intensity[*found])) found = i;
  }
  if (!found) return std::nullopt;
  Point4D p;
  p.rt = getRangeRt()[*found];
  p.mz = getRangeMz()[*found];
  p.intensity = intensity[*found];
  if constexpr (kIsTims<C>) p.mobility = getRangeMob()[*found];
  return p;
}

template <class C>
ClosedInterval<float> StringCluster<C>::getChromatogramInterval(float fraction, float scale,
                                                                ClosedInterval<float>* unscaled) const {
  return getRangeOverThreshold(getChromatogramIntensRange(), getChromatogramRtRange(), fraction, scale, unscaled);
}

template <class C>
std::optional<ClosedInterval<float>> StringCluster<C>::getMobilogramInterval(float, float) const {
  return std::nullopt;
}

// Trapezoid area under the trace within the window. For x = 0, 1, 2 and y = 0, 10, 0 with window
// 0.5 to 2, the cut piece adds 0.5 * 15 = 7.5 and the full segment 1 * 10; half of 17.5 is 8.75.
// The mobility window is ignored.
template <class C>
double StringCluster<C>::getAreaIntensity(ClosedInterval<float> const& rtWindow,
                                          std::optional<ClosedInterval<float>> const&, bool normalise) const {
  auto const x = getChromatogramRtRange();
  auto const y = getChromatogramIntensRange();
  if (x.empty()) return 0.0;
  // The window is clipped to the trace, so RT outside it adds nothing. No overlap, a single shared
  // RT or a NaN bound gives 0.
  float const lo = std::max(rtWindow.lower, x.front());
  float const hi = std::min(rtWindow.upper, x.back());
  if (!(lo < hi)) return 0.0;
  RangePos const p(x, lo, kRtTolerance);
  RangePos const q(x, hi, kRtTolerance);
  if (!p.valid || !q.valid) throwLogic("in StringCluster::getAreaIntensity: bad interval");

  double area = 0.0;
  if (p.index < q.index) {
    if (p.interpolate) area += (p.getRgt(x) - p.get(x)) * (p.getRgt(y) + p.get(y));
    if (q.interpolate) area += (q.get(x) - q.getLft(x)) * (q.get(y) + q.getLft(y));
    // If the lower end lies between samples, the piece up to the next sample is already added, so
    // full segments start one later.
    for (std::size_t k = p.interpolate ? p.index + 1 : p.index; k < q.index; ++k)
      area += (static_cast<double>(x[k + 1]) - x[k]) * (static_cast<double>(y[k + 1]) + y[k]);
  } else {
    // Both ends lie in the same segment, so one trapezoid between the two interpolated points is
    // the whole area.
    area = (q.get(x) - p.get(x)) * (q.get(y) + p.get(y));
  }
  area *= 0.5;
  // Dividing by the covered RT width turns the area into a mean intensity, 8.75 / 1.5 or about
  // 5.83 in the example above.
  if (normalise) area /= q.get(x) - p.get(x);
  return area;
}

// The member templates are defined in this source file, so a further cluster type needs its own
// instantiation here to link.
template class StringCluster<Cluster3D>;
template class StringCluster<Cluster4D>;

}  // namespace qarn::algorithm::cluster_deisotoping
