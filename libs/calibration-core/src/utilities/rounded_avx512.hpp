#pragma once

// Square roots of eight doubles with the bits of vsqrtpd (round to nearest), computed on the
// multiply-add units instead of the one divide/square-root unit.
//
// The hardware estimate of 1/sqrt(x) (relative error below 2^-14) is refined by a coupled Newton
// step and a correction by the remainder to s, whose error before its last rounding stays below
// 2^-54 relative: s is faithful (one of the two doubles around sqrt(x)). Its remainder
// r = x - s*s is then an exact double, and its sign tells on which side of sqrt(x) s lies. With n
// the neighbour of s on that side and w = n - s (exact), sqrt(x) lies beyond the midpoint
// s + w/2 iff x - (s + w/2)^2 = (r - s*w) - w^2/4 has the sign of w. x, s*s and s*w are
// multiples of w^2 (x lies in the binade of s*s or above it), so r - s*w is one as well and the
// value is never 0: one fused multiply-add rounds it with its exact sign. The result is n there,
// else s.
//
// The argument holds for finite positive x of moderate exponent (moderateForSqrt): there the
// estimate, the remainder and the midpoint terms are normal doubles. A register with any other
// lane (zero, a negative value, NaN, an infinity, a subnormal or an exponent near the ends of the
// range) is left to the hardware instruction by the caller.
//
// Meant for hot loops: inline, no memory, no calls; the callers are compiled for AVX-512F. The
// estimate is taken through its zero-masking form, which names no undefined source register.

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

#include <immintrin.h>

namespace qarn::calibration::Functors::rounded {

/// Lanes of `x` with 2^-900 < x < 2^900 (never NaN, zero or negative), for which sqrtOfModerate
/// holds: one unsigned comparison of the bit patterns.
__attribute__((target("avx512f"))) inline __mmask8 moderateForSqrt(__m512d x) {
  long long const low = 0x07B0000000000000LL;   // 2^-900 (biased exponent 123)
  long long const high = 0x7830000000000000LL;  // 2^900 (biased exponent 1923)
  __m512i const offset = _mm512_sub_epi64(_mm512_castpd_si512(x), _mm512_set1_epi64(low + 1));
  return _mm512_cmplt_epu64_mask(offset, _mm512_set1_epi64(high - low - 1));
}

/// sqrt(x) of each lane, correctly rounded (the bits of _mm512_sqrt_pd), where moderateForSqrt
/// holds for every lane of `x`.
__attribute__((target("avx512f"))) inline __m512d sqrtOfModerate(__m512d x) {
  __m512d const half = _mm512_set1_pd(0.5);
  // s ~ sqrt(x) and h ~ 1/(2 sqrt(x)) from y ~ 1/sqrt(x), one coupled Newton step (relative error
  // about 2^-27), then s corrected by its remainder.
  __m512d const y = _mm512_maskz_rsqrt14_pd(static_cast<__mmask8>(0xFF), x);
  __m512d s = _mm512_mul_pd(x, y);
  __m512d h = _mm512_mul_pd(y, half);
  __m512d const e = _mm512_fnmadd_pd(s, h, half);
  s = _mm512_fmadd_pd(s, e, s);
  h = _mm512_fmadd_pd(h, e, h);
  s = _mm512_fmadd_pd(_mm512_fnmadd_pd(s, s, x), h, s);
  // The exact remainder; n = s + w, one step on the bit pattern (which orders positive doubles as
  // their values) up for r >= 0 (for r = 0 s stays: the test below fails), down for r < 0.
  __m512d const r = _mm512_fnmadd_pd(s, s, x);
  __m512i const step = _mm512_or_si512(
      _mm512_maskz_srai_epi64(static_cast<__mmask8>(0xFF), _mm512_castpd_si512(r), 63), _mm512_set1_epi64(1));
  __m512d const n = _mm512_castsi512_pd(_mm512_add_epi64(_mm512_castpd_si512(s), step));
  __m512d const w = _mm512_sub_pd(n, s);
  // (r - s*w) - w^2/4, then n where its sign is that of w.
  __m512d const beyond = _mm512_fmadd_pd(_mm512_mul_pd(w, _mm512_set1_pd(-0.25)), w, _mm512_fnmadd_pd(s, w, r));
  __m512i const signs = _mm512_xor_si512(_mm512_castpd_si512(beyond), _mm512_castpd_si512(w));
  return _mm512_mask_mov_pd(s, _mm512_cmpge_epi64_mask(signs, _mm512_setzero_si512()), n);
}

}  // namespace qarn::calibration::Functors::rounded

#endif
