#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qarn::mavo::detail {

/// The first `shown` numbers in the given order, separated by ", ", then "... <k> more" (after
/// ", " when numbers precede it) when k numbers are left out; empty for no numbers. For reports
/// of items a node still held when a run ended.
std::string numberListText(std::vector<std::uint64_t> const& numbers, std::size_t shown = 10);

}  // namespace qarn::mavo::detail
