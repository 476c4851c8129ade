/*
 * Checks the peak order of a store table and computes hashes over the peak columns, row by row.
 */
#include <cluster-deisotoping/store/peak_table.hpp>

#include <cluster-deisotoping/misc/helper.hpp>
#include <cluster-deisotoping/store/peak_order_texts.hpp>

#include <math-base/hash_combine.hpp>

namespace qarn::algorithm::cluster_deisotoping {

// Retention times must ascend, and peaks at the same time must descend in mobility or share it.
// Throws at the first pair that breaks this; tables with fewer than two peaks pass.
void checkOrder(StoreTable const& peaks) {
  // The same steps as the structured writer's, in single precision.
  constexpr float kMinRtDelta = 0.001f;
  constexpr float kMinMobilityDelta = 0.00001f;
  auto const& rt = peaks.getColumn<tags::RT>();
  auto const& mobility = peaks.getColumn<tags::Mobility>();
  for (std::size_t i = 1; i < peaks.size(); ++i) {
    float const r0 = rt[i - 1];
    float const r1 = rt[i];
    if (r0 > r1) throwProcessing("wrongRtOrder", rtFallsText(r0, r1));
    // Exact equality marks peaks of the same time; only these are compared in mobility.
    if (r0 == r1) {
      float const m0 = mobility[i - 1];
      float const m1 = mobility[i];
      if (m0 < m1) throwProcessing("wrongMobilityOrder", mobilityRisesText(r0));
      // Equal mobilities are allowed, but a real drop must reach the minimum step.
      if (m0 > m1 && m0 < m1 + kMinMobilityDelta) throwProcessing("smallMobilityDelta", "");
    } else if (r0 + kMinRtDelta > r1) {
      throwProcessing("smallRtDelta", "");
    }
  }
}

std::uint64_t peakTableHash(StoreTable const& peaks) {
  auto const& rt = peaks.getColumn<tags::RT>();
  auto const& mobility = peaks.getColumn<tags::Mobility>();
  auto const& mz = peaks.getColumn<tags::MZ>();
  auto const& intensity = peaks.getColumn<tags::Intensity>();
  std::uint64_t h = 0;
  for (std::size_t i = 0; i < peaks.size(); ++i) {
    math::hashCombine(h, rt[i]);
    math::hashCombine(h, mobility[i]);
    math::hashCombine(h, mz[i]);
    math::hashCombine(h, intensity[i]);
  }
  return h;
}

std::uint64_t peakTableHash(LcmsPeakList const& peaks) {
  auto const& rt = peaks.getColumn<tags::RT>();
  auto const& mz = peaks.getColumn<tags::MZ>();
  auto const& intensity = peaks.getColumn<tags::Intensity>();
  std::uint64_t h = 0;
  for (std::size_t i = 0; i < peaks.size(); ++i) {
    math::hashCombine(h, rt[i]);
    math::hashCombine(h, mz[i]);
    math::hashCombine(h, intensity[i]);
  }
  return h;
}

}  // namespace qarn::algorithm::cluster_deisotoping
