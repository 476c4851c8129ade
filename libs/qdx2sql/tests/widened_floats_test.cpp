#include "qdx2sql/widened_floats.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace {

/// Every length around the vector width (and a spectrum's), with special values (NaN of both
/// kinds and with payloads, infinities, zeros, subnormals, extremes) moved through every position:
/// the bits of static_cast<double> for each element, and nothing written past the end.
TEST(WidenedFloats, GiveTheBitsOfTheScalarConversionAtEveryLengthAndPosition) {
  using L = std::numeric_limits<float>;
  const std::vector<float> specials{L::quiet_NaN(),
                                    -L::quiet_NaN(),
                                    std::bit_cast<float>(std::uint32_t{0x7F800001u}),  // signalling NaN
                                    std::bit_cast<float>(std::uint32_t{0xFFC12345u}),  // NaN with a payload
                                    L::infinity(),
                                    -L::infinity(),
                                    0.0f,
                                    -0.0f,
                                    L::denorm_min(),
                                    -L::denorm_min(),
                                    L::min(),
                                    L::max(),
                                    -L::max(),
                                    1234.5678f};
  std::mt19937 random(11);
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 33; ++n) lengths.push_back(n);
  lengths.push_back(4999);
  for (const std::size_t n : lengths) {
    std::vector<float> in(n);
    for (float& v : in) v = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    for (std::size_t k = 0; k < n; ++k) in[(k * 7) % n] = specials[k % specials.size()];
    std::vector<double> out(n + 1, 3.25);
    qarn::io::widenFloats(in.data(), out.data(), n);
    for (std::size_t i = 0; i < n; ++i) {
      ASSERT_EQ(std::bit_cast<std::uint64_t>(out[i]), std::bit_cast<std::uint64_t>(static_cast<double>(in[i])))
          << n << " elements, element " << i;
    }
    EXPECT_EQ(out[n], 3.25) << n << " elements";
  }
}

}  // namespace
