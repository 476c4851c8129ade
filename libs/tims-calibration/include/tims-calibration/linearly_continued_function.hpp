#pragma once

#include <qarn/diag/throw.hpp>

#include <functional>
#include <stdexcept>

namespace qarn::math {

/// A monotonic function g on [x0, x1] continued by its tangent lines beyond both ends, with the
/// inverse of the continued function.
///
/// `F` must offer `double operator()(double) const` (g) and `double inverse(double) const` (the
/// inverse of g inside the range). The object keeps a reference to the functor, which must
/// outlive it; g(x0) and g(x1) are evaluated once, at construction.
template <class F>
class LinearlyContinuedFunction {
public:
  /// Slopes of 0, of opposite signs or whose product is 0 are rejected.
  LinearlyContinuedFunction(F const& g, double x0, double x1, double slope0, double slope1)
      : g_(g), x0_(x0), x1_(x1), slope0_(slope0), slope1_(slope1) {
    if (slope0 * slope1 <= 0) QARN_THROW(std::invalid_argument("slopes must be non-zero and have same sign."));
    y0_ = g(x0);
    y1_ = g(x1);
  }

  /// g inside (x0, x1), the tangent line at x0 up to and including x0, the one at x1 from x1 on.
  /// A NaN argument reaches g.
  double operator()(double x) const {
    if (x <= x0_) return y0_ + slope0_ * (x - x0_);
    if (x >= x1_) return y1_ + slope1_ * (x - x1_);
    return g_.get()(x);
  }

  /// The x with operator()(x) == y: on a tangent line when y lies beyond g(x0) or g(x1) in the
  /// direction of that line, else the inverse of g.
  double inverse(double y) const {
    if ((slope0_ >= 0 && y <= y0_) || (slope0_ <= 0 && y >= y0_)) return x0_ + (y - y0_) / slope0_;
    if ((slope1_ >= 0 && y >= y1_) || (slope1_ <= 0 && y <= y1_)) return x1_ + (y - y1_) / slope1_;
    return g_.get().inverse(y);
  }

  double x0() const { return x0_; }
  double x1() const { return x1_; }
  double y0() const { return y0_; }
  double y1() const { return y1_; }
  double slope0() const { return slope0_; }
  double slope1() const { return slope1_; }

private:
  std::reference_wrapper<F const> g_;
  double x0_;
  double x1_;
  double slope0_;
  double slope1_;
  double y0_ = 0;
  double y1_ = 0;
};

}  // namespace qarn::math
