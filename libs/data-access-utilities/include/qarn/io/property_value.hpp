#pragma once

#include <string>
#include <variant>
#include <vector>

namespace qarn::io {

/// The value of one property, by the definition's type code (0, 1, 2, 10, 11, 12 in this order).
using PropertyValue =
    std::variant<int, double, std::string, std::vector<int>, std::vector<double>, std::vector<std::string>>;

}  // namespace qarn::io
