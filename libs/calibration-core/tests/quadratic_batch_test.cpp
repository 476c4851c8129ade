// The square root on the multiply-add units against the square root instruction, bit for bit, on
// the inputs where a faithful result is hardest to round (squares of midpoints, exact squares,
// powers of two and the ends of binades) and across the exponent range; and the vectorised
// time-of-flight conversion, with the square-root instruction alone and with the multiply-add
// square root for every other register, against the element formula on discriminants of every
// exponent and on the values it leaves to the instruction.
//
// This file is compiled as ISO C++ (no floating-point contraction): the element formula below
// rounds every operation on its own, as the models do.

#include "calibration_test_support.hpp"

#include "utilities/quadratic_batch.hpp"
#include "utilities/rounded_avx512.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

namespace {

using qarn::calibration::Functors::QuadraticDIndexToMass;
using qarn::calibration::test::bitsOf;
namespace rounded = qarn::calibration::Functors::rounded;

bool hasAvx512() { return __builtin_cpu_supports("avx512f"); }

double fromBits(std::uint64_t b) { return std::bit_cast<double>(b); }

/// `x` moved by `steps` doubles on its bit pattern.
double stepped(double x, long steps) { return fromBits(bitsOf(x) + static_cast<std::uint64_t>(steps)); }

/// A double of random significand and a biased exponent drawn from [low, high].
double randomIn(std::mt19937_64& g, unsigned low, unsigned high) {
  std::uint64_t const r = g();
  std::uint64_t const exponent = low + (r >> 52) % (high - low + 1);
  return fromBits((r & 0x000FFFFFFFFFFFFFULL) | (exponent << 52));
}

/// The square of the midpoint between `s` and the next double up, rounded.
double midpointSquare(double s) {
  double const midpoint = s + (stepped(s, 1) - s) / 2;
  return midpoint * midpoint;
}

/// Square roots of `xs` through sqrtOfModerate and the instruction: the mismatching inputs (at most
/// ten described) and how many registers moderateForSqrt refused.
struct Comparison {
  std::size_t mismatches = 0;
  std::size_t refused = 0;
  std::string first;
};

__attribute__((target("avx512f"))) Comparison compareSquareRoots(std::vector<double> const& xs) {
  Comparison c;
  for (std::size_t k = 0; k + 8 <= xs.size(); k += 8) {
    __m512d const x = _mm512_loadu_pd(xs.data() + k);
    if (rounded::moderateForSqrt(x) != static_cast<__mmask8>(0xFF)) {
      ++c.refused;
      continue;
    }
    alignas(64) double mine[8];
    alignas(64) double instruction[8];
    _mm512_store_pd(mine, rounded::sqrtOfModerate(x));
    _mm512_store_pd(instruction, _mm512_maskz_sqrt_pd(static_cast<__mmask8>(0xFF), x));
    for (int i = 0; i < 8; ++i) {
      if (bitsOf(mine[i]) == bitsOf(instruction[i])) continue;
      if (c.mismatches++ < 10) c.first += " " + std::to_string(bitsOf(xs[k + i]));
    }
  }
  return c;
}

__attribute__((target("avx512f"))) __mmask8 moderateLanes(double const* x) {
  return rounded::moderateForSqrt(_mm512_loadu_pd(x));
}

}  // namespace

// Each case draws its inputs; every register must be moderate and give the instruction's bits.
TEST(QuadraticBatch, MultiplyAddSquareRootHasTheInstructionBits) {
  if (!hasAvx512()) GTEST_SKIP() << "no AVX-512F";
  std::size_t const n = std::size_t{1} << 21;
  // Square roots of moderate inputs lie within biased exponents 574 and 1472.
  struct Case {
    char const* name;
    std::function<double(std::mt19937_64&, std::size_t)> draw;
  };
  std::vector<Case> const cases{
      {"random significands, every moderate exponent",
       [](std::mt19937_64& g, std::size_t) { return randomIn(g, 124, 1922); }},
      {"squares of midpoints and up to three doubles around them",
       [](std::mt19937_64& g, std::size_t) {
         return stepped(midpointSquare(randomIn(g, 574, 1471)), static_cast<long>(g() % 7) - 3);
       }},
      {"exact squares and up to two doubles around them",
       [](std::mt19937_64& g, std::size_t) {
         double const s = randomIn(g, 574, 1471);
         return stepped(s * s, static_cast<long>(g() % 5) - 2);
       }},
      {"squares of the ends of binades and their neighbours",
       [](std::mt19937_64& g, std::size_t i) {
         // s = 2^e or the largest double below 2^(e+1), squared, moved by up to three doubles.
         double const power = std::ldexp(1.0, static_cast<int>(g() % 898) - 449);
         double const s = (i % 2 == 0) ? power : stepped(2 * power, -1);
         return stepped(s * s, static_cast<long>(g() % 7) - 3);
       }},
      {"powers of two, the ends of binades and their neighbours",
       [](std::mt19937_64& g, std::size_t i) {
         double const power = std::ldexp(1.0, static_cast<int>(g() % 1797) - 898);
         return stepped(i % 2 == 0 ? power : 2 * power, static_cast<long>(g() % 7) - 3);
       }},
      {"just inside the moderate range",
       [](std::mt19937_64& g, std::size_t i) {
         long const steps = static_cast<long>(g() % 1000) + 1;
         return i % 2 == 0 ? stepped(0x1p-900, steps) : stepped(0x1p900, -steps);
       }},
  };
  std::mt19937_64 g(20261229);
  for (Case const& c : cases) {
    std::vector<double> xs(n);
    for (std::size_t i = 0; i < n; ++i) xs[i] = c.draw(g, i);
    Comparison const got = compareSquareRoots(xs);
    EXPECT_EQ(got.refused, 0u) << c.name;
    EXPECT_EQ(got.mismatches, 0u) << c.name << "; first inputs (bits):" << got.first;
  }
}

// The lanes the argument covers: 2^-900 < x < 2^900, nothing else (zeros, negative values, NaN,
// infinities, subnormals and the bounds themselves are left to the instruction).
TEST(QuadraticBatch, MultiplyAddSquareRootTakesModerateLanesOnly) {
  if (!hasAvx512()) GTEST_SKIP() << "no AVX-512F";
  double const inf = std::numeric_limits<double>::infinity();
  double const nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double x;
    bool moderate;
  };
  std::vector<Case> const cases{{0x1p-900, false},
                                {stepped(0x1p-900, 1), true},
                                {0x1p900, false},
                                {stepped(0x1p900, -1), true},
                                {1.0, true},
                                {12345.678, true},
                                {0.0, false},
                                {-0.0, false},
                                {-1.0, false},
                                {-0x1p-1000, false},
                                {nan, false},
                                {-nan, false},
                                {inf, false},
                                {-inf, false},
                                {5e-324, false},
                                {0x1p-1000, false},
                                {0x1p1000, false},
                                {std::numeric_limits<double>::max(), false}};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // The case in lane i % 8 of a register of ones.
    std::vector<double> x(8, 1.0);
    x[i % 8] = cases[i].x;
    __mmask8 const lanes = moderateLanes(x.data());
    EXPECT_EQ(((lanes >> (i % 8)) & 1) != 0, cases[i].moderate) << "bits " << bitsOf(cases[i].x);
    EXPECT_EQ(lanes | (1u << (i % 8)), 0xFFu) << "bits " << bitsOf(cases[i].x);
  }
}

namespace {

/// The element formula of the time-of-flight quadratic, operation by operation.
double elementMass(QuadraticDIndexToMass const& c, double d) {
  double const raw = (d + c.indexOffset) * c.rawStep + c.rawOrigin;
  double const distance = raw < c.a0 ? raw - c.a0 : c.a0 - raw;
  double const discriminant = c.delta - (4 * c.a2) * distance;
  double const q = -0.5 * (c.sigma * std::sqrt(discriminant) + c.b);
  double const z = (c.a0 - raw) / q;
  return z < 0 ? -(z * z) : z * z;
}

}  // namespace

// With raw = d, a0 = 0, 4 a2 = 1/4, delta = 0 and sigma = -2, b = 0 the discriminant of d > 0 is
// d / 4 exactly and q its square root: the conversion of d = 4x divides by the square root of x.
// The inputs are the hard cases of the square root over every moderate exponent, registers of
// either parity holding a value left to the instruction (0, NaN, 2^-1060 whose discriminant is
// subnormal, 2^1000), and a shorter last register; out of place and in place, with the square
// roots placed either way, the masses have the bits of the element formula.
TEST(QuadraticBatch, ConversionHasTheElementBitsOverTheExponentRange) {
  if (!hasAvx512()) GTEST_SKIP() << "no AVX-512F";
  QuadraticDIndexToMass const c{0.0, 1.0, 0.0, 0.0, 1.0 / 16, -2.0, 0.0, 0.0};
  std::size_t const n = 200003;
  std::mt19937_64 g(7);
  std::vector<double> in(n);
  for (std::size_t i = 0; i < n; ++i) {
    double const s = randomIn(g, 575, 1470);
    double const x = (i % 3 == 0) ? stepped(s * s, static_cast<long>(g() % 5) - 2)
                                  : stepped(midpointSquare(s), static_cast<long>(g() % 7) - 3);
    in[i] = 4 * x;
  }
  double const special[] = {0.0, std::numeric_limits<double>::quiet_NaN(), 0x1p-1060, 0x1p1000};
  for (std::size_t j = 0; j < 4; ++j) {
    in[8 * (1000 + 2 * j) + j] = special[j];      // an even register
    in[8 * (2001 + 2 * j) + 7 - j] = special[j];  // an odd register
    in[n - 1 - j] = special[j];                   // the shorter last register
  }
  std::vector<double> expected(n);
  for (std::size_t i = 0; i < n; ++i) expected[i] = elementMass(c, in[i]);

  using qarn::calibration::Functors::QuadraticSquareRoots;
  for (QuadraticSquareRoots const roots :
       {QuadraticSquareRoots::kForProcessor, QuadraticSquareRoots::kHardware, QuadraticSquareRoots::kAlternating}) {
    SCOPED_TRACE("square roots " + std::to_string(static_cast<int>(roots)));
    std::vector<double> out(n, -1.0);
    ASSERT_EQ(qarn::calibration::Functors::quadraticDIndexToMassBatch(c, in.data(), out.data(), n, roots), n);
    std::vector<double> inPlace = in;
    bool ascending = true;
    ASSERT_EQ(qarn::calibration::Functors::quadraticDIndexToMassBatchInOrder(c, inPlace.data(), n, ascending, roots), n);
    std::size_t mismatches = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (bitsOf(out[i]) != bitsOf(expected[i]) && mismatches++ < 10) ADD_FAILURE() << "out of place, element " << i;
      if (bitsOf(inPlace[i]) != bitsOf(expected[i]) && mismatches++ < 10) ADD_FAILURE() << "in place, element " << i;
    }
    EXPECT_EQ(mismatches, 0u);
    EXPECT_FALSE(ascending) << "random masses and NaN do not ascend";
  }
}

#endif
