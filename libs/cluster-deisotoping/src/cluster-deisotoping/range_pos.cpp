/*
 * Locates a value on an axis of samples and reads other arrays at that place. The constructors
 * find the position by binary search, so the samples must be in ascending order. The getters then
 * apply it to arrays parallel to the axis, and throw if the position is invalid or falls outside
 * the array.
 */
#include <cluster-deisotoping/range_pos.hpp>

#include <cluster-deisotoping/misc/helper.hpp>

#include <algorithm>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

template <class T>
RangePos locate(std::span<T const> c, double v, double tolerance) {
  RangePos pos;
  std::size_t const n = c.size();
  auto const k = static_cast<std::size_t>(
      std::lower_bound(c.begin(), c.end(), v, [](T sample, double value) { return static_cast<double>(sample) < value; }) -
      c.begin());
  if (k == n) {
    // Every sample is below v.
    if (n > 0 && v < static_cast<double>(c[n - 1]) + tolerance) {
      // A value slightly past the end snaps to the last sample without extrapolation: with a last
      // sample of 20 and a tolerance of 1, 20.5 reads as 20.
      pos.valid = true;
      pos.index = n - 1;
    }
  } else if (k == 0) {
    if (static_cast<double>(c[0]) - tolerance < v) pos.valid = true;
  } else if (v == static_cast<double>(c[k])) {
    pos.valid = true;
    pos.index = k;
  } else {
    double const left = c[k - 1];
    pos.valid = true;
    pos.index = k - 1;
    pos.interpolate = true;
    // Here c[k - 1] < v < c[k], so the divisor is positive. For samples 10 and 20, v = 12.5 gives
    // index 0 and fraction 0.25; get on {100, 200} then returns 125.
    pos.fraction = (v - left) / (static_cast<double>(c[k]) - left);
  }
  return pos;
}

template <class T>
double getAt(RangePos const& pos, std::span<T const> y) {
  if (!pos.valid || pos.index >= y.size()) throwLogic("in RangePos::get: invalid index");
  double const left = y[pos.index];
  if (!pos.interpolate) return left;
  // The right neighbour is needed only for interpolation, so an exact hit on the last sample can
  // still be read.
  if (pos.index + 1 >= y.size()) throwLogic("in RangePos::get: invalid index");
  return left + (static_cast<double>(y[pos.index + 1]) - left) * pos.fraction;
}

template <class T>
double leftOf(RangePos const& pos, std::span<T const> y) {
  if (!pos.valid || pos.index >= y.size()) throwLogic("in RangePos::getLft: invalid index");
  return y[pos.index];
}

template <class T>
double rightOf(RangePos const& pos, std::span<T const> y) {
  // The right neighbour is required even for an exact hit, so a position on the last element
  // throws here.
  if (!pos.valid || pos.index + 1 >= y.size()) throwLogic("in RangePos::getRgt: invalid index");
  return y[pos.index + 1];
}

}  // namespace

RangePos::RangePos(std::span<float const> samples, double v, double tolerance) : RangePos(locate(samples, v, tolerance)) {}
RangePos::RangePos(std::span<double const> samples, double v, double tolerance) : RangePos(locate(samples, v, tolerance)) {}

double RangePos::get(std::span<float const> y) const { return getAt(*this, y); }
double RangePos::get(std::span<double const> y) const { return getAt(*this, y); }
double RangePos::getLft(std::span<float const> y) const { return leftOf(*this, y); }
double RangePos::getLft(std::span<double const> y) const { return leftOf(*this, y); }
double RangePos::getRgt(std::span<float const> y) const { return rightOf(*this, y); }
double RangePos::getRgt(std::span<double const> y) const { return rightOf(*this, y); }

}  // namespace qarn::algorithm::cluster_deisotoping
