#pragma once

#include <cluster-deisotoping/geometry.hpp>

#include <datastructures/closed_interval.hpp>

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>

namespace qarn::algorithm::cluster_deisotoping {

struct DeisotopingParameters;

/// One input cluster as the deisotoping algorithms see it: a sampled trace (string clusters) or
/// images on a global raster (raster clusters) behind one interface.
///
/// The per-sample ranges are read-only views over values the cluster owns, valid while the
/// cluster lives and is not changed; the four ranges of a cluster have the same length and are
/// aligned sample by sample, with ascending retention times.
///
/// The `raw` flag of the interval operations selects the extent of the cluster's raw peaks as the
/// clustering delivered them; without it the extent of the cluster's own processed
/// representation is meant. Clusters without a mobility axis fail with a logic error of their
/// own when asked for mobility.
class PeakCluster {
public:
  using rt_range = std::span<float const>;
  using mob_range = std::span<float const>;
  using mz_range = std::span<double const>;
  using intens_range = std::span<float const>;

  virtual ~PeakCluster();

  /// Whether the cluster has a mobility axis.
  virtual bool hasMobility() const = 0;
  /// Whether the cluster holds at least `minCount` raw peaks; clusters that do not count raw
  /// peaks answer true.
  virtual bool numTimsPeaksCondition(std::uint64_t minCount) const = 0;
  /// Whether the cluster may seed an isotope cluster; true whenever `enforce` is set.
  virtual bool seedCondition(DeisotopingParameters const& params) const = 0;
  /// Appends a readable report of the seed decision.
  virtual void printSeedInfo(DeisotopingParameters const& params, std::ostream& os) const = 0;

  virtual ClosedInterval<float> getIntervalRt(bool raw) const = 0;
  virtual ClosedInterval<double> getIntervalMz(bool raw) const = 0;
  virtual ClosedInterval<float> getIntervalMob(bool raw) const = 0;
  /// Intensity-weighted m/z of the cluster.
  virtual double getMzCentroid() const = 0;
  /// The best estimate of the cluster's m/z for a reported feature: the intensity-weighted mean
  /// of its raw peaks where the cluster keeps it, else getMzCentroid.
  virtual double getRawMzCentroid() const { return getMzCentroid(); }

  virtual rt_range getRangeRt() const = 0;
  virtual mob_range getRangeMob() const = 0;
  virtual mz_range getRangeMz() const = 0;
  virtual intens_range getRangeIntens() const = 0;

  /// rt = getIntervalRt(raw); m/z = [centroid, centroid] with `useCentroid`, else
  /// getIntervalMz(raw); mobility = getIntervalMob(raw) when the cluster has mobility, else
  /// absent. `boundingBoxOf` computes exactly this.
  virtual Box3D getBoundingBox(bool useCentroid, bool raw) const = 0;
  /// The apex; its m/z is the centroid with `useCentroid`, else the m/z at the apex.
  virtual Point4D getApex4D(bool useCentroid) const = 0;
  virtual Point2D getApex2D() const = 0;
  /// Intensity at the apex: the measure of a cluster's size.
  virtual float getApexIntensity() const = 0;

  /// The chromatogram (retention-time trace): retention times and aligned intensities.
  virtual rt_range getChromatogramRtRange() const = 0;
  virtual intens_range getChromatogramIntensRange() const = 0;
  virtual float getChromatogramRtApex() const = 0;

  /// m/z and intensity of the cluster at the point's retention time (and mobility, within the
  /// tolerance); absent where the cluster does not reach.
  virtual std::optional<Point2D2> getPointAt(Point2D const& point, float mobilityTolerance) const = 0;
  /// The mobility columns the cluster's correlation sums into one bin: 1, each point its own,
  /// by default; more for an ion wide in mobility.
  virtual int correlationBinColumns() const;
  /// The cluster's intensity inside the window, each contribution at most `cap`; 0 outside.
  virtual float intensityInWindow(Box3D const& window, float cap) const = 0;
  /// Similarity of the two clusters' chromatograms; 0 when it cannot be computed.
  virtual double calcCorrelation(PeakCluster const& other, DeisotopingParameters const& params) const = 0;
  /// The brightest sample whose intensity is below the threshold.
  virtual std::optional<Point4D> getMaxBelowThreshold(float threshold) const = 0;
  /// True when this cluster ranks strictly before `other`, biggest first. By default: this
  /// cluster's apex intensity is strictly greater than the other's.
  virtual bool biggerThan(PeakCluster const& other) const;
  /// Retention-time interval of the chromatogram above fraction × its maximum, widened or
  /// narrowed by `scale`; the unscaled interval goes to `unscaled` when it is not null.
  virtual ClosedInterval<float> getChromatogramInterval(float fraction, float scale,
                                                        ClosedInterval<float>* unscaled) const = 0;
  /// The same for the mobility trace; absent when the cluster has none.
  virtual std::optional<ClosedInterval<float>> getMobilogramInterval(float fraction, float scale) const = 0;
  /// Area under the cluster's signal inside the window; with `normalise` divided by the window's
  /// extent.
  virtual double getAreaIntensity(ClosedInterval<float> const& rtWindow,
                                  std::optional<ClosedInterval<float>> const& mobilityWindow, bool normalise) const = 0;

  /// Fills every cache that the queries would fill on first use, so that afterwards the cluster
  /// can be queried from several threads at once. Nothing by default.
  virtual void prepareConcurrentQueries() const;

  /// Set on clusters that explain an MS/MS precursor; an enforced cluster always passes
  /// `seedCondition`. Nothing clears it.
  bool enforce = false;

protected:
  PeakCluster() = default;
  PeakCluster(PeakCluster const&) = default;
  PeakCluster& operator=(PeakCluster const&) = default;
  PeakCluster(PeakCluster&&) = default;
  PeakCluster& operator=(PeakCluster&&) = default;
};

/// The bounding box that `getBoundingBox` describes, computed from the cluster's interval
/// operations: for implementations to answer `getBoundingBox` with.
Box3D boundingBoxOf(PeakCluster const& cluster, bool useCentroid, bool raw);

}  // namespace qarn::algorithm::cluster_deisotoping
