#pragma once

#include <math-functions/thread_slot.hpp>

#include <cstddef>
#include <vector>

namespace qarn::math::detail {

/// Where an argument lies relative to ascending nodes x_0 < ... < x_(n-1), n >= 2.
enum class Where { Inside, Above, Below, None };

/// The nodes and values of a step or linear element with the search for the interval of an
/// argument; the interval of the last scalar evaluation is kept per thread, so ascending
/// arguments test one interval each. The elements differ only in the formula on an interval.
class TabulatedNodes {
public:
  /// Throws std::invalid_argument naming `element` for fewer than two nodes, fewer values than
  /// nodes, or nodes that are not strictly ascending.
  TabulatedNodes(char const* element, std::vector<double> const& x, std::vector<double> const& y);

  std::vector<double> const& X() const { return m_vX; }
  std::vector<double> const& Y() const { return m_vY; }

  /// Scalar search from this thread's last interval: Inside with x_i <= x < x_(i+1) in `interval`,
  /// Above for x >= x_(n-1), Below for x < x_0, None for NaN.
  Where locate(double x, std::size_t& interval) const;

  /// Search for ascending inputs from a carried interval (start with 0); an input below it
  /// restarts at 0, and after Above, Below or None the next input starts at 0 again.
  Where carry(double x, std::size_t& carried) const;

  /// The value at x: onInterval(i, x) on interval i, the last value from the last node on, the
  /// first value below the first node, 0 for NaN.
  template <class OnInterval>
  double value(double x, OnInterval onInterval) const {
    std::size_t i = 0;
    Where const where = locate(x, i);
    return valueAt(where, i, x, onInterval);
  }

  /// The values at every x of xs into ys (resized), the same as `value` gives for each.
  template <class OnInterval>
  void values(std::vector<double> const& xs, std::vector<double>& ys, OnInterval onInterval) const {
    ys.resize(xs.size());
    std::size_t carried = 0;
    for (std::size_t k = 0; k < xs.size(); ++k) {
      Where const where = carry(xs[k], carried);
      ys[k] = valueAt(where, carried, xs[k], onInterval);
    }
  }

private:
  template <class OnInterval>
  double valueAt(Where where, std::size_t i, double x, OnInterval& onInterval) const {
    switch (where) {
      case Where::Inside: return onInterval(i, x);
      case Where::Above: return m_vY[m_vX.size() - 1];
      case Where::Below: return m_vY[0];
      case Where::None: break;
    }
    return 0.0;
  }

  std::vector<double> m_vX;
  std::vector<double> m_vY;
  ThreadSlot<unsigned> m_tssInterval;
};

}  // namespace qarn::math::detail
