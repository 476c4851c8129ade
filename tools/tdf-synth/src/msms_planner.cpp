/*
 * Chooses which features are isolated in the MS/MS frames of a plan and appends the resulting
 * precursors and fragments. planMsMs walks the frames in time order, takes nearby features
 * strongest first, gives each a scan range, repeats it in later cycles where asked, and then draws
 * its fragments. Results go to two parallel sets of lists, the plan entries and the truth records,
 * where an id is the list index plus 1. Frames, features and calibrations must already be in the
 * plan.
 */
#include "planners.hpp"

#include <synthcommon/fragment_drafts.hpp>
#include <synthcommon/isotopes.hpp>

#include <algorithm>
#include <cmath>
#include <map>

namespace tdfsynth::detail {
using synthcommon::FeatureTruth;
using synthcommon::FragmentTruth;
using synthcommon::PrecursorTruth;
using synthcommon::Rng;

namespace {

// Half-open scan interval: begin is included, end is not.
struct Range {
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
};

bool overlaps(const std::vector<Range>& taken, Range r) {
  // Because end is exclusive, touching ranges also count as overlapping. With [10, 20) taken, [20,
  // 30) is refused and [21, 30) is accepted, which leaves scan 20 free.
  for (const Range& t : taken) {
    // One free scan between two isolation ranges.
    if (r.begin < t.end + 1 && t.begin < r.end + 1) {
      return true;
    }
  }
  return false;
}

/// Features near their elution apex at a time, strongest first (ties by id).
std::vector<std::uint32_t> candidatesAt(const Plan& plan, double time, const std::vector<bool>& used) {
  std::vector<std::uint32_t> out;
  const auto& features = plan.truth.features;
  // The binary search needs plan.truth.features sorted by rtApex. maxRtReach only bounds the
  // window; the test inside the loop applies each feature's own width.
  auto first = std::lower_bound(features.begin(), features.end(), time - plan.maxRtReach,
                                [](const FeatureTruth& f, double t) { return f.rtApex < t; });
  for (auto it = first; it != features.end() && it->rtApex <= time + plan.maxRtReach; ++it) {
    const auto index = static_cast<std::uint32_t>(it - features.begin());
    // Singly charged features are passed over, as are those whose apex lies more than 1.2 sigma
    // from the frame time.
    if (used[index] || it->charge < 2 || std::abs(time - it->rtApex) > 1.2 * it->rtSigma) {
      continue;
    }
    out.push_back(index);
  }
  // The indices were collected in ascending order, so a stable sort keeps equal intensities in
  // that order and the choice stays reproducible.
  std::stable_sort(out.begin(), out.end(), [&features](std::uint32_t a, std::uint32_t b) {
    return features[a].intensity > features[b].intensity;
  });
  return out;
}

void planFragments(Plan& plan, Rng& rng, PrecursorPlan& precursor, const FeatureTruth& feature,
                   std::uint32_t precursorId) {
  const Options& o = plan.options;
  // Fragments of one precursor lie contiguously in plan.fragments, so offset and count describe
  // them. Nothing else may append to that list until the loop below is done.
  precursor.fragmentOffset = static_cast<std::uint32_t>(plan.fragments.size());
  synthcommon::FragmentDrafts drafts = synthcommon::draftFragments(
      rng, feature, precursorId, {o.fragmentsPerPrecursor, 120.0, plan.polaritySign, o.mzLow, o.mzHigh});
  const std::vector<double>& weights = drafts.weights;
  const double sum = drafts.weightSum();
  const FeaturePlan& fp = plan.features[precursor.feature];
  for (std::size_t j = 0; j < drafts.fragments.size(); ++j) {
    FragmentTruth& f = drafts.fragments[j];
    // The truth list grows at the end of each pass, so ids run on from 1 across all precursors.
    f.id = static_cast<std::uint32_t>(plan.truth.fragments.size() + 1);
    FragmentPlan p;
    // The offset must be read before the isotope peaks are appended. The four iso arrays grow in
    // step, so one offset and count serve them all.
    p.isoOffset = static_cast<std::uint32_t>(plan.isoMz.size());
    p.isoCount = static_cast<std::uint32_t>(f.isotopes.mz.size());
    for (std::size_t k = 0; k < f.isotopes.mz.size(); ++k) {
      plan.isoMz.push_back(f.isotopes.mz[k]);
      plan.isoFraction.push_back(f.isotopes.fraction[k]);
      plan.isoSigma.push_back(peakSigmaInBins(plan, f.isotopes.mz[k]));
      plan.isoTau.push_back(0.0);
    }
    // Shares of one precursor add up to fragmentYield. With a yield of 0.5 and weights 3 and 1
    // they are 0.375 and 0.125.
    p.share = o.fragmentYield * weights[j] / sum;
    f.intensity = fp.amplitude * p.share;
    plan.fragments.push_back(p);
    // The move comes last because f's isotopes and intensity are still needed above.
    plan.truth.fragments.push_back(std::move(f));
  }
  precursor.fragmentCount = static_cast<std::uint32_t>(drafts.fragments.size());
}

PrecursorTruth describePrecursor(const Plan& plan, std::uint32_t id, const FeatureTruth& feature, const char* mode,
                                 std::uint32_t parent, Range range) {
  PrecursorTruth p;
  p.id = id;
  p.feature = feature.id;
  p.mode = mode;
  p.parentFrame = parent;
  p.monoisotopicMz = feature.monoisotopicMz;
  // The stored values carry the configured shift while the plain ones stay true: 10 ppm turns 500
  // into 500.005.
  const double storedFactor = 1.0 + plan.options.mzShiftPpm * 1.0e-6;
  p.storedMonoisotopicMz = feature.monoisotopicMz * storedFactor;
  p.charge = feature.charge;
  p.scanNumBegin = range.begin;
  p.scanNumEnd = range.end;
  p.scanNumber = feature.scanApex;
  p.oneOverK0 = feature.oneOverK0Apex;
  const auto& iso = feature.isotopes;
  const auto largest = std::max_element(iso.fraction.begin(), iso.fraction.end()) - iso.fraction.begin();
  // Auto mode isolates at the monoisotopic peak, the other mode at the most abundant isotope, the
  // first one on a tie. The envelope must not be empty.
  p.isolationMz = std::string(mode) == "auto" ? feature.monoisotopicMz : iso.mz[static_cast<std::size_t>(largest)];
  p.storedIsolationMz = p.isolationMz * storedFactor;
  p.isolationWidth = p.isolationMz < 700.0 ? 2.0 : 3.0;
  // Rises linearly with 1/K0 and is rounded to one decimal: 0.873 gives 41.825, stored as 41.8.
  p.collisionEnergy = std::round((20.0 + 25.0 * feature.oneOverK0Apex) * 10.0) / 10.0;
  return p;
}

Range isolationRange(const Plan& plan, const FeatureTruth& feature) {
  const double sigmaScans = feature.oneOverK0Sigma * scansPerOneOverK0(plan, feature.oneOverK0Apex);
  // Covers 2.5 sigma on each side, but at least 3 scans. A sigma of 2 scans with the apex at 100.4
  // gives half = 5 and the range [95, 106).
  const auto half = static_cast<std::int64_t>(std::max(3.0, std::ceil(2.5 * sigmaScans)));
  const auto apex = static_cast<std::int64_t>(std::floor(feature.scanApex));
  const auto scans = static_cast<std::int64_t>(plan.options.scans);
  Range r;
  // Signed 64-bit arithmetic lets apex - half go below 0 before clamping. As begin is at most
  // scans - 1, the range keeps at least one scan even at the edge.
  r.begin = static_cast<std::uint32_t>(std::clamp<std::int64_t>(apex - half, 0, scans - 1));
  r.end = static_cast<std::uint32_t>(std::clamp<std::int64_t>(apex + half + 1, r.begin + 1, scans));
  return r;
}

}  // namespace

void planMsMs(Plan& plan, Rng& rng) {
  const Options& o = plan.options;
  if (o.msms == MsMsMode::None || plan.truth.features.empty()) {
    return;
  }
  const std::uint32_t cycle = 1 + o.msmsFramesPerCycle;
  // A feature becomes a precursor at most once; its repeats belong to that same precursor.
  std::vector<bool> used(plan.truth.features.size(), false);
  std::map<std::uint32_t, std::vector<Range>> occupied;  // frame index -> isolation ranges
  for (std::uint32_t index = 0; index < plan.frames.size(); ++index) {
    FramePlan& frame = plan.frames[index];
    if (frame.msmsType == 0) {
      continue;
    }
    // Later insertions into the map do not move this entry, so the reference stays valid while
    // repeats add other frames. It may already hold ranges reserved by earlier frames.
    std::vector<Range>& taken = occupied[index];
    const std::uint32_t wanted = o.msms == MsMsMode::Auto ? 1 : o.precursorsPerFrame;
    std::uint32_t added = 0;
    for (std::uint32_t candidate : candidatesAt(plan, frame.time, used)) {
      // Quelf counts the reserved repeats against the frame's limit, whereas Auto counts just the
      // precursors added here.
      if (o.msms == MsMsMode::Auto ? added >= wanted : taken.size() >= wanted) {
        break;
      }
      const FeatureTruth& feature = plan.truth.features[candidate];
      Range range{0, o.scans};
      if (o.msms == MsMsMode::Quelf) {
        range = isolationRange(plan, feature);
        // Checking this frame is enough for the repeats too: all precursors repeat equally often,
        // so an earlier one that reaches a later target also occupies this frame.
        if (overlaps(taken, range)) {
          continue;
        }
      }
      used[candidate] = true;
      const auto id = static_cast<std::uint32_t>(plan.precursors.size() + 1);
      PrecursorTruth truth =
          describePrecursor(plan, id, feature, o.msms == MsMsMode::Quelf ? "quelf" : "auto", frame.parent, range);
      PrecursorPlan p;
      p.feature = candidate;
      p.scanBegin = range.begin;
      p.scanEnd = range.end;
      const std::uint32_t repeats = o.msms == MsMsMode::Quelf ? o.precursorRepeats : 1;
      for (std::uint32_t r = 0; r < repeats; ++r) {
        // Repeats keep the same position in the cycle. With 2 MS/MS frames per cycle, index 4
        // repeats at 7 and 10.
        const std::uint32_t target = index + r * cycle;
        if (target >= plan.frames.size() || plan.frames[target].msmsType == 0) {
          break;
        }
        // The current frame's own range is added after the loop, so it is skipped here to avoid a
        // duplicate.
        if (r > 0) {
          occupied[target].push_back(range);
        }
        plan.frames[target].precursors.push_back(id - 1);
        truth.frames.push_back(plan.frames[target].id);
      }
      taken.push_back(range);
      ++added;
      // Must run before p is copied into the plan, because it fills in the fragment offset and
      // count.
      planFragments(plan, rng, p, feature, id);
      plan.precursors.push_back(p);
      plan.truth.precursors.push_back(std::move(truth));
    }
    // Frames are visited in ascending order and repeats point forward, so this entry is not needed
    // again. The reference taken ends here.
    occupied.erase(index);
  }
}

}  // namespace tdfsynth::detail
