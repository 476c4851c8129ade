#include "sequential-peaklist-reader/column_scans.hpp"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QARN_COLUMN_SCANS_AVX512 1
#endif

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace qarn::io::spr_details {

namespace {

/// The bits of a float or double as an unsigned integer of its width.
template <class T>
using BitsOf = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;

/// The largest bit pattern of a finite non-negative value; every pattern above it is infinite,
/// NaN or negative.
template <class T>
constexpr BitsOf<T> kLargestFinite = sizeof(T) == 4 ? BitsOf<T>(0x7F7FFFFFu) : BitsOf<T>(0x7FEFFFFFFFFFFFFFull);
template <class T>
constexpr BitsOf<T> kNegativeZero = BitsOf<T>(1) << (8 * sizeof(T) - 1);

template <class T>
bool unusable(T value) {
  BitsOf<T> b;
  std::memcpy(&b, &value, sizeof b);
  return b > kLargestFinite<T> && b != kNegativeZero<T>;
}

template <class T>
bool ascendsByElement(const T* v, std::size_t n) {
  if (n == 0) return true;
  if (std::isnan(v[0])) return false;
  bool bad = false;
  for (std::size_t i = 1; i < n; ++i) bad |= !(v[i] >= v[i - 1]);
  return !bad;
}

template <class T>
bool hasUnusableByElement(const T* v, std::size_t n) {
  bool any = false;
  for (std::size_t i = 0; i < n; ++i) any |= unusable(v[i]);
  return any;
}

#if QARN_COLUMN_SCANS_AVX512

// Each lane compares as the element form does: "not greater or equal, or unordered" is the
// negation of v[i] >= v[i - 1], true where either is NaN.
__attribute__((target("avx512f"))) bool ascendsAvx512(const double* v, std::size_t n) {
  __mmask8 bad = 0;
  std::size_t i = 1;
  for (; i + 8 <= n; i += 8) {
    bad |= _mm512_cmp_pd_mask(_mm512_loadu_pd(v + i), _mm512_loadu_pd(v + i - 1), _CMP_NGE_UQ);
  }
  if (i < n) {
    const __mmask8 tail = static_cast<__mmask8>((1u << (n - i)) - 1u);
    bad |= _mm512_mask_cmp_pd_mask(tail, _mm512_maskz_loadu_pd(tail, v + i), _mm512_maskz_loadu_pd(tail, v + i - 1),
                                   _CMP_NGE_UQ);
  }
  return bad == 0;
}

__attribute__((target("avx512f"))) bool ascendsAvx512(const float* v, std::size_t n) {
  __mmask16 bad = 0;
  std::size_t i = 1;
  for (; i + 16 <= n; i += 16) {
    bad |= _mm512_cmp_ps_mask(_mm512_loadu_ps(v + i), _mm512_loadu_ps(v + i - 1), _CMP_NGE_UQ);
  }
  if (i < n) {
    const __mmask16 tail = static_cast<__mmask16>((1u << (n - i)) - 1u);
    bad |= _mm512_mask_cmp_ps_mask(tail, _mm512_maskz_loadu_ps(tail, v + i), _mm512_maskz_loadu_ps(tail, v + i - 1),
                                   _CMP_NGE_UQ);
  }
  return bad == 0;
}

// On the bits, as the element form: above the largest finite pattern, but not -0.0. The masked
// tail loads zeros, which are usable.
__attribute__((target("avx512f"))) bool hasUnusableAvx512(const float* v, std::size_t n) {
  const __m512i largest = _mm512_set1_epi32(static_cast<int>(kLargestFinite<float>));
  const __m512i negativeZero = _mm512_set1_epi32(static_cast<int>(kNegativeZero<float>));
  __mmask16 any = 0;
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m512i b = _mm512_loadu_si512(v + i);
    any |= _mm512_cmpgt_epu32_mask(b, largest) & _mm512_cmpneq_epi32_mask(b, negativeZero);
  }
  if (i < n) {
    const __mmask16 tail = static_cast<__mmask16>((1u << (n - i)) - 1u);
    const __m512i b = _mm512_maskz_loadu_epi32(tail, v + i);
    any |= _mm512_cmpgt_epu32_mask(b, largest) & _mm512_cmpneq_epi32_mask(b, negativeZero);
  }
  return any != 0;
}

__attribute__((target("avx512f"))) bool hasUnusableAvx512(const double* v, std::size_t n) {
  const __m512i largest = _mm512_set1_epi64(static_cast<long long>(kLargestFinite<double>));
  const __m512i negativeZero = _mm512_set1_epi64(static_cast<long long>(kNegativeZero<double>));
  __mmask8 any = 0;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m512i b = _mm512_loadu_si512(v + i);
    any |= _mm512_cmpgt_epu64_mask(b, largest) & _mm512_cmpneq_epi64_mask(b, negativeZero);
  }
  if (i < n) {
    const __mmask8 tail = static_cast<__mmask8>((1u << (n - i)) - 1u);
    const __m512i b = _mm512_maskz_loadu_epi64(tail, v + i);
    any |= _mm512_cmpgt_epu64_mask(b, largest) & _mm512_cmpneq_epi64_mask(b, negativeZero);
  }
  return any != 0;
}

bool hasAvx512() {
  static const bool has = __builtin_cpu_supports("avx512f");
  return has;
}

template <class T>
bool ascends(const T* v, std::size_t n) {
  if (n == 0) return true;
  if (std::isnan(v[0])) return false;
  return hasAvx512() ? ascendsAvx512(v, n) : ascendsByElement(v, n);
}

template <class T>
bool hasUnusable(const T* v, std::size_t n) {
  return hasAvx512() ? hasUnusableAvx512(v, n) : hasUnusableByElement(v, n);
}

#else

template <class T>
bool ascends(const T* v, std::size_t n) {
  return ascendsByElement(v, n);
}

template <class T>
bool hasUnusable(const T* v, std::size_t n) {
  return hasUnusableByElement(v, n);
}

#endif

}  // namespace

bool columnAscends(const double* values, std::size_t n) { return ascends(values, n); }
bool columnAscends(const float* values, std::size_t n) { return ascends(values, n); }
bool columnHasUnusable(const float* values, std::size_t n) { return hasUnusable(values, n); }
bool columnHasUnusable(const double* values, std::size_t n) { return hasUnusable(values, n); }

bool columnAscendsByElement(const double* values, std::size_t n) { return ascendsByElement(values, n); }
bool columnAscendsByElement(const float* values, std::size_t n) { return ascendsByElement(values, n); }
bool columnHasUnusableByElement(const float* values, std::size_t n) { return hasUnusableByElement(values, n); }
bool columnHasUnusableByElement(const double* values, std::size_t n) { return hasUnusableByElement(values, n); }

bool isUnusableValue(float value) { return unusable(value); }
bool isUnusableValue(double value) { return unusable(value); }

}  // namespace qarn::io::spr_details
