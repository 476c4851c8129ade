/*
 * Scores the features a finder wrote against the planted truth. scoreFeatures collects every
 * written and planted pair within tolerance, sorts the pairs by distance and accepts them
 * greedily, one-to-one. Later passes read the flags and nearest-planted table left by that step,
 * so they must follow it: first the unmatched written features are sorted into calibrants,
 * duplicates and unattributed ones, then recall is counted over the findable planted features. The
 * errors of the accepted pairs are summarised last, through ErrorSummary::of.
 */
#include <featurescore/feature_matcher.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <tuple>

namespace featurescore {
namespace {

// Signed relative error, positive when value is above reference: 500.0025 against 500 gives 5 ppm.
// The reference must not be zero.
double ppmOf(double value, double reference) { return (value - reference) / reference * 1.0e6; }

/// The n-th largest isotope share of an envelope (n from 1); 0 when it has fewer peaks.
double nthLargestFraction(const synthcommon::Envelope& envelope, std::size_t n) {
  // Ruling out n == 0 here also keeps n - 1 below from wrapping around.
  if (n == 0 || envelope.fraction.size() < n) return 0.0;
  // Works on a copy because nth_element reorders its input, and the envelope's shares must keep
  // their order.
  std::vector<double> shares = envelope.fraction;
  std::nth_element(shares.begin(), shares.begin() + static_cast<std::ptrdiff_t>(n - 1), shares.end(), std::greater<>());
  return shares[n - 1];
}

// Takes its values by copy, since nth_element reorders them.
double median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  const std::size_t middle = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end());
  const double upper = values[middle];
  if (values.size() % 2 == 1) return upper;
  // nth_element leaves nothing larger than upper before it, so the largest of that lower part is
  // the other middle value. For {4, 1, 3, 2}, upper is 3, the lower part's maximum is 2 and the
  // median is 2.5.
  return 0.5 * (upper + *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle)));
}

/// The retention-time span of the calibrant ions: the truth's "calibrant-rt-begin" and
/// "calibrant-rt-end" when it names them (LC-MS truths: a calibration segment or the whole run),
/// else the frames outside the main (last) segment; empty when none.
std::pair<double, double> calibrationSpan(const synthcommon::Truth& truth) {
  // low above high stands for an empty span; isCalibrant tests for exactly that.
  double low = 1.0, high = 0.0;
  if (truth.frames.empty() || truth.calibrants.empty()) return {low, high};
  try {
    return {std::stod(truth.infoValue("calibrant-rt-begin")), std::stod(truth.infoValue("calibrant-rt-end"))};
  } catch (const std::logic_error&) {
    // Not named (or not a number): the calibration segment is every segment before the last one.
  }
  // The last frame in the list decides which segment is the main one.
  const std::uint32_t main = truth.frames.back().segment;
  for (const synthcommon::FrameTruth& f : truth.frames) {
    if (f.segment == main) continue;
    // The span is still empty, so this frame starts it; later frames only widen it.
    if (low > high) {
      low = high = f.time;
    } else {
      low = std::min(low, f.time);
      high = std::max(high, f.time);
    }
  }
  return {low, high};
}

bool isCalibrant(const synthcommon::Truth& truth, std::pair<double, double> span, const WrittenFeature& w, double ppm) {
  // An empty span accepts nothing. Both ends of a real span are inside it, and the charge may have
  // either sign.
  if (span.first > span.second || std::abs(w.charge) != 1 || w.rt < span.first || w.rt > span.second) return false;
  return std::any_of(truth.calibrants.begin(), truth.calibrants.end(), [&](const synthcommon::CalibrantTruth& c) {
    return std::abs(ppmOf(w.mz, c.mz)) <= ppm || std::abs(ppmOf(w.mz, c.storedMz)) <= ppm;
  });
}

struct Candidate {
  double distance;
  std::size_t truth;
  std::size_t written;
  // The two indices break ties in distance. No pair occurs twice, so the order is total and the
  // greedy matching gives the same result on every run.
  bool operator<(const Candidate& o) const {
    return std::tie(distance, truth, written) < std::tie(o.distance, o.truth, o.written);
  }
};

/// The value at nearest rank q (0..1) of sorted values.
double rank(std::vector<double> const& sorted, double q) {
  if (sorted.empty()) return 0.0;
  // Nearest rank counts from 1, the index from 0: with 10 values, q = 0.99 gives ceil(9.9) = 10
  // and so index 9. A q of 0 takes the smallest value.
  const auto at = static_cast<std::size_t>(std::ceil(q * static_cast<double>(sorted.size())));
  return sorted[std::min(sorted.size() - 1, at == 0 ? 0 : at - 1)];
}

}  // namespace

ErrorSummary ErrorSummary::of(std::vector<double> const& errors) {
  ErrorSummary e;
  e.count = errors.size();
  if (errors.empty()) return e;
  std::vector<double> magnitudes;
  magnitudes.reserve(errors.size());
  double sum = 0.0;
  for (double x : errors) {
    magnitudes.push_back(std::abs(x));
    sum += x;
  }
  e.mean = sum / static_cast<double>(errors.size());
  double squares = 0.0;
  for (double x : errors) squares += (x - e.mean) * (x - e.mean);
  // Divides by the count, not the count less one, so a single error has a deviation of 0.
  e.sd = std::sqrt(squares / static_cast<double>(errors.size()));
  e.medianAbs = median(magnitudes);
  // rank and back() below both need ascending order.
  std::sort(magnitudes.begin(), magnitudes.end());
  e.p90Abs = rank(magnitudes, 0.9);
  e.p99Abs = rank(magnitudes, 0.99);
  e.maxAbs = magnitudes.back();
  return e;
}

double FeatureScore::recall() const {
  return findable == 0 ? 1.0 : static_cast<double>(matchedFindable) / static_cast<double>(findable);
}

double FeatureScore::precision() const {
  // Cannot wrap below zero: calibrants are counted among unmatched written features only. With 10
  // written, 2 of them calibrants and 6 matched, precision is 6 / 8 = 0.75.
  const std::size_t counted = written - calibrantWritten;
  return counted == 0 ? 1.0 : static_cast<double>(matchedWritten) / static_cast<double>(counted);
}

std::size_t signalToNoiseBand(double signalToNoise) {
  // Counts the lower bounds reached: 0.5 gives band 0, 3.0 gives band 2, and 12 gives band 3, the
  // last valid index of the per-band arrays.
  std::size_t band = 0;
  while (band < std::size(kSignalToNoiseBands) && signalToNoise >= kSignalToNoiseBands[band]) ++band;
  return band;
}

bool hasMobility(const synthcommon::FeatureTruth& planted) { return planted.oneOverK0Sigma > 0.0; }

bool withinTolerance(const synthcommon::FeatureTruth& planted, const WrittenFeature& written, const Tolerances& t) {
  return std::abs(written.charge) == planted.charge &&
         std::abs(ppmOf(written.mz, planted.monoisotopicMz)) <= t.ppm &&
         std::abs(written.rt - planted.rtApex) <= t.rtSigmas * planted.rtSigma &&
         (!hasMobility(planted) ||
          std::abs(written.mobility - planted.oneOverK0Apex) <= t.mobilitySigmas * planted.oneOverK0Sigma);
}

FeatureScore scoreFeatures(const synthcommon::Truth& truth, const std::vector<WrittenFeature>& written,
                           const ScoreOptions& options) {
  const Tolerances& t = options.tolerances;
  const std::vector<synthcommon::FeatureTruth>& planted = truth.features;

  // Written features by m/z, so that each planted feature looks only at its m/z window.
  std::vector<std::size_t> byMz(written.size());
  for (std::size_t i = 0; i < byMz.size(); ++i) byMz[i] = i;
  // Sorts indices rather than features, so candidates and matches keep referring to positions in
  // the caller's vector.
  std::sort(byMz.begin(), byMz.end(), [&](std::size_t a, std::size_t b) { return written[a].mz < written[b].mz; });

  std::vector<Candidate> candidates;
  for (std::size_t p = 0; p < planted.size(); ++p) {
    const synthcommon::FeatureTruth& f = planted[p];
    // The ppm tolerance as an m/z distance: 5 ppm at m/z 500 is 0.0025.
    const double halfWidth = f.monoisotopicMz * t.ppm * 1.0e-6;
    auto it = std::lower_bound(byMz.begin(), byMz.end(), f.monoisotopicMz - halfWidth,
                               [&](std::size_t i, double mz) { return written[i].mz < mz; });
    for (; it != byMz.end() && written[*it].mz <= f.monoisotopicMz + halfWidth; ++it) {
      const WrittenFeature& w = written[*it];
      if (!withinTolerance(f, w, t)) continue;
      // Each error is divided by its own tolerance, so all three run from -1 to 1 and can be
      // combined. Terms of 0.6, 0.8 and 0 give a distance of 1.
      const double a = ppmOf(w.mz, f.monoisotopicMz) / t.ppm;
      const double b = (w.rt - f.rtApex) / (t.rtSigmas * f.rtSigma);
      const double c = hasMobility(f) ? (w.mobility - f.oneOverK0Apex) / (t.mobilitySigmas * f.oneOverK0Sigma) : 0.0;
      candidates.push_back({std::sqrt(a * a + b * b + c * c), p, *it});
    }
  }
  std::sort(candidates.begin(), candidates.end());

  // Every planted feature with some candidate, and for every written feature its nearest
  // planted one (candidates are sorted by distance, so the first one seen).
  std::vector<bool> plantedNear(planted.size(), false);
  // planted.size() is no valid index and marks a written feature without any candidate.
  std::vector<std::size_t> nearestPlanted(written.size(), planted.size());
  for (const Candidate& c : candidates) {
    plantedNear[c.truth] = true;
    if (nearestPlanted[c.written] == planted.size()) nearestPlanted[c.written] = c.truth;
  }

  FeatureScore s;
  s.planted = planted.size();
  s.written = written.size();
  std::vector<bool> plantedUsed(planted.size(), false), writtenUsed(written.size(), false);
  for (const Candidate& c : candidates) {
    // A closer pair has already taken one of the two sides.
    if (plantedUsed[c.truth] || writtenUsed[c.written]) continue;
    plantedUsed[c.truth] = writtenUsed[c.written] = true;
    const synthcommon::FeatureTruth& f = planted[c.truth];
    const WrittenFeature& w = written[c.written];
    s.matches.push_back({c.truth, c.written, ppmOf(w.mz, f.monoisotopicMz), w.rt - f.rtApex,
                         hasMobility(f) ? w.mobility - f.oneOverK0Apex : 0.0});
  }
  std::sort(s.matches.begin(), s.matches.end(), [](const FeatureMatch& a, const FeatureMatch& b) { return a.truth < b.truth; });
  s.matchedWritten = s.matches.size();

  // Creating these kinds up front fixes their order and lists them even when nothing of the kind
  // was planted.
  for (const char* kind : {synthcommon::kKindRegular, synthcommon::kKindMobilityPair, synthcommon::kKindInterleaved,
                           synthcommon::kKindWeak, synthcommon::kKindDense}) {
    s.kinds.push_back(KindRecall{kind});
  }
  // Finds the entry of a kind or appends a new one. Appending may move the vector's storage, so an
  // iterator from an earlier call must not be used after another call.
  auto kindOf = [&s](const std::string& name) {
    auto kind = std::find_if(s.kinds.begin(), s.kinds.end(), [&](const KindRecall& k) { return k.kind == name; });
    return kind != s.kinds.end() ? kind : s.kinds.insert(s.kinds.end(), KindRecall{name});
  };

  const auto span = calibrationSpan(truth);
  std::vector<bool> copied(planted.size(), false);
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (writtenUsed[i]) continue;
    // Tested before the nearest planted feature, so a calibrant ion that also lies near a planted
    // one is not counted as a duplicate.
    if (isCalibrant(truth, span, written[i], t.ppm)) {
      ++s.calibrantWritten;
    } else if (nearestPlanted[i] < planted.size()) {
      ++kindOf(planted[nearestPlanted[i]].kind)->duplicates;
      // copied limits this to one count per planted feature. Three written features nearest to one
      // planted feature, one of them matched to it, give two duplicates but raise
      // plantedMatchedTwice by one.
      if (plantedUsed[nearestPlanted[i]] && !copied[nearestPlanted[i]]) {
        copied[nearestPlanted[i]] = true;
        ++s.plantedMatchedTwice;
      }
    } else {
      ++s.unattributedWritten;
    }
  }
  // Counts every match, including those of planted features too faint to be findable, so a kind's
  // written can exceed its matched.
  for (const FeatureMatch& m : s.matches) ++kindOf(planted[m.truth].kind)->written;

  for (std::size_t p = 0; p < planted.size(); ++p) {
    const synthcommon::FeatureTruth& f = planted[p];
    if (static_cast<double>(f.observedIntensity) < options.minObservedIntensity) continue;
    auto kind = kindOf(f.kind);
    const std::size_t band = signalToNoiseBand(f.signalToNoise);
    ++kind->findable;
    ++kind->findableByBand[band];
    ++s.findable;
    // A matched feature always had a candidate, so found is never below matched.
    if (plantedNear[p]) {
      ++kind->found;
      ++s.foundFindable;
    }
    // The three subsets are nested in this one: the noise and visibility tests apply only to
    // features with enough isotope peaks.
    if (f.isotopes.mz.size() >= options.minIsotopes) {
      ++s.withIsotopes.findable;
      if (plantedUsed[p]) ++s.withIsotopes.matched;
      if (f.signalToNoise >= 1.0) {
        ++s.withIsotopesAboveNoise.findable;
        if (plantedUsed[p]) ++s.withIsotopesAboveNoise.matched;
      }
      // The weakest of the needed peaks decides. With 600 counts, shares of 0.5, 0.3 and 0.2 and
      // minIsotopes 3, it draws 120 counts, which passes a minimum of 100.
      if (static_cast<double>(f.observedIntensity) * nthLargestFraction(f.isotopes, options.minIsotopes) >=
          options.minObservedIntensity) {
        ++s.withVisibleIsotopes.findable;
        if (plantedUsed[p]) ++s.withVisibleIsotopes.matched;
      }
    }
    if (plantedUsed[p]) {
      ++kind->matched;
      ++kind->matchedByBand[band];
      ++s.matchedFindable;
    }
  }

  std::vector<double> ppm, ppmStrong, rt, mobility;
  for (const FeatureMatch& m : s.matches) {
    ppm.push_back(m.ppmError);
    const synthcommon::FeatureTruth& f = planted[m.truth];
    // The test against 0 keeps features without a signal-to-noise out even when the threshold is
    // set to 0.
    if (f.signalToNoise > 0.0 && f.signalToNoise >= options.signalToNoise) ppmStrong.push_back(m.ppmError);
    rt.push_back(m.rtError);
    if (hasMobility(f)) mobility.push_back(m.mobilityError);
  }
  s.ppm = ErrorSummary::of(ppm);
  s.ppmAboveSignalToNoise = ErrorSummary::of(ppmStrong);
  s.rt = ErrorSummary::of(rt);
  s.mobility = ErrorSummary::of(mobility);
  s.mobilityMatches = mobility.size();
  s.medianAbsPpm = s.ppm.medianAbs;
  s.medianAbsRt = s.rt.medianAbs;
  s.medianAbsMobility = s.mobility.medianAbs;
  return s;
}

}  // namespace featurescore
