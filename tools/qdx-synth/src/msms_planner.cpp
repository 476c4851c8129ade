/*
 * Assigns a precursor feature to each MS/MS slot of the plan and drafts its fragments. planMsMs
 * walks the spectra in order, remembers the time of the latest MS1 spectrum, asks candidatesAt for
 * the features eluting then, and takes the best one. planFragments then appends that precursor's
 * fragments to the plan and to the truth. The plan and truth lists grow in step, so an index into
 * one also fits the other.
 */
#include "plan.hpp"

#include <synthcommon/fragment_drafts.hpp>
#include <synthcommon/isotopes.hpp>

#include <algorithm>
#include <cmath>

namespace qdxsynth::detail {
namespace {

/// Unused features of a polarity near their elution apex at a time: multiply charged ones first,
/// then by expected intensity (ties by id).
std::vector<std::uint32_t> candidatesAt(const Plan& plan, double time, std::uint8_t polarity,
                                        const std::vector<bool>& used) {
  std::vector<std::uint32_t> out;
  const auto& features = plan.truth.features;
  // The binary search needs the features sorted by ascending rtApex. maxRtReach bounds the scan on
  // both sides; the narrower limit of each feature is applied inside the loop.
  auto first = std::lower_bound(features.begin(), features.end(), time - plan.maxRtReach,
                                [](const synthcommon::FeatureTruth& f, double t) { return f.rtApex < t; });
  for (auto it = first; it != features.end() && it->rtApex <= time + plan.maxRtReach; ++it) {
    const auto index = static_cast<std::uint32_t>(it - features.begin());
    // With an rtSigma of 5 s a feature qualifies up to 6 s from its apex.
    if (used[index] || plan.features[index].polarity != polarity ||
        std::abs(time - it->rtApex) > 1.2 * it->rtSigma) {
      continue;
    }
    out.push_back(index);
  }
  std::stable_sort(out.begin(), out.end(), [&features](std::uint32_t a, std::uint32_t b) {
    const bool multiA = features[a].charge >= 2, multiB = features[b].charge >= 2;
    if (multiA != multiB) return multiA;
    return features[a].intensity > features[b].intensity;
  });
  return out;
}

void planFragments(Plan& plan, synthcommon::Rng& rng, PrecursorPlan& precursor,
                   const synthcommon::FeatureTruth& feature, std::uint32_t precursorId, std::uint8_t polarity) {
  const Options& o = plan.options;
  // Read before the first push_back: the precursor's fragments are the contiguous run of
  // fragmentCount entries from here.
  precursor.fragmentOffset = static_cast<std::uint32_t>(plan.fragments.size());
  synthcommon::FragmentDrafts drafts = synthcommon::draftFragments(
      rng, feature, precursorId, {o.fragmentsPerPrecursor, 60.0, polaritySign(polarity), o.mzLow, o.mzHigh});
  const std::vector<double>& weights = drafts.weights;
  const double sum = drafts.weightSum();
  const FeaturePlan& fp = plan.features[precursor.feature];
  for (std::size_t j = 0; j < drafts.fragments.size(); ++j) {
    synthcommon::FragmentTruth& f = drafts.fragments[j];
    f.id = static_cast<std::uint32_t>(plan.truth.fragments.size() + 1);
    FragmentPlan p;
    p.species = addSpecies(plan, f.isotopes);
    // The shares of one precursor add up to fragmentYield: weights 3 and 1 with a yield of 0.5
    // give 0.375 and 0.125.
    p.share = o.fragmentYield * weights[j] / sum;
    f.intensity = fp.amplitude * p.share;
    plan.fragments.push_back(p);
    plan.truth.fragments.push_back(std::move(f));
  }
  precursor.fragmentCount = static_cast<std::uint32_t>(drafts.fragments.size());
}

}  // namespace

void planMsMs(Plan& plan, synthcommon::Rng& rng) {
  std::vector<bool> used(plan.truth.features.size(), false);
  double ms1Time = 0.0;
  for (SpectrumPlan& slot : plan.spectra) {
    if (slot.msLevel == 0) {
      ms1Time = slot.rt;
      continue;
    }
    // Candidates are judged at the time of the preceding MS1 spectrum, not at the slot's own time.
    const std::vector<std::uint32_t> candidates = candidatesAt(plan, ms1Time, slot.polarity, used);
    if (candidates.empty()) {
      continue;  // no precursor: the slot is not acquired
    }
    const std::uint32_t chosen = candidates.front();
    // A feature is fragmented at most once per run.
    used[chosen] = true;
    const synthcommon::FeatureTruth& feature = plan.truth.features[chosen];
    const auto id = static_cast<std::uint32_t>(plan.precursors.size() + 1);
    // The slot holds a zero-based index, while the truth id above is one higher.
    slot.precursor = static_cast<std::int64_t>(plan.precursors.size());

    synthcommon::PrecursorTruth t;
    t.id = id;
    t.feature = feature.id;
    t.mode = "auto";
    t.monoisotopicMz = feature.monoisotopicMz;
    t.storedMonoisotopicMz = storedMz(plan, feature.monoisotopicMz, slot.g);
    t.charge = feature.charge;
    t.isolationMz = feature.monoisotopicMz;
    t.storedIsolationMz = t.storedMonoisotopicMz;
    t.isolationWidth = t.isolationMz < 700.0 ? 2.0 : 3.0;
    // Rises with m/z times charge and is rounded to one decimal: m/z 500 at charge 2 gives 8 + 25
    // = 33.0.
    t.collisionEnergy = std::round((8.0 + 0.025 * feature.monoisotopicMz * feature.charge) * 10.0) / 10.0;

    PrecursorPlan p;
    p.feature = chosen;
    planFragments(plan, rng, p, feature, id, slot.polarity);
    plan.precursors.push_back(p);
    plan.truth.precursors.push_back(std::move(t));
  }
}

}  // namespace qdxsynth::detail
