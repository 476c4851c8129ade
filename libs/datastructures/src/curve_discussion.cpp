/*
 * Supports curve analysis with argument checks that throw std::invalid_argument and with two ways
 * to place a point between samples. The parabola fit falls back to the weighted centroid of its
 * first two samples when all three lie on a line. Results go out through reference parameters.
 */
#include <datastructures/curve_discussion.hpp>

#include <qarn/diag/throw.hpp>

#include <cmath>
#include <stdexcept>

namespace qarn::algorithm::utils::details {

void throwCurveSizeMismatch() { QARN_THROW(std::invalid_argument("size of x and y vector don't match")); }

void checkPlateauArguments(std::size_t xSize, std::size_t ySize, std::size_t i) {
  if (xSize != ySize) QARN_THROW(std::invalid_argument("x.size() != y.size()"));
  if (i >= xSize) QARN_THROW(std::invalid_argument("i_poi >= x.size()"));
}

void linear_interpolation_centroid(double x0, double x1, double y0, double y1, double& xc, double& yc) {
  if (x0 == x1) QARN_THROW(std::invalid_argument("points.get_x0() must not be points.get_x1()"));
  double const w0 = std::fabs(y0);
  double const w1 = std::fabs(y1);
  // Weights by height: x 0 and 1 with y 1 and 3 give xc = 0.75, and the line there gives yc = 2.5.
  xc = (w0 * x0 + w1 * x1) / (w0 + w1);
  yc = y0 + (y1 - y0) / (x1 - x0) * (xc - x0);
}

void parabolaExtremum(double x1, double y1, double x2, double y2, double x3, double y3, bool isMinimum, double& x,
                      double& y, bool keepParabola) {
  double const d = (x1 - x3) * (x1 - x2) * (x2 - x3);
  double const a = ((y2 - y1) * x3 + (y1 - y3) * x2 + (y3 - y2) * x1) / d;
  double const b = (x3 * x3 * (y1 - y2) + x2 * x2 * (y3 - y1) + x1 * x1 * (y2 - y3)) / d;
  double const c = (x3 * x2 * (x2 - x3) * y1 + x3 * x1 * (x3 - x1) * y2 + x1 * x2 * (x1 - x2) * y3) / d;
  // Without keepParabola, a curve that opens the wrong way yields the middle sample; (0,0), (1,3),
  // (2,2) as a maximum has a = -2 and b = 5 and peaks at x = 1.25, y = 3.125.
  if (!keepParabola && ((!isMinimum && a > 0) || (isMinimum && a < 0))) {
    x = x2;
    y = y2;
  } else if (a == 0) {
    linear_interpolation_centroid(x1, x2, y1, y2, x, y);
  } else {
    x = -b / (2 * a);
    y = c - b * b / (4 * a);
  }
}

}  // namespace qarn::algorithm::utils::details
