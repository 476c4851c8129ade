#pragma once

#include <cstddef>
#include <vector>

namespace qarn::math {

/// The classical cubic spline: xy_spline computes the second derivatives at the knots (natural
/// or clamped ends), xy_splint evaluates. Stateless; knots must be strictly increasing. Outside
/// the knots the end cubics extrapolate.
class CubicSpline {
public:
  /// End derivatives above this value select the natural end (zero second derivative).
  static constexpr double kNaturalEnd = 9.9e9;

  /// Second derivatives y2 at the knots. Returns 0 (y2 emptied) for no knots or x and y of
  /// different lengths, else 1. A single knot gives y2 = {0}.
  int xy_spline(std::vector<double> const& x, std::vector<double> const& y, double yp1, double ypn,
                std::vector<double>& y2) const;

  /// Value at xv. Returns 0 with yv = 0 when the knot vectors are empty or differ in length.
  int xy_splint(std::vector<double> const& x, std::vector<double> const& y, std::vector<double> const& y2, double xv,
                double& yv) const;
  int xy_splint(std::vector<double> const& x, std::vector<double> const& y, std::vector<double> const& y2, double xv,
                double* yv) const;
  /// Values at `count` points of xs into ys, evaluating each interval's cubic in powers of x.
  /// Does nothing when a knot vector is empty or the knot vectors differ in length.
  void xy_splint(std::vector<double> const& x, std::vector<double> const& y, std::vector<double> const& y2,
                 double const* xs, double* ys, std::size_t count) const;
  /// Values at every entry of xs into ys (resized to the length of xs); returns 1. When xs or a
  /// knot vector is empty, or the knot vectors differ in length, ys is filled with 0 and 0 is returned.
  int xy_splint(std::vector<double> const& x, std::vector<double> const& y, std::vector<double> const& y2,
                std::vector<double> const& xs, std::vector<double>& ys) const;
};

}  // namespace qarn::math
