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

#define QARN_AVX512 __attribute__((target("avx512f")))

/// The lanes of one AVX-512 register of T: its mask, loads of a masked run of elements (the
/// masked-off lanes read nothing and hold zero, which is usable), and the lane tests (the order
/// of doubles has a form of its own below).
template <class T>
struct Lanes;

template <>
struct Lanes<double> {
  using Mask = __mmask8;
  static constexpr std::size_t kCount = 8;
  // On the bits, as the element form: above the largest finite pattern, but not -0.0.
  QARN_AVX512 static Mask unusable(Mask m, const double* v) {
    const __m512i b = _mm512_maskz_loadu_epi64(m, v);
    return _mm512_mask_cmpgt_epu64_mask(m, b, _mm512_set1_epi64(static_cast<long long>(kLargestFinite<double>))) &
           _mm512_cmpneq_epi64_mask(b, _mm512_set1_epi64(static_cast<long long>(kNegativeZero<double>)));
  }
};

template <>
struct Lanes<float> {
  using Mask = __mmask16;
  static constexpr std::size_t kCount = 16;
  // "Not greater or equal, or unordered" is the negation of v[i] >= v[i - 1], true where either
  // is NaN.
  QARN_AVX512 static Mask descends(Mask m, const float* v) {
    return _mm512_mask_cmp_ps_mask(m, _mm512_maskz_loadu_ps(m, v), _mm512_maskz_loadu_ps(m, v - 1), _CMP_NGE_UQ);
  }
  QARN_AVX512 static Mask unusable(Mask m, const float* v) {
    const __m512i b = _mm512_maskz_loadu_epi32(m, v);
    return _mm512_mask_cmpgt_epu32_mask(m, b, _mm512_set1_epi32(static_cast<int>(kLargestFinite<float>))) &
           _mm512_cmpneq_epi32_mask(b, _mm512_set1_epi32(static_cast<int>(kNegativeZero<float>)));
  }
};

enum class LaneTest { Descends, Unusable };

/// Whether the test holds in some lane of the elements first to n - 1, a register at a time, the
/// last one masked to the elements that remain.
template <LaneTest kTest, class T>
QARN_AVX512 bool anyLaneAvx512(const T* v, std::size_t first, std::size_t n) {
  using L = Lanes<T>;
  typename L::Mask any = 0;
  for (std::size_t i = first; i < n; i += L::kCount) {
    const std::size_t left = n - i;
    const auto m = static_cast<typename L::Mask>(left >= L::kCount ? ~0u : (1u << left) - 1u);
    if constexpr (kTest == LaneTest::Descends) {
      any |= L::descends(m, v + i);
    } else {
      any |= L::unusable(m, v + i);
    }
  }
  return any != 0;
}

/// Whether some double of 1 to n - 1 is not >= the one before it: each register is loaded once,
/// its predecessors taken from it and the register before (lane 7 of that one).
QARN_AVX512 bool descendsAvx512(const double* v, std::size_t n) {
  using L = Lanes<double>;
  L::Mask any = 0;
  // Lane 0 of the first register has no predecessor.
  __m512d last = _mm512_setzero_pd();
  for (std::size_t i = 0; i < n; i += L::kCount) {
    const std::size_t left = n - i;
    const auto m = static_cast<L::Mask>(left >= L::kCount ? 0xFFu : (1u << left) - 1u);
    const __m512d current = _mm512_maskz_loadu_pd(m, v + i);
    // The zero-masking form of the shift names no undefined source register.
    const __m512d before = _mm512_castsi512_pd(_mm512_maskz_alignr_epi64(
        static_cast<__mmask8>(0xFF), _mm512_castpd_si512(current), _mm512_castpd_si512(last), 7));
    const auto compared = static_cast<L::Mask>(i == 0 ? m & 0xFEu : m);
    // As the element form: "not greater or equal, or unordered".
    any |= _mm512_mask_cmp_pd_mask(compared, current, before, _CMP_NGE_UQ);
    last = current;
  }
  return any != 0;
}

#undef QARN_AVX512

bool hasAvx512() {
  static const bool has = __builtin_cpu_supports("avx512f");
  return has;
}

bool ascends(const double* v, std::size_t n) {
  if (n == 0) return true;
  if (std::isnan(v[0])) return false;
  return hasAvx512() ? !descendsAvx512(v, n) : ascendsByElement(v, n);
}

bool ascends(const float* v, std::size_t n) {
  if (n == 0) return true;
  if (std::isnan(v[0])) return false;
  return hasAvx512() ? !anyLaneAvx512<LaneTest::Descends>(v, 1, n) : ascendsByElement(v, n);
}

template <class T>
bool hasUnusable(const T* v, std::size_t n) {
  return hasAvx512() ? anyLaneAvx512<LaneTest::Unusable>(v, 0, n) : hasUnusableByElement(v, n);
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
