#pragma once

#include <cstddef>
#include <vector>

namespace qarn::math {

/// Piecewise-cubic Hermite interpolation from knot values and first derivatives, with an Akima
/// style estimator of the derivatives, an optional one-sided clamp to the neighbouring knot
/// values and constant continuation outside the knots (three or more knots).
/// Stateless; knots must be strictly increasing.
class CAkima {
public:
  /// d receives the estimated first derivative at every knot.
  void CalcAkimaDerivatives(std::vector<double> const& x, std::vector<double> const& y, std::vector<double>& d) const;

  /// Value and derivative at xv. constraint > 0 raises a value below the smaller neighbouring
  /// knot value to it, < 0 lowers a value above the larger one; a clamped derivative is 0.
  void CalcInterpolation(double xv, double& yv, double& dyv, std::vector<double> const& x,
                         std::vector<double> const& y, std::vector<double> const& d, int constraint) const;
  /// The same for every entry of xs; ys and dys are resized. Ascending queries cost O(1) each.
  void CalcInterpolation(std::vector<double> const& xs, std::vector<double>& ys, std::vector<double>& dys,
                         std::vector<double> const& x, std::vector<double> const& y, std::vector<double> const& d,
                         int constraint) const;

  /// Knot arrays extended by three abscissae on each side; the added values lie on the quadratic
  /// through the three outermost knots of that side. Needs n >= 3.
  void boundary_conditions(std::size_t n, std::vector<double>& X, std::vector<double>& Y, std::vector<double> const& x,
                           std::vector<double> const& y) const;
  /// Slope at x_a of the cubic through the four points, and the larger square of its second
  /// derivative at the smallest and the largest of the four abscissae.
  void derivative_volatility(double& derivative, double& volatility, double x_a, double x_b, double x_c, double x_d,
                             double y_a, double y_b, double y_c, double y_d) const;
  /// out = (x_b - x_a)^2 + (x_c - x_a)^2 + (x_d - x_a)^2.
  void distance(double& out, double x_a, double x_b, double x_c, double x_d) const;

private:
  void evaluateInterval(std::size_t k, double xv, double& yv, double& dyv, std::vector<double> const& x,
                        std::vector<double> const& y, std::vector<double> const& d, int constraint) const;
};

}  // namespace qarn::math
