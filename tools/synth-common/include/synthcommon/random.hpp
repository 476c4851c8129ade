#pragma once

#include <cstdint>

namespace synthcommon {

/// Mixes a seed with a stream number and an index into an independent 64-bit seed
/// (SplitMix64 finaliser), so that every frame and every planning step has its own stream
/// whatever thread runs it.
std::uint64_t deriveSeed(std::uint64_t seed, std::uint64_t stream, std::uint64_t index = 0);

/// The generator's own random numbers (xoshiro256**), with its own uniform, normal and Poisson
/// draws, so that the output depends on the seed alone, not on the standard library.
class Rng {
 public:
  explicit Rng(std::uint64_t seed);

  std::uint64_t next();
  /// Uniform in [0, 1).
  double uniform();
  double uniform(double low, double high);
  /// Uniform integer in [0, n); n must be positive.
  std::uint64_t below(std::uint64_t n);
  /// Standard normal (polar method).
  double normal();
  /// Poisson with mean lambda (0 for lambda <= 0 or NaN).
  std::uint64_t poisson(double lambda);
  /// Log-uniform between two positive bounds.
  double logUniform(double low, double high);

 private:
  std::uint64_t state_[4];
  bool hasSpare_ = false;
  double spare_ = 0.0;
};

/// log(k!) without the global state of lgamma.
double logFactorial(std::uint64_t k);

}  // namespace synthcommon
