#include "utilities/quadratic_batch.hpp"

// This file is built with floating-point contraction off (see the component's CMakeLists.txt): a
// fused multiply-add would round differently from the separate multiply and add of the element
// formulas. The explicit fused multiply-adds of the square root (utilities/rounded_avx512.hpp)
// are part of its exact rounding and give the bits of the square root instruction.

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QARN_QUADRATIC_BATCH_AVX512 1
#endif

#include "utilities/rounded_avx512.hpp"

#include <cstdint>

namespace qarn::calibration::Functors {

#if QARN_QUADRATIC_BATCH_AVX512

namespace {

struct Lanes {
  __m512d offset, step, origin, a0, fourA2, sigma, b, delta, minusHalf, zero;
  __m512i signBit;
};

__attribute__((target("avx512f"))) Lanes lanesOf(QuadraticDIndexToMass const& c) {
  Lanes l;
  l.offset = _mm512_set1_pd(c.indexOffset);
  l.step = _mm512_set1_pd(c.rawStep);
  l.origin = _mm512_set1_pd(c.rawOrigin);
  l.a0 = _mm512_set1_pd(c.a0);
  // RMQuadratic multiplies 4 by A2 first, then by the distance.
  l.fourA2 = _mm512_set1_pd(4 * c.a2);
  l.sigma = _mm512_set1_pd(c.sigma);
  l.b = _mm512_set1_pd(c.b);
  l.delta = _mm512_set1_pd(c.delta);
  l.minusHalf = _mm512_set1_pd(-0.5);
  l.zero = _mm512_setzero_pd();
  l.signBit = _mm512_set1_epi64(static_cast<long long>(0x8000000000000000ULL));
  return l;
}

/// Raw values and discriminants of eight D-indices.
__attribute__((target("avx512f"))) inline void rawAndDiscriminant(Lanes const& l, __m512d d, __m512d& raw,
                                                                  __m512d& discriminant) {
  raw = _mm512_add_pd(_mm512_mul_pd(_mm512_add_pd(d, l.offset), l.step), l.origin);
  // y < a0 ? y - a0 : a0 - y (NaN takes the second branch, as the comparison is false).
  __mmask8 const below = _mm512_cmp_pd_mask(raw, l.a0, _CMP_LT_OQ);
  __m512d const distance = _mm512_mask_blend_pd(below, _mm512_sub_pd(l.a0, raw), _mm512_sub_pd(raw, l.a0));
  discriminant = _mm512_sub_pd(l.delta, _mm512_mul_pd(l.fourA2, distance));
}

/// The masses of eight conversions from their raw values and (non-negative) discriminants. With
/// kMultiplyAdd the square roots are taken on the multiply-add units where every discriminant of
/// the register allows it (the same bits as the instruction); the division stays on the divide
/// unit. The hardware square root goes through its zero-masking form, which names no undefined
/// source register.
template <bool kMultiplyAdd>
__attribute__((target("avx512f"))) inline __m512d massOf(Lanes const& l, __m512d raw, __m512d discriminant) {
  __m512d root;
  if (kMultiplyAdd && rounded::moderateForSqrt(discriminant) == static_cast<__mmask8>(0xFF)) {
    root = rounded::sqrtOfModerate(discriminant);
  } else {
    root = _mm512_maskz_sqrt_pd(static_cast<__mmask8>(0xFF), discriminant);
  }
  __m512d const q = _mm512_mul_pd(l.minusHalf, _mm512_add_pd(_mm512_mul_pd(l.sigma, root), l.b));
  __m512d const z = _mm512_div_pd(_mm512_sub_pd(l.a0, raw), q);
  __m512d const square = _mm512_mul_pd(z, z);
  // z < 0 ? -(z * z) : z * z; the negation flips the sign bit only.
  __mmask8 const negative = _mm512_cmp_pd_mask(z, l.zero, _CMP_LT_OQ);
  __m512d const flipped = _mm512_castsi512_pd(_mm512_xor_si512(_mm512_castpd_si512(square), l.signBit));
  return _mm512_mask_blend_pd(negative, square, flipped);
}

/// Lanes of `mass` not >= the lane before them (the last lane of `previous` for lane 0), or
/// NaN: "not greater or equal, or unordered", as !(v[i] >= v[i - 1]) is for the elements. In the
/// first register lane 0 is compared with itself, which fails for NaN alone.
__attribute__((target("avx512f"))) inline __mmask8 outOfOrder(__m512d mass, __m512d previous, bool first, __mmask8 lanes) {
  __m512d before = _mm512_castsi512_pd(
      _mm512_maskz_alignr_epi64(static_cast<__mmask8>(0xFF), _mm512_castpd_si512(mass), _mm512_castpd_si512(previous), 7));
  if (first) before = _mm512_mask_mov_pd(before, static_cast<__mmask8>(1), mass);
  return _mm512_mask_cmp_pd_mask(lanes, mass, before, _CMP_NGE_UQ);
}

/// Whether `roots` has every other register take its square root on the multiply-add units.
bool alternates(QuadraticSquareRoots roots) {
  static bool const forProcessor = !__builtin_cpu_is("amd");
  return roots == QuadraticSquareRoots::kAlternating || (roots == QuadraticSquareRoots::kForProcessor && forProcessor);
}

/// The conversion of `n` D-indices of `in` into `out`; with kOrder it also gathers in `disorder`
/// the lanes whose mass is out of order (outOfOrder) when it converts all `n`, which changes no
/// mass. With `alternate` the even registers take their square roots on the multiply-add units.
template <bool kOrder>
__attribute__((target("avx512f"))) std::size_t convertAvx512(QuadraticDIndexToMass const& c, double const* in,
                                                             double* out, std::size_t n, bool alternate,
                                                             __mmask8& disorder) {
  Lanes const l = lanesOf(c);
  std::size_t const whole = n - n % 8;
  __mmask8 const tail = static_cast<__mmask8>((1u << (n % 8)) - 1u);
  // One pass: each register's discriminants are tested before its masses are stored, so that a
  // failing register and everything after it stay as they were.
  __m512d raw;
  __m512d discriminant;
  __m512d previous = l.zero;
  // The order verdict gathers in a register; it only counts once every element is converted.
  __mmask8 order = 0;
  for (std::size_t k = 0; k < whole; k += 8) {
    rawAndDiscriminant(l, _mm512_loadu_pd(in + k), raw, discriminant);
    if (_mm512_cmp_pd_mask(discriminant, l.zero, _CMP_LT_OQ) != 0) return k;
    __m512d const mass =
        alternate && (k & 8) == 0 ? massOf<true>(l, raw, discriminant) : massOf<false>(l, raw, discriminant);
    _mm512_storeu_pd(out + k, mass);
    if constexpr (kOrder) {
      order |= outOfOrder(mass, previous, k == 0, static_cast<__mmask8>(0xFF));
      previous = mass;
    }
  }
  if (tail != 0) {
    rawAndDiscriminant(l, _mm512_maskz_loadu_pd(tail, in + whole), raw, discriminant);
    if (_mm512_mask_cmp_pd_mask(tail, discriminant, l.zero, _CMP_LT_OQ) != 0) return whole;
    __m512d const mass = massOf<false>(l, raw, discriminant);
    _mm512_mask_storeu_pd(out + whole, tail, mass);
    if constexpr (kOrder) order |= outOfOrder(mass, previous, whole == 0, tail);
  }
  disorder |= order;
  return n;
}

bool hasAvx512() {
  static bool const has = __builtin_cpu_supports("avx512f");
  return has;
}

}  // namespace

std::size_t quadraticDIndexToMassBatch(QuadraticDIndexToMass const& c, double const* in, double* out, std::size_t n,
                                       QuadraticSquareRoots roots) {
  if (n == 0 || !hasAvx512()) return 0;
  __mmask8 unused = 0;
  return convertAvx512<false>(c, in, out, n, alternates(roots), unused);
}

std::size_t quadraticDIndexToMassBatchInOrder(QuadraticDIndexToMass const& c, double* values, std::size_t n,
                                              bool& ascending, QuadraticSquareRoots roots) {
  return quadraticDIndexToMassBatchInOrder(c, values, values, n, ascending, roots);
}

std::size_t quadraticDIndexToMassBatchInOrder(QuadraticDIndexToMass const& c, double const* in, double* out,
                                              std::size_t n, bool& ascending, QuadraticSquareRoots roots) {
  if (n == 0 || !hasAvx512()) return 0;
  __mmask8 disorder = 0;
  std::size_t const converted = convertAvx512<true>(c, in, out, n, alternates(roots), disorder);
  ascending = disorder == 0;
  return converted;
}

#else

std::size_t quadraticDIndexToMassBatch(QuadraticDIndexToMass const&, double const*, double*, std::size_t,
                                       QuadraticSquareRoots) {
  return 0;
}

std::size_t quadraticDIndexToMassBatchInOrder(QuadraticDIndexToMass const&, double*, std::size_t, bool&,
                                              QuadraticSquareRoots) {
  return 0;
}

std::size_t quadraticDIndexToMassBatchInOrder(QuadraticDIndexToMass const&, double const*, double*, std::size_t, bool&,
                                              QuadraticSquareRoots) {
  return 0;
}

#endif

}  // namespace qarn::calibration::Functors
