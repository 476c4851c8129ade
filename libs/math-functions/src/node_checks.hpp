#pragma once

#include <qarn/diag/throw.hpp>

#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::math::detail {

/// Step and linear interpolation need at least two strictly ascending nodes with one value each.
inline void checkTabulatedNodes(char const* who, std::vector<double> const& x, std::vector<double> const& y) {
  if (x.size() < 2) QARN_THROW(std::invalid_argument(std::string(who) + ": at least two nodes are required"));
  if (y.size() < x.size()) {
    QARN_THROW(std::invalid_argument(std::string(who) + ": " + std::to_string(y.size()) + " values for " +
                                     std::to_string(x.size()) + " nodes"));
  }
  for (std::size_t i = 1; i < x.size(); ++i) {
    if (!(x[i - 1] < x[i])) {
      QARN_THROW(std::invalid_argument(std::string(who) + ": nodes are not strictly ascending at index " +
                                       std::to_string(i)));
    }
  }
}

}  // namespace qarn::math::detail
