#pragma once

// Intensity normalisers of the scan decoders. Each wraps the peak consumer (a callable taking a
// uint32 index and a uint32 intensity) and passes it w x factor + addend, computed in double and
// truncated toward zero; a result of 0 drops the peak. Results are clamped to the int32 range of
// the frame buffers: above 2,147,483,647 gives 2,147,483,647, and a result below 1 (negative
// factors from negative frame times, NaN) is dropped like 0.

#include <algorithm>
#include <cstdint>
#include <limits>

namespace qarn::io::tims::detail {

/// The normalised value of a stored intensity, 0 for a dropped peak.
[[gnu::always_inline]] inline std::uint32_t normalizedIntensity(std::uint32_t stored, double factor, double addend) {
  constexpr double kMax = static_cast<double>(std::numeric_limits<std::int32_t>::max());
  // Without branches: NaN and negative values become 0 (max with 0 first), large ones the bound.
  const double v = std::min(std::max(0.0, static_cast<double>(stored) * factor + addend), kMax);
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
}

/// The factor RampTime / AccumulationTime (or 100 / AccumulationTime); 1 when the accumulation
/// time is 0.
inline double dutyCycleFactor(double numerator, double accumulationTime) {
  return accumulationTime == 0.0 ? 1.0 : numerator / accumulationTime;
}

/// DutyCycle (addend 0) and DutyCycleRounded (addend 0.5).
template <class Consumer>
class Normalizer_DutyCycle {
 public:
  Normalizer_DutyCycle(Consumer& consumer, double factor, double addend)
      : consumer_(consumer), factor_(factor), addend_(addend) {}

  [[gnu::always_inline]] void operator()(std::uint32_t index, std::uint32_t stored) const {
    const std::uint32_t v = normalizedIntensity(stored, factor_, addend_);
    if (v != 0) consumer_(index, v);
  }

 private:
  Consumer& consumer_;
  double factor_;
  double addend_;
};

/// AccuTime100ms: factor 100 / AccumulationTime, addend fixed at 0.5.
template <class Consumer>
class Normalizer_AccuTime_100ms {
 public:
  Normalizer_AccuTime_100ms(Consumer& consumer, double factor) : consumer_(consumer), factor_(factor) {}

  [[gnu::always_inline]] void operator()(std::uint32_t index, std::uint32_t stored) const {
    const std::uint32_t v = normalizedIntensity(stored, factor_, 0.5);
    if (v != 0) consumer_(index, v);
  }

 private:
  Consumer& consumer_;
  double factor_;
};

/// The stored intensity unchanged (no floating-point arithmetic; values above the int32 range
/// clamped to it); a stored 0 is dropped.
template <class Consumer>
class Normalizer_Raw {
 public:
  explicit Normalizer_Raw(Consumer& consumer) : consumer_(consumer) {}

  [[gnu::always_inline]] void operator()(std::uint32_t index, std::uint32_t stored) const {
    constexpr std::uint32_t kMax = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
    if (stored != 0) consumer_(index, stored < kMax ? stored : kMax);
  }

 private:
  Consumer& consumer_;
};

}  // namespace qarn::io::tims::detail
