#pragma once

#include <datastructures/closed_interval.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace qarn::algorithm::utils {

/// For every interval, in order, appends to `out` the best row of `table` (sorted ascending by X)
/// inside it: starting with the first row at or above the lower bound, a row replaces the best one
/// when its Y times `factor` exceeds the best Y, or when its Y exceeds the best Y times `factor` and
/// it is closer to the interval's centre (on an equal distance, when its Y is larger). An interval
/// without a row strictly below its upper bound gives a row of zeros when `insertEmpty` is set,
/// else nothing. `table` needs size(), getColumn<Tag>() and getRow(i) convertible to the output's
/// row type.
template <class XTag, class YTag, class Table, class OutTable>
void findLargestItemInIntervalsAscSortedX(Table const& table, std::vector<ClosedInterval<double>> const& intervals,
                                          OutTable& out, double factor, bool insertEmpty) {
  auto const& xs = table.template getColumn<XTag>();
  auto const& ys = table.template getColumn<YTag>();
  auto const first = xs.begin();
  auto const last = first + static_cast<std::ptrdiff_t>(table.size());
  for (ClosedInterval<double> const& interval : intervals) {
    auto const r = std::lower_bound(first, last, interval.lower,
                                    [](auto const& x, double v) { return static_cast<double>(x) < v; });
    auto const e = std::upper_bound(r, last, interval.upper,
                                    [](double v, auto const& x) { return v < static_cast<double>(x); });
    if (r != last && static_cast<double>(*r) < interval.upper) {
      double const centre = (interval.lower + interval.upper) / 2.0;
      auto const begin = static_cast<std::size_t>(r - first);
      auto const end = static_cast<std::size_t>(e - first);
      std::size_t best = begin;
      double bestDistance = std::abs(static_cast<double>(xs[begin]) - centre);
      double bestY = static_cast<double>(ys[begin]);
      for (std::size_t i = begin; i < end; ++i) {
        double const y = static_cast<double>(ys[i]);
        double const distance = std::abs(static_cast<double>(xs[i]) - centre);
        if (y * factor > bestY ||
            (y > bestY * factor && (distance < bestDistance || (distance == bestDistance && y > bestY)))) {
          best = i;
          bestDistance = distance;
          bestY = y;
        }
      }
      out.push_back(typename OutTable::row_type(table.getRow(best)));
    } else if (insertEmpty) {
      out.push_back(typename OutTable::row_type{});
    }
  }
}

}  // namespace qarn::algorithm::utils
