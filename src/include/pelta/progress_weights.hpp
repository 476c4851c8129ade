#pragma once

#include <cstdint>

namespace qarn::zvx::pelta {

/// The shares of the 4D workflow's progress groups "ms" and "quelf".
struct ProgressWeights {
  double ms = 0.5;
  double quelf = 0.5;
};

/// Weights in proportion to the MS frame and MS/MS precursor counts of the analysis, computed in
/// double precision. Without either count all weight goes to "ms" (the MS1 part always runs),
/// so the weights stay defined and sum to 1.
ProgressWeights progressWeights(std::uint64_t msCount, std::uint64_t msmsCount);

}  // namespace qarn::zvx::pelta
