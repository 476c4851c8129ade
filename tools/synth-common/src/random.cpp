/*
 * Implements a xoshiro256** generator seeded through SplitMix64, and the uniform, integer, normal
 * and Poisson draws on top of it. The sequence depends on the seed and on the order of calls,
 * since the draws consume differing numbers of random words. An Rng also holds a spare normal
 * value between calls.
 */
#include <synthcommon/random.hpp>

#include <array>
#include <cmath>

namespace synthcommon {
namespace {

// Advances the caller's state, so repeated calls on one variable give successive outputs.
std::uint64_t splitMix(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// k must lie in 1 to 63; a k of 0 would shift by 64, which is undefined.
std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

const std::array<double, 256>& logFactorialTable() {
  static const std::array<double, 256> table = [] {
    std::array<double, 256> t{};
    t[0] = 0.0;
    for (std::size_t i = 1; i < t.size(); ++i) {
      // Entry i holds ln(i!), for example ln 6 at index 3.
      t[i] = t[i - 1] + std::log(static_cast<double>(i));
    }
    return t;
  }();
  return table;
}

}  // namespace

// Mixes between the inputs, so stream and index are not interchangeable. The same three numbers
// give the same seed, which lets streams be set up independently of each other.
std::uint64_t deriveSeed(std::uint64_t seed, std::uint64_t stream, std::uint64_t index) {
  std::uint64_t s = seed;
  std::uint64_t a = splitMix(s);
  s = a ^ (stream * 0xD1B54A32D192ED03ull);
  std::uint64_t b = splitMix(s);
  s = b ^ (index * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull);
  return splitMix(s);
}

Rng::Rng(std::uint64_t seed) {
  std::uint64_t s = seed;
  for (auto& word : state_) {
    // An all-zero state would stay zero for good. Successive SplitMix64 outputs differ, so at most
    // one word can be zero.
    word = splitMix(s);
  }
}

std::uint64_t Rng::next() {
  const std::uint64_t result = rotl(state_[1] * 5, 7) * 9;
  const std::uint64_t t = state_[1] << 17;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = rotl(state_[3], 45);
  return result;
}

// The top 53 bits fill a double's mantissa exactly; the result can be 0 but stays below 1.
double Rng::uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

double Rng::uniform(double low, double high) { return low + (high - low) * uniform(); }

std::uint64_t Rng::below(std::uint64_t n) {
  // Lemire's multiply-shift with rejection keeps every value equally likely.
  const unsigned __int128 product = static_cast<unsigned __int128>(next()) * n;
  std::uint64_t low = static_cast<std::uint64_t>(product);
  if (low < n) {
    // The threshold is 2^64 mod n and below n, so the costly modulo is needed only when low < n.
    // For n = 3 it is 1, and only low = 0 is redrawn. An n of 0 skips this branch and returns 0.
    const std::uint64_t threshold = (0 - n) % n;
    unsigned __int128 p = product;
    while (low < threshold) {
      p = static_cast<unsigned __int128>(next()) * n;
      low = static_cast<std::uint64_t>(p);
    }
    return static_cast<std::uint64_t>(p >> 64);
  }
  return static_cast<std::uint64_t>(product >> 64);
}

// Polar method: each accepted point yields two values, and the second is returned by the next call
// without drawing.
double Rng::normal() {
  if (hasSpare_) {
    hasSpare_ = false;
    return spare_;
  }
  double u;
  double v;
  double s;
  do {
    u = 2.0 * uniform() - 1.0;
    v = 2.0 * uniform() - 1.0;
    // Zero is rejected too, because the factor below takes log(s) and divides by s.
    s = u * u + v * v;
  } while (s >= 1.0 || s == 0.0);
  const double factor = std::sqrt(-2.0 * std::log(s) / s);
  spare_ = v * factor;
  hasSpare_ = true;
  return u * factor;
}

std::uint64_t Rng::poisson(double lambda) {
  // Written as a negation so that NaN also returns 0.
  if (!(lambda > 0.0)) {
    return 0;
  }
  if (lambda < 12.0) {
    // Multiplication of uniforms (Knuth).
    const double limit = std::exp(-lambda);
    // With lambda 1 the limit is about 0.368; draws 0.9, 0.5, 0.6 give products 0.9, 0.45, 0.27,
    // so k is 2.
    std::uint64_t k = 0;
    double product = uniform();
    while (product > limit) {
      ++k;
      product *= uniform();
    }
    return k;
  }
  // Transformed rejection with squeeze (Hoermann's PTRS).
  const double slam = std::sqrt(lambda);
  const double loglam = std::log(lambda);
  const double b = 0.931 + 2.53 * slam;
  const double a = -0.059 + 0.02483 * b;
  const double invalpha = 1.1239 + 1.1328 / (b - 3.4);
  const double vr = 0.9277 - 3.6224 / (b - 2.0);
  for (;;) {
    const double u = uniform() - 0.5;
    const double v = uniform();
    const double us = 0.5 - std::abs(u);
    const double kd = std::floor((2.0 * a / us + b) * u + lambda + 0.43);
    // The quick acceptance avoids the logarithms below.
    if (us >= 0.07 && v <= vr) {
      return static_cast<std::uint64_t>(kd);
    }
    // When us is 0 the division above gives kd minus infinity, which is caught here before the
    // cast to unsigned.
    if (kd < 0.0 || (us < 0.013 && v > us)) {
      continue;
    }
    const auto k = static_cast<std::uint64_t>(kd);
    if (std::log(v) + std::log(invalpha) - std::log(a / (us * us) + b) <= -lambda + kd * loglam - logFactorial(k)) {
      return k;
    }
  }
}

// Both bounds must be positive. Between 0.05 and 1 half of the draws fall below about 0.22.
double Rng::logUniform(double low, double high) {
  return std::exp(uniform(std::log(low), std::log(high)));
}

double logFactorial(std::uint64_t k) {
  const auto& table = logFactorialTable();
  if (k < table.size()) {
    return table[k];
  }
  // Stirling's series; exact to double precision for k >= 256.
  const double n = static_cast<double>(k);
  constexpr double halfLogTwoPi = 0.91893853320467274178;
  return (n + 0.5) * std::log(n) - n + halfLogTwoPi + 1.0 / (12.0 * n) - 1.0 / (360.0 * n * n * n);
}

}  // namespace synthcommon
