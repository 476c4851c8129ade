// The producer-id to row-id map of the writer: dense ids in its vector, the others beside it,
// every id found with the row id it was given last.

#include "row_id_map.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <random>

namespace {

using qarn::io::timsfeature::RowIdMap;

// Random ids from every range the map treats apart (dense from 0, far beyond, negative, the
// extremes) and random row ids (the marker value of a free slot among them), checked against an
// ordinary map after every step; then a clear.
TEST(RowIdMap, AgreesWithAnOrdinaryMapOverDenseFarAndNegativeIds) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::mt19937_64 random(7);
  RowIdMap map;
  std::map<std::int64_t, std::int64_t> expected;
  auto pickId = [&]() -> std::int64_t {
    switch (random() % 6) {
      case 0: return static_cast<std::int64_t>(random() % 3000);
      case 1: return static_cast<std::int64_t>(random() % 100000);
      case 2: return static_cast<std::int64_t>(random() >> 1);
      case 3: return -static_cast<std::int64_t>(random() % 50) - 1;
      case 4: return random() % 2 ? kMin : kMax;
      default: return static_cast<std::int64_t>(random() % 20);
    }
  };
  auto check = [&](std::int64_t id) {
    std::int64_t const* found = map.find(id);
    auto const it = expected.find(id);
    if (it == expected.end()) {
      EXPECT_EQ(found, nullptr) << id;
    } else {
      ASSERT_NE(found, nullptr) << id;
      EXPECT_EQ(*found, it->second) << id;
    }
  };
  for (int step = 0; step < 20000; ++step) {
    std::int64_t const id = pickId();
    std::int64_t const rowId = random() % 97 == 0 ? kMin : static_cast<std::int64_t>(random() % 1000000) + 1;
    map.set(id, rowId);
    expected[id] = rowId;
    check(id);
    check(pickId());
  }
  for (auto const& [id, rowId] : expected) check(id);
  map.clear();
  for (auto const& [id, rowId] : expected) EXPECT_EQ(map.find(id), nullptr) << id;
}

}  // namespace
