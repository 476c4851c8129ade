// The radix sort of packed scan keys against std::sort, on key sets that take each of its paths:
// short runs, digits that all keys share (skipped passes), ties of the sort key and full spread.
#include <lcms-clustering/detail/packed_key_sort.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace qarn::algorithm::timsclustering {
namespace {

/// Keys of `n` positions in ascending order under the sort keys that `high` gives.
std::vector<std::uint64_t> packed(std::size_t n, std::function<std::uint32_t(std::size_t)> const& high) {
  std::vector<std::uint64_t> keys;
  for (std::size_t i = 0; i < n; ++i) keys.push_back((std::uint64_t{high(i)} << 32) | static_cast<std::uint32_t>(i));
  return keys;
}

TEST(PackedKeySort, GivesTheOrderOfAComparisonSort) {
  std::mt19937 random(5);
  struct Case {
    std::string what;
    std::size_t n;
    std::function<std::uint32_t(std::size_t)> high;
  };
  Case const cases[] = {
      {"empty", 0, [](std::size_t) { return 0u; }},
      {"one", 1, [](std::size_t) { return 7u; }},
      {"short, descending", 63, [](std::size_t i) { return static_cast<std::uint32_t>(1000 - i); }},
      {"first radix length, descending", 64, [](std::size_t i) { return static_cast<std::uint32_t>(1000 - i); }},
      {"all sort keys equal", 500, [](std::size_t) { return 0xDEADBEEFu; }},
      {"only the lowest digit varies", 300,
       [](std::size_t i) { return 0xABCD0000u | static_cast<std::uint32_t>(i * 37 % 256); }},
      {"only the highest digit varies", 300,
       [](std::size_t i) { return (static_cast<std::uint32_t>(i * 11 % 256) << 24) | 0x00123456u; }},
      // Complemented bits of integer-valued float intensities, as the scan order builds them.
      {"complemented float counts, many ties", 2000,
       [](std::size_t i) {
         float const intensity = static_cast<float>(1 + i * 7919 % 97);
         std::uint32_t bits;
         std::memcpy(&bits, &intensity, sizeof bits);
         return ~bits;
       }},
      {"random", 5000, [&](std::size_t) { return static_cast<std::uint32_t>(random()); }},
  };
  std::vector<std::uint64_t> spare;
  for (Case const& c : cases) {
    std::vector<std::uint64_t> keys = packed(c.n, c.high);
    std::vector<std::uint64_t> expected = keys;
    std::sort(expected.begin(), expected.end());
    sortPackedKeys(keys, spare);
    EXPECT_EQ(keys, expected) << c.what;
  }
}

}  // namespace
}  // namespace qarn::algorithm::timsclustering
