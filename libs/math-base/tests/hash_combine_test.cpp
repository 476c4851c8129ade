// Content hashing: the value hashes of numbers and the combine step, checked against values
// worked out by hand from the 64-bit mixing formula.
#include <math-base/hash_combine.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace qarn::math {
namespace {

constexpr std::uint64_t kAllOnes = ~std::uint64_t{0};

TEST(HashValue, SpecialFloatingPointValuesAndBitPatterns) {
  double const inf = std::numeric_limits<double>::infinity();
  float const finf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(hashValue(0.0), 0u);
  EXPECT_EQ(hashValue(-0.0), 0u);
  EXPECT_EQ(hashValue(inf), kAllOnes);
  EXPECT_EQ(hashValue(-inf), kAllOnes - 1);
  EXPECT_EQ(hashValue(std::numeric_limits<double>::quiet_NaN()), kAllOnes - 2);
  EXPECT_EQ(hashValue(-std::numeric_limits<double>::quiet_NaN()), kAllOnes - 2);
  EXPECT_EQ(hashValue(1.0), 0x3FF0000000000000u);
  EXPECT_EQ(hashValue(-2.0), 0xC000000000000000u);

  EXPECT_EQ(hashValue(-0.0f), 0u);
  EXPECT_EQ(hashValue(finf), kAllOnes);
  EXPECT_EQ(hashValue(-finf), kAllOnes - 1);
  EXPECT_EQ(hashValue(std::numeric_limits<float>::quiet_NaN()), kAllOnes - 2);
  EXPECT_EQ(hashValue(1.0f), 0x3F800000u);  // 32 bits, zero-extended

  // Signed integers of every width are sign-extended, unsigned ones zero-extended.
  EXPECT_EQ(hashValue(std::int64_t{-1}), kAllOnes);
  EXPECT_EQ(hashValue(std::int32_t{-1}), kAllOnes);
  EXPECT_EQ(hashValue(std::int32_t{-7}), kAllOnes - 6);
  EXPECT_EQ(hashValue(std::uint32_t{0xFFFFFFFFu}), 0xFFFFFFFFu);
  EXPECT_EQ(hashValue(std::uint64_t{42}), 42u);
  EXPECT_EQ(hashValue(true), 1u);
  EXPECT_EQ(hashValue(false), 0u);
}

TEST(HashCombine, MatchesTheMixingFormulaWorkedByHand) {
  struct Case {
    char const* what;
    std::uint64_t seed;
    std::uint64_t k;
    std::uint64_t expected;
  };
  Case const cases[] = {
      {"zero into zero: only the final addition remains", 0, 0, 0xe6546b64u},
      {"1.0", 0, 0x3FF0000000000000u, 0x242d1a82ac8b55c4u},
      {"+infinity", 0, kAllOnes, 0x0e94074ef0199f19u},
      {"-infinity", 0, kAllOnes - 1, 0x52d19dea22496387u},
      {"NaN", 0, kAllOnes - 2, 0x1afb5ed936160761u},
      {"1.0f", 0, 0x3F800000u, 0xb32cc6f7e538eb49u},
  };
  for (auto const& c : cases) {
    std::uint64_t h = c.seed;
    hashCombineValue(h, c.k);
    EXPECT_EQ(h, c.expected) << c.what;
  }

  // Typed combining goes through the value hash: 2.5 (double) then 0.5f (float).
  std::uint64_t h = 0;
  hashCombine(h, 2.5);
  hashCombine(h, 0.5f);
  EXPECT_EQ(h, 0x4f8d8ab4eb847ee1u);

  // Both zeros, and an integer -1 against +infinity, give the same state.
  std::uint64_t plusZero = 0, minusZero = 0, minusOne = 0, infinity = 0;
  hashCombine(plusZero, 0.0);
  hashCombine(minusZero, -0.0);
  hashCombine(minusOne, std::int64_t{-1});
  hashCombine(infinity, std::numeric_limits<double>::infinity());
  EXPECT_EQ(plusZero, minusZero);
  EXPECT_EQ(minusOne, infinity);

  // Integers: a signed -1 (32 bits) equals the 64-bit all-ones value, the unsigned 32-bit
  // all-ones value does not; true then false.
  std::uint64_t signedMinusOne = 0, unsignedAllOnes = 0, minusSeven = 0, flags = 0;
  hashCombine(signedMinusOne, std::int32_t{-1});
  hashCombine(unsignedAllOnes, std::uint32_t{0xFFFFFFFFu});
  hashCombine(minusSeven, std::int32_t{-7});
  hashCombine(flags, true);
  hashCombine(flags, false);
  EXPECT_EQ(signedMinusOne, 0x0e94074ef0199f19u);
  EXPECT_EQ(unsignedAllOnes, 0x7f58763eb29c7acdu);
  EXPECT_EQ(minusSeven, 0xddce50803311771fu);
  EXPECT_EQ(flags, 0xa21166ee20272944u);
}

}  // namespace
}  // namespace qarn::math
