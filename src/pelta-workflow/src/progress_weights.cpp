/*
 * Shares progress between MS and MS/MS in proportion to their counts: 30 and 10 give 0.75 and
 * 0.25.
 */
#include <pelta/progress_weights.hpp>

namespace qarn::zvx::pelta {

ProgressWeights progressWeights(std::uint64_t msCount, std::uint64_t msmsCount) {
  double const ms = static_cast<double>(msCount);
  double const msms = static_cast<double>(msmsCount);
  double const total = ms + msms;
  // Two zero counts would otherwise lead to 0/0.
  if (!(total > 0.0)) return ProgressWeights{1.0, 0.0};
  return ProgressWeights{ms / total, msms / total};
}

}  // namespace qarn::zvx::pelta
