/*
 * Checks a sorter that computes a permutation from reference keys once and then applies it to any
 * number of ranges of the same length. The sorter is built first and sortSameOrder is called for
 * each range afterwards, which must neither change the sorter nor need the keys again.
 */
#include <datastructures/indirect_sorter.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::iterators {
namespace {

TEST(IndirectSorter, ParallelRangesTakeTheReferenceOrder) {
  struct Case {
    char const* name;
    std::vector<int> keys;
  };
  // Permutations with fixed points, several cycles, one long cycle and a reversal.
  for (Case const& c : {Case{"sorted", {1, 2, 3, 4}}, Case{"reversed", {5, 4, 3, 2, 1}},
                        Case{"two swaps and a fixed point", {2, 1, 3, 5, 4}}, Case{"one cycle", {2, 3, 4, 5, 1}},
                        Case{"mixed cycles", {7, 3, 9, 1, 8, 2, 6, 4, 5}}, Case{"one element", {42}}, Case{"empty", {}}}) {
    std::vector<int> keys = c.keys;
    std::vector<std::string> labels;
    for (int k : keys) labels.push_back("v" + std::to_string(k));
    IndirectSorter const sorter(keys.begin(), keys.end());
    ASSERT_EQ(sorter.size(), keys.size());
    // This sorts the very range the sorter was built from. The labels are reordered next and must
    // still follow the original key order, so the sorter has to work from its stored permutation.
    sorter.sortSameOrder(keys.begin(), keys.end());
    sorter.sortSameOrder(labels.begin(), labels.end());
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << c.name;
    for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(labels[i], "v" + std::to_string(keys[i])) << c.name;
  }
}

TEST(IndirectSorter, ComparisonDecidesTheOrderAndTheReferenceIsOnlyRead) {
  std::vector<double> const reference{0.5, 2.0, 1.0, 3.0};
  IndirectSorter const sorter(reference.begin(), reference.end(), std::greater<>());
  // Entry i is the source index of the element that ends up at i: the largest value, 3.0, sits at
  // index 3 and comes first.
  EXPECT_EQ(sorter.permutation(), (std::vector<std::size_t>{3, 1, 2, 0}));
  std::vector<char> letters{'a', 'b', 'c', 'd'};
  sorter.sortSameOrder(letters.begin(), letters.end());
  EXPECT_EQ(letters, (std::vector<char>{'d', 'b', 'c', 'a'}));
  EXPECT_EQ(reference, (std::vector<double>{0.5, 2.0, 1.0, 3.0}));
}

TEST(IndirectSorter, MoveOnlyElementsAreMovedIntoPlace) {
  std::vector<int> const keys{3, 1, 2};
  std::vector<std::unique_ptr<int>> owned;
  for (int k : keys) owned.push_back(std::make_unique<int>(k));
  IndirectSorter(keys.begin(), keys.end()).sortSameOrder(owned.begin(), owned.end());
  // A null here would mean an element was lost while cycles were moved; it also protects the
  // dereferences below.
  ASSERT_TRUE(owned[0] && owned[1] && owned[2]);
  EXPECT_EQ(*owned[0], 1);
  EXPECT_EQ(*owned[1], 2);
  EXPECT_EQ(*owned[2], 3);
}

TEST(IndirectSorter, RangeOfAnotherLengthIsRefusedAndLeftAlone) {
  std::vector<int> const keys{3, 1, 2};
  IndirectSorter const sorter(keys.begin(), keys.end());
  for (std::vector<int> other : {std::vector<int>{9, 8}, std::vector<int>{9, 8, 7, 6}, std::vector<int>{}}) {
    std::vector<int> const before = other;
    try {
      sorter.sortSameOrder(other.begin(), other.end());
      ADD_FAILURE() << "accepted " << other.size();
    } catch (std::out_of_range const& e) {
      EXPECT_EQ(std::string(e.what()),
                "Argument length differs from reference length: " + std::to_string(before.size()) + " != 3");
    }
    // The length has to be checked before the first element moves, or a refused range would be
    // left half sorted.
    EXPECT_EQ(other, before);
  }
}

}  // namespace
}  // namespace qarn::iterators
