#include <lcms-clustering/detail/packed_key_sort.hpp>

#include <algorithm>
#include <array>
#include <cstddef>

namespace qarn::algorithm::timsclustering {

void sortPackedKeys(std::vector<std::uint64_t>& keys, std::vector<std::uint64_t>& spare) {
  // Below this a comparison sort is as quick as the four histograms.
  constexpr std::size_t kRadixFrom = 64;
  std::size_t const n = keys.size();
  if (n < kRadixFrom) {
    std::sort(keys.begin(), keys.end());
    return;
  }
  std::array<std::array<std::uint32_t, 256>, 4> counts{};
  for (std::uint64_t const k : keys) {
    auto const high = static_cast<std::uint32_t>(k >> 32);
    ++counts[0][high & 0xFF];
    ++counts[1][(high >> 8) & 0xFF];
    ++counts[2][(high >> 16) & 0xFF];
    ++counts[3][high >> 24];
  }
  spare.resize(n);
  std::uint64_t* from = keys.data();
  std::uint64_t* to = spare.data();
  for (unsigned digit = 0; digit < 4; ++digit) {
    unsigned const shift = 32 + 8 * digit;
    auto& count = counts[digit];
    // Every key has the digit of the first: the pass would keep the order.
    if (count[(from[0] >> shift) & 0xFF] == n) continue;
    std::uint32_t at = 0;
    for (std::uint32_t& c : count) {
      std::uint32_t const here = c;
      c = at;
      at += here;
    }
    for (std::size_t i = 0; i < n; ++i) {
      std::uint64_t const k = from[i];
      to[count[(k >> shift) & 0xFF]++] = k;
    }
    std::swap(from, to);
  }
  if (from != keys.data()) keys.swap(spare);
}

}  // namespace qarn::algorithm::timsclustering
