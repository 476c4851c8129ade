// The open-cluster table's slot storage: room is appended without building elements, elements
// are built on first use, and only built ones are visited and destroyed.
#include <lcms-clustering/detail/chunked_storage.hpp>

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace qarn::algorithm::timsclustering {
namespace {

// Counts constructions and destructions in static totals. They outlast each object, so the test
// sets them to zero before it starts.
struct Counted {
  static inline int built = 0;
  static inline int destroyed = 0;
  int value = 7;
  Counted() { ++built; }
  ~Counted() { ++destroyed; }
};

TEST(ChunkedStorage, BuildsElementsOnFirstUseAndDestroysOnlyThose) {
  Counted::built = Counted::destroyed = 0;
  {
    ChunkedStorage<Counted> storage;
    // Three full chunks and five more slots, so the last chunk is only partly used.
    std::size_t const n = 3 * ChunkedStorage<Counted>::chunkSize + 5;
    for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(storage.emplace_back(), i);
    EXPECT_EQ(storage.size(), n);
    EXPECT_EQ(Counted::built, 0);
    std::vector<std::size_t> const used{1, 4096, 4097, n - 1};
    for (std::size_t i : used) storage.ensure(i).value = static_cast<int>(i);
    Counted& again = storage.ensure(4096);  // built once
    EXPECT_EQ(again.value, 4096);
    // Five calls of ensure but four distinct slots: the second call for 4096 must return the
    // existing element.
    EXPECT_EQ(Counted::built, 4);
    EXPECT_TRUE(storage.built(4097));
    EXPECT_FALSE(storage.built(2));
    std::vector<int> visited;
    storage.forEach([&visited](Counted const& c) { visited.push_back(c.value); });
    EXPECT_EQ(visited, (std::vector<int>{1, 4096, 4097, static_cast<int>(n - 1)}));

    ChunkedStorage<Counted> moved = std::move(storage);
    EXPECT_EQ(moved.size(), n);
    EXPECT_EQ(moved[4097].value, 4097);
    // Moving has to hand over the built elements without destroying any, so the count stays at 0
    // until clear.
    EXPECT_EQ(Counted::destroyed, 0);
    moved.clear();
    EXPECT_EQ(Counted::destroyed, 4);
    EXPECT_EQ(moved.size(), 0u);
    // A cleared storage must be usable again. This fifth element is destroyed at the end of the
    // scope, which brings both totals to 5.
    moved.emplace_back();
    moved.ensure(0);
  }
  EXPECT_EQ(Counted::built, 5);
  EXPECT_EQ(Counted::destroyed, 5);
}

}  // namespace
}  // namespace qarn::algorithm::timsclustering
