/*
 * Joins numbers with commas and cuts the list after `shown` entries: 4, 7, 9 with `shown` 2 gives
 * "4, 7, ... 1 more", and with 0 "... 3 more".
 */
#include <mavo/nodes/internal/number_list_text.hpp>

namespace qarn::mavo::detail {

std::string numberListText(std::vector<std::uint64_t> const& numbers, std::size_t shown) {
  std::string text;
  for (std::size_t i = 0; i < numbers.size() && i < shown; ++i) text += (i == 0 ? "" : ", ") + std::to_string(numbers[i]);
  if (numbers.size() > shown) text += (text.empty() ? "... " : ", ... ") + std::to_string(numbers.size() - shown) + " more";
  return text;
}

}  // namespace qarn::mavo::detail
