// The deisotoping vocabulary: the geometry records and their conversions, the peak-cluster
// defaults and cancellation.
#include <cluster-deisotoping/cancel_requested.hpp>
#include <cluster-deisotoping/geometry.hpp>
#include <cluster-deisotoping/peak_cluster.hpp>

#include <mavo/nodes/i_algorithm_callback.hpp>
#include <mavo/nodes/processing_event.hpp>

#include <boost/geometry/algorithms/equals.hpp>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <type_traits>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

namespace bg = boost::geometry;

// Turns a throw into a comparable text: the message of a `std::logic_error`, or "<no error>" when
// the call returns normally, so a missing throw shows up as an ordinary string mismatch.
// Exceptions of other types pass through and fail the calling test.
template <class F>
std::string logicErrorOf(F const& call) {
  try {
    call();
  } catch (std::logic_error const& e) {
    return e.what();
  }
  return "<no error>";
}

TEST(Geometry, ConversionsToDoublePrecisionNeedTheMobilityOnlyIn3D) {
  // These bounds are exact in binary, so widening the float retention times to double leaves them
  // equal to the double literals.
  Box3D box{{1.5f, 2.5f}, {500.25, 501.75}, std::nullopt};
  EXPECT_TRUE(bg::equals(box.box2d(), BgBox2D({1.5, 500.25}, {2.5, 501.75})));
  // Without a mobility the 2D conversion works, but the 3D one must throw rather than invent a
  // third axis.
  EXPECT_EQ(logicErrorOf([&] { box.box3d(); }), "in Box3D::box3d(): mobility not set");
  box.mobility = ClosedInterval<float>{0.7f, 0.9f};
  BgBox3D const b3 = box.box3d();
  // 0.7f is not the double 0.7 but roughly 0.69999999, so the expected value is widened from the
  // same float; comparing with 0.7 would fail.
  EXPECT_EQ(b3.min_corner().get<2>(), double(0.7f));  // single precision widened exactly
  EXPECT_EQ(b3.max_corner().get<2>(), double(0.9f));
  // The axis order of the 3D box is retention time, m/z, mobility, so index 1 is m/z and index 2
  // is mobility.
  EXPECT_EQ(b3.max_corner().get<1>(), 501.75);

  Point4D point{10.0f, 600.5, 30.0f, std::nullopt};
  EXPECT_TRUE(bg::equals(point.point2d(), BgPoint2D(10.0, 600.5)));
  EXPECT_EQ(logicErrorOf([&] { point.point(); }), "in Point4D::point: no mobility");
  point.mobility = 1.1f;
  EXPECT_TRUE(bg::equals(point.point(), BgPoint3D(10.0, 600.5, double(1.1f))));
}

TEST(Geometry, UnionWidensEveryAxisAndRefusesMixedMobility) {
  Box3D a{{1.0f, 2.0f}, {100.0, 101.0}, ClosedInterval<float>{0.8f, 0.9f}};
  Box3D const b{{1.5f, 3.0f}, {99.0, 100.5}, ClosedInterval<float>{0.7f, 0.85f}};
  // Each axis takes the smaller lower and the larger upper bound: retention time [1, 2] and [1.5,
  // 3] give [1, 3], m/z [100, 101] and [99, 100.5] give [99, 101], mobility [0.8, 0.9] and [0.7,
  // 0.85] give [0.7, 0.9].
  a |= b;
  EXPECT_EQ(a, (Box3D{{1.0f, 3.0f}, {99.0, 101.0}, ClosedInterval<float>{0.7f, 0.9f}}));

  Box3D lcms{{1.0f, 2.0f}, {100.0, 101.0}, std::nullopt};
  lcms |= Box3D{{0.5f, 1.5f}, {100.5, 102.0}, std::nullopt};
  EXPECT_EQ(lcms, (Box3D{{0.5f, 2.0f}, {100.0, 102.0}, std::nullopt}));

  // Kept to show that a refused union leaves its target untouched: the mobility mismatch has to be
  // detected before any axis is widened, or `lcms` would come out with the retention time or m/z
  // range of `b` mixed in.
  Box3D const before = lcms;
  EXPECT_EQ(logicErrorOf([&] { lcms |= b; }), "Box3D::operator|=: both mobilities must be set or not set");
  EXPECT_EQ(lcms, before);
  // The same refusal the other way round: here the target has a mobility and the operand has none.
  EXPECT_EQ(logicErrorOf([&] { a |= before; }), "Box3D::operator|=: both mobilities must be set or not set");
}

/// A cluster that answers the interval operations from fixed values; everything else is unused.
class FixedCluster : public PeakCluster {
public:
  FixedCluster(float apexIntensity, bool mobility) : m_apex(apexIntensity), m_mobility(mobility) {}

  bool hasMobility() const override { return m_mobility; }
  bool numTimsPeaksCondition(std::uint64_t) const override { return true; }
  // Returns the `enforce` member inherited from `PeakCluster`, which is false unless someone sets
  // it.
  bool seedCondition(DeisotopingParameters const&) const override { return enforce; }
  void printSeedInfo(DeisotopingParameters const&, std::ostream&) const override {}
  // On each axis the raw interval is wider than the processed one, so a bounding box shows from
  // its numbers which of the two was read.
  ClosedInterval<float> getIntervalRt(bool raw) const override { return raw ? ClosedInterval<float>{1, 9} : ClosedInterval<float>{2, 8}; }
  ClosedInterval<double> getIntervalMz(bool raw) const override {
    return raw ? ClosedInterval<double>{499.9, 500.3} : ClosedInterval<double>{500.0, 500.2};
  }
  ClosedInterval<float> getIntervalMob(bool raw) const override {
    // Makes a wrong query visible: a bounding box that asked for the mobility interval of a
    // cluster without mobility would throw instead of returning an empty third axis.
    if (!m_mobility) throw std::logic_error("no mobility");
    return raw ? ClosedInterval<float>{0.5f, 1.0f} : ClosedInterval<float>{0.6f, 0.9f};
  }
  // Lies strictly inside both m/z intervals and equals none of their bounds, so a box made from
  // the centroid cannot be confused with one made from an interval.
  double getMzCentroid() const override { return 500.1; }
  rt_range getRangeRt() const override { return {}; }
  mob_range getRangeMob() const override { return {}; }
  mz_range getRangeMz() const override { return {}; }
  intens_range getRangeIntens() const override { return {}; }
  // Hands the work to the shared free function, which gets its numbers back through this class's
  // virtual getters. The bounding-box test therefore checks that function, with the fixed
  // intervals above as its input.
  Box3D getBoundingBox(bool useCentroid, bool raw) const override { return boundingBoxOf(*this, useCentroid, raw); }
  Point4D getApex4D(bool) const override { return {}; }
  Point2D getApex2D() const override { return {}; }
  float getApexIntensity() const override { return m_apex; }
  rt_range getChromatogramRtRange() const override { return {}; }
  intens_range getChromatogramIntensRange() const override { return {}; }
  float getChromatogramRtApex() const override { return 0.0f; }
  std::optional<Point2D2> getPointAt(Point2D const&, float) const override { return std::nullopt; }
  float intensityInWindow(Box3D const&, float) const override { return 0.0f; }
  double calcCorrelation(PeakCluster const&, DeisotopingParameters const&) const override { return 0.0; }
  std::optional<Point4D> getMaxBelowThreshold(float) const override { return std::nullopt; }
  ClosedInterval<float> getChromatogramInterval(float, float, ClosedInterval<float>*) const override { return {}; }
  std::optional<ClosedInterval<float>> getMobilogramInterval(float, float) const override { return std::nullopt; }
  double getAreaIntensity(ClosedInterval<float> const&, std::optional<ClosedInterval<float>> const&, bool) const override {
    return 0.0;
  }

private:
  float m_apex;
  bool m_mobility;
};

static_assert(std::has_virtual_destructor_v<PeakCluster>);
// At least one pure virtual function must remain, so the interface cannot be instantiated by
// itself.
static_assert(std::is_abstract_v<PeakCluster>);

TEST(PeakCluster, BiggerThanRanksByStrictlyGreaterApexIntensity) {
  // The two equal clusters differ in mobility, so the test also shows that mobility does not break
  // a tie.
  FixedCluster const small(10.0f, false), big(20.0f, false), alsoBig(20.0f, true);
  EXPECT_TRUE(big.biggerThan(small));
  EXPECT_FALSE(small.biggerThan(big));
  EXPECT_FALSE(big.biggerThan(alsoBig));  // equal apex intensities: neither ranks first
  EXPECT_FALSE(alsoBig.biggerThan(big));
  // A new cluster is not enforced by default.
  EXPECT_FALSE(big.enforce);
}

TEST(PeakCluster, BoundingBoxTakesTheRawOrProcessedIntervalsAndOptionallyTheCentroid) {
  // One combination of the three switches with the box it must give; `what` is printed when the
  // comparison fails.
  struct Case {
    char const* what;
    bool mobility;
    bool useCentroid;
    bool raw;
    Box3D expected;
  };
  // The centroid replaces only the m/z interval, by one of zero width: with processed data the box
  // is [2, 8] by [500.1, 500.1]. In the last row `raw` still selects retention time [1, 9] and
  // mobility [0.5, 1.0], while m/z stays at the centroid. Rows without mobility expect an unset
  // third axis, not an empty interval.
  Case const cases[] = {
      {"processed extent", false, false, false, {{2, 8}, {500.0, 500.2}, std::nullopt}},
      {"raw extent", false, false, true, {{1, 9}, {499.9, 500.3}, std::nullopt}},
      {"centroid", false, true, false, {{2, 8}, {500.1, 500.1}, std::nullopt}},
      {"with mobility", true, false, false, {{2, 8}, {500.0, 500.2}, ClosedInterval<float>{0.6f, 0.9f}}},
      {"with raw mobility and centroid", true, true, true, {{1, 9}, {500.1, 500.1}, ClosedInterval<float>{0.5f, 1.0f}}},
  };
  for (Case const& c : cases) {
    // The apex intensity plays no part in the box, so any value would do.
    FixedCluster const cluster(1.0f, c.mobility);
    EXPECT_EQ(cluster.getBoundingBox(c.useCentroid, c.raw), c.expected) << c.what;
  }
}

// Answers the cancellation query from a fixed flag and ignores progress and events, so the flag
// alone decides the outcome of `throwIfCancelled`.
class FlagCallback : public qarn::mavo::IAlgorithmCallback {
public:
  explicit FlagCallback(bool cancelled) : m_cancelled(cancelled) {}
  bool cancellationRequested() const override { return m_cancelled; }
  void reportProgress(double) const override {}
  void reportEvent(qarn::mavo::ProcessingEvent const&) const override {}

private:
  bool m_cancelled;
};

TEST(CancelRequested, IsThrownOnlyWhenACallbackReportsCancellation) {
  FlagCallback const running(false), cancelled(true);
  // A null callback is allowed and means that nobody can cancel.
  EXPECT_NO_THROW(throwIfCancelled(nullptr));
  EXPECT_NO_THROW(throwIfCancelled(&running));
  EXPECT_THROW(throwIfCancelled(&cancelled), CancelRequested);
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
