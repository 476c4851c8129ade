#include <mavo/nodes/internal/number_list_text.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using qarn::mavo::detail::numberListText;

TEST(NumberListText, ListsTheFirstNumbersAndCountsTheRest) {
  struct Case {
    std::vector<std::uint64_t> numbers;
    std::size_t shown;
    std::string text;
  };
  std::vector<Case> const cases = {
      {{}, 10, ""},
      {{7}, 10, "7"},
      {{3, 1, 2}, 3, "3, 1, 2"},
      {{1, 2, 3, 4}, 3, "1, 2, 3, ... 1 more"},
      {{5, 6}, 0, "... 2 more"},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 10, "1, 2, 3, 4, 5, 6, 7, 8, 9, 10, ... 2 more"},
  };
  for (auto const& c : cases) EXPECT_EQ(numberListText(c.numbers, c.shown), c.text) << c.text;
}
