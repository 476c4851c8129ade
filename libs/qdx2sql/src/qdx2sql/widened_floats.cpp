#include "qdx2sql/widened_floats.hpp"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QARN_WIDENED_FLOATS_AVX512 1
#endif

namespace qarn::io {

namespace {

void widenByElement(const float* in, double* out, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<double>(in[i]);
}

#if QARN_WIDENED_FLOATS_AVX512

// The vector conversion is the scalar one's instruction family (cvtps2pd / cvtss2sd): the same
// doubles, NaN payloads included. Its zero-masking form names no undefined source register.
__attribute__((target("avx512f"))) void widenAvx512(const float* in, double* out, std::size_t n) {
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) _mm512_storeu_pd(out + i, _mm512_maskz_cvtps_pd(static_cast<__mmask8>(0xFF), _mm256_loadu_ps(in + i)));
  widenByElement(in + i, out + i, n - i);
}

bool hasAvx512() {
  static const bool has = __builtin_cpu_supports("avx512f");
  return has;
}

#endif

}  // namespace

void widenFloats(const float* in, double* out, std::size_t n) {
#if QARN_WIDENED_FLOATS_AVX512
  if (hasAvx512()) {
    widenAvx512(in, out, n);
    return;
  }
#endif
  widenByElement(in, out, n);
}

}  // namespace qarn::io
