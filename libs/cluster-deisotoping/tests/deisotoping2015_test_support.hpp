#pragma once

#include <cluster-deisotoping/input/input_data_base.hpp>
#include <cluster-deisotoping/isotp_cluster_tree.hpp>
#include <cluster-deisotoping/mz_predictor.hpp>
#include <cluster-deisotoping/peak_cluster.hpp>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Hand-made inputs for the 2015 search's grid and match: clusters that answer the few queries
// these use with fixed values, and a predictor that records what it was asked.
namespace qarn::algorithm::cluster_deisotoping::test {

/// A cluster with a fixed centroid, apex and point: `getPointAt` answers `point` wherever it is
/// asked (and counts the calls); the other queries are not used.
class FixedCluster : public PeakCluster {
public:
  FixedCluster(double centroid, float apexIntensity, Point2D apex2d, std::optional<Point2D2> point)
      : centroid(centroid), apexIntensity(apexIntensity), apex2d(apex2d), point(point) {}

  bool hasMobility() const override { return apex2d.mobility.has_value(); }
  bool numTimsPeaksCondition(std::uint64_t) const override { return true; }
  bool seedCondition(DeisotopingParameters const&) const override { return true; }
  void printSeedInfo(DeisotopingParameters const&, std::ostream&) const override {}
  ClosedInterval<float> getIntervalRt(bool) const override { return {apex2d.rt - 1.0f, apex2d.rt + 1.0f}; }
  ClosedInterval<double> getIntervalMz(bool) const override { return {centroid, centroid}; }
  ClosedInterval<float> getIntervalMob(bool) const override { return {}; }
  double getMzCentroid() const override { return centroid; }
  rt_range getRangeRt() const override { return {}; }
  mob_range getRangeMob() const override { return {}; }
  mz_range getRangeMz() const override { return {}; }
  intens_range getRangeIntens() const override { return {}; }
  Box3D getBoundingBox(bool useCentroid, bool raw) const override { return boundingBoxOf(*this, useCentroid, raw); }
  Point4D getApex4D(bool) const override { return {apex2d.rt, centroid, apexIntensity, apex2d.mobility}; }
  Point2D getApex2D() const override { return apex2d; }
  float getApexIntensity() const override { return apexIntensity; }
  rt_range getChromatogramRtRange() const override { return {}; }
  intens_range getChromatogramIntensRange() const override { return {}; }
  float getChromatogramRtApex() const override { return apex2d.rt; }
  std::optional<Point2D2> getPointAt(Point2D const&, float) const override {
    ++pointLookups;
    return point;
  }
  float intensityInWindow(Box3D const&, float) const override { return 0.0f; }
  double calcCorrelation(PeakCluster const&, DeisotopingParameters const&) const override { return 0.0; }
  std::optional<Point4D> getMaxBelowThreshold(float) const override { return std::nullopt; }
  ClosedInterval<float> getChromatogramInterval(float, float, ClosedInterval<float>*) const override { return {}; }
  std::optional<ClosedInterval<float>> getMobilogramInterval(float, float) const override { return std::nullopt; }
  double getAreaIntensity(ClosedInterval<float> const&, std::optional<ClosedInterval<float>> const&,
                          bool) const override {
    return 0.0;
  }

  double centroid;
  float apexIntensity;
  Point2D apex2d;
  std::optional<Point2D2> point;
  mutable int pointLookups = 0;
};

/// A fixed LC-MS cluster at its point (m/z, intensity) in the seed's spectrum at 10 s that
/// correlates fully with the clusters of its own elution group and not at all with the others
/// (a peak two ions share elutes as the one that carries most of it).
class GroupCluster : public FixedCluster {
public:
  GroupCluster(double mz, float intensity, int group)
      : FixedCluster(mz, intensity, Point2D{10.0f, std::nullopt}, Point2D2{mz, intensity}), group(group) {}
  /// A cluster of centroid `centroid` whose point at the seed position is `point`.
  GroupCluster(double centroid, float apexIntensity, Point2D apex, Point2D2 point, int group)
      : FixedCluster(centroid, apexIntensity, apex, point), group(group) {}
  double calcCorrelation(PeakCluster const& other, DeisotopingParameters const&) const override {
    auto const* grouped = dynamic_cast<GroupCluster const*>(&other);
    return grouped != nullptr && grouped->group == group ? 1.0 : 0.0;
  }

private:
  int group;
};

/// An input of fixed clusters. The point query answers every cluster whose point's m/z lies in
/// the interval (in cluster order) and records the intervals it was asked for (under a lock: the
/// search asks from several threads).
class FixedInput : public InputDataBase {
public:
  /// Adds a cluster and returns its index.
  std::uint64_t add(std::unique_ptr<FixedCluster> cluster);
  /// A cluster whose point is (mz, intensity), centroid mz, apex intensity `intensity`.
  std::uint64_t addPeak(double mz, float intensity);

  std::size_t size() const override { return m_owned.size(); }
  std::vector<std::uint64_t> getIntersecting(Box3D const&) const override { return {}; }
  std::vector<std::pair<std::uint64_t, Point2D2>> getIntersecting(Point2D const& point, float mobilityTolerance,
                                                                  ClosedInterval<double> const& mz) const override;
  std::vector<std::uint64_t> getWithin(Box3D const&) const override { return {}; }
  void buildBoxTree(qarn::mavo::IAlgorithmCallback const*) override {}
  void buildPointTree(qarn::mavo::IAlgorithmCallback const*) override {}
  Box3D getWindow(PrecursorInfo const&, float) const override { return {}; }
  /// Ion-mobility data when any cluster has a mobility.
  bool hasMobility() const override {
    return std::any_of(m_owned.begin(), m_owned.end(), [](auto const& c) { return c->hasMobility(); });
  }

  FixedCluster& cluster(std::uint64_t id) { return *m_owned.at(id); }

  mutable std::vector<ClosedInterval<double>> queries;

private:
  std::vector<std::unique_ptr<FixedCluster>> m_owned;
  mutable std::mutex m_queriesMutex;
};

/// Three peaks one m/z apart: one charge-1 feature of about averagine shape, its most intense
/// (monoisotopic) peak cluster 1.
std::shared_ptr<FixedInput> oneChargeOneFeature();

/// The features the default search (charges 1 to 4, mass tolerance 0.007) writes for `input`, its
/// clusters ranked by `intensities` (one per cluster; the highest first, ties in cluster order).
std::vector<IsotpClusterTreeValue> searchDefault(std::shared_ptr<FixedInput> const& input,
                                                 std::vector<float> const& intensities);

/// The written features as " z <charge> mono <m/z>;" each, for a failure's message.
std::string describeFeatures(std::vector<IsotpClusterTreeValue> const& all);

/// A predictor with a fixed isotope count that, like the averagine predictor, measures from the
/// last isotope found: isotope k lies as many spacings from `mz` as separate `mz` from the seed's
/// position k, ± `halfWidth`. It records every (mz, k) it is asked for.
class RecordingPredictor : public MzPredictor {
public:
  RecordingPredictor(double seedMz, std::int32_t isotopes, double spacing = 1.0, double halfWidth = 0.1)
      : m_seedMz(seedMz), m_isotopes(isotopes), m_spacing(spacing), m_halfWidth(halfWidth) {}

  ClosedInterval<double> predict(double mz, std::int32_t k) const override;
  double seedMz() const override { return m_seedMz; }
  std::int32_t numIsotopes() const override { return m_isotopes; }

  mutable std::vector<std::pair<double, std::int32_t>> calls;

private:
  double m_seedMz;
  std::int32_t m_isotopes;
  double m_spacing;
  double m_halfWidth;
};

}  // namespace qarn::algorithm::cluster_deisotoping::test
