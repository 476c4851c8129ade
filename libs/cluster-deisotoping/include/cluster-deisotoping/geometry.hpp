#pragma once

#include <datastructures/closed_interval.hpp>

#include <boost/geometry/core/cs.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point.hpp>

#include <optional>

// The small geometry records of deisotoping. Retention times, mobilities and intensities are
// single precision, m/z values double precision; the spatial indexes work on double-precision
// Boost.Geometry points and boxes with the axes in the order retention time, m/z, mobility.
namespace qarn::algorithm::cluster_deisotoping {

using BgPoint2D = boost::geometry::model::point<double, 2, boost::geometry::cs::cartesian>;
using BgPoint3D = boost::geometry::model::point<double, 3, boost::geometry::cs::cartesian>;
using BgBox2D = boost::geometry::model::box<BgPoint2D>;
using BgBox3D = boost::geometry::model::box<BgPoint3D>;

/// A position in the retention-time plane of a cluster; no mobility for LC-MS.
struct Point2D {
  float rt = 0.0f;
  std::optional<float> mobility;

  bool operator==(Point2D const&) const = default;
};

/// The value found at a position: m/z and intensity.
struct Point2D2 {
  double mz = 0.0;
  float intensity = 0.0f;

  bool operator==(Point2D2 const&) const = default;
};

/// An apex or a sample of a cluster; no mobility for LC-MS.
struct Point4D {
  float rt = 0.0f;
  double mz = 0.0;
  float intensity = 0.0f;
  std::optional<float> mobility;

  /// (rt, m/z, mobility) in double precision; a logic error "in Point4D::point: no mobility"
  /// without mobility.
  BgPoint3D point() const;
  /// (rt, m/z) in double precision; the mobility, if any, is ignored.
  BgPoint2D point2d() const;

  bool operator==(Point4D const&) const = default;
};

/// A search window or a cluster's bounding box. `mobility` is absent for LC-MS and for windows
/// without a mobility restriction.
struct Box3D {
  ClosedInterval<float> rt;
  ClosedInterval<double> mz;
  std::optional<ClosedInterval<float>> mobility;

  /// The box from (rt lower, m/z lower, mobility lower) to the upper bounds, in double
  /// precision; a logic error "in Box3D::box3d(): mobility not set" without mobility.
  BgBox3D box3d() const;
  /// The box from (rt lower, m/z lower) to (rt upper, m/z upper); the mobility is ignored.
  BgBox2D box2d() const;

  /// Union with `other`: lower bounds take the minimum, upper bounds the maximum, the mobility
  /// interval likewise when both have one. A logic error "Box3D::operator|=: both mobilities must
  /// be set or not set" when exactly one of the two has a mobility interval; this box is then
  /// unchanged.
  Box3D& operator|=(Box3D const& other);

  bool operator==(Box3D const&) const = default;
};

}  // namespace qarn::algorithm::cluster_deisotoping
