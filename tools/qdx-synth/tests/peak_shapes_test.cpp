#include "fixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace {

using qdxsynth::Options;

/// One strong feature alone in a noiseless run of 100 s (MS1 spectra 0.75 s apart), its apex at
/// 40 s.
Options lone() {
  Options o = fixtures::small();
  o.seed = 2;
  o.features = 1;
  o.interleavedPairs = 0;
  o.weakFeatures = 0;
  o.denseFeatures = 0;
  o.noisePeaks = 0.0;
  o.spectra = 1200;
  o.rtSigmaMin = o.rtSigmaMax = 1.5;
  o.intensityMin = o.intensityMax = 2.0e6;
  return o;
}

/// Summed line counts of every MS1 spectrum by retention time.
std::map<double, double> chromatogram(const qdxsynth::Synthesizer& s) {
  std::map<double, double> out;
  for (std::uint32_t id = 1; id <= s.spectrumCount(); ++id) {
    const qdxsynth::SpectrumDescription d = s.spectrum(id);
    if (d.msLevel != 0) continue;
    double sum = 0.0;
    for (double v : s.linePeaks(id).intensity) sum += v;
    out[d.rt] = sum;
  }
  return out;
}

// A tailing feature rises like its Gaussian and falls slowly: its counts peak at the planted apex
// (the profile's apex, not the Gaussian's centre), their mean comes late, and they still sum to
// the planted intensity. Without a tail the mean is the apex.
TEST(QdxPeakShapes, TailingElutionPeaksAtThePlantedApexAndTailsLate) {
  for (const double tail : {0.0, 2.0}) {
    SCOPED_TRACE(tail);
    Options o = lone();
    o.rtTailMin = o.rtTailMax = tail;
    const qdxsynth::Synthesizer s(o);
    const synthcommon::FeatureTruth& f = s.plannedTruth().features.at(0);
    const std::map<double, double> c = chromatogram(s);
    ASSERT_GT(f.rtApex - 8.0, c.begin()->first);
    ASSERT_LT(f.rtApex + 16.0, c.rbegin()->first);
    const auto apex = std::max_element(c.begin(), c.end(), [](auto& a, auto& b) { return a.second < b.second; });
    EXPECT_NEAR(apex->first, f.rtApex, 0.75);
    double total = 0.0, moment = 0.0;
    for (const auto& [rt, v] : c) {
      total += v;
      moment += v * rt;
    }
    EXPECT_NEAR(total / f.intensity, 1.0, 0.01);
    // The mean of an exponentially modified Gaussian lies tau after its centre; with tau = 2 sigma
    // the apex lies 1.018 sigma after the centre, so the mean comes (2 - 1.018) x 1.5 s = 1.473 s
    // after the apex.
    const double lag = moment / total - f.rtApex;
    EXPECT_NEAR(lag, tail == 0.0 ? 0.0 : 1.473, 0.05);
  }
}

// Width factors scale the drawn sigmas and leave everything else of the plan where it was.
TEST(QdxPeakShapes, WidthFactorsScaleTheDrawnSigmas) {
  const Options plain = fixtures::small();
  Options fixed = plain;
  fixed.rtWidthFactorMin = fixed.rtWidthFactorMax = 3.0;
  Options ranged = plain;
  ranged.rtWidthFactorMin = 0.5;
  ranged.rtWidthFactorMax = 3.0;
  const qdxsynth::Synthesizer sa(plain), sb(fixed), sr(ranged);
  const auto& a = sa.plannedTruth().features;
  const auto& b = sb.plannedTruth().features;
  const auto& r = sr.plannedTruth().features;
  ASSERT_EQ(a.size(), b.size());
  ASSERT_EQ(a.size(), r.size());
  double lowest = 10.0, highest = 0.0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_DOUBLE_EQ(b[i].rtSigma, 3.0 * a[i].rtSigma);
    EXPECT_EQ(b[i].rtApex, a[i].rtApex);
    EXPECT_EQ(b[i].monoisotopicMz, a[i].monoisotopicMz);
    const double factor = r[i].rtSigma / a[i].rtSigma;
    lowest = std::min(lowest, factor);
    highest = std::max(highest, factor);
  }
  EXPECT_GE(lowest, 0.5);
  EXPECT_LE(highest, 3.0);
  EXPECT_GT(highest - lowest, 1.0);
}

// Each partner is a second compound beside a regular feature: same charge and elution, its m/z
// the drawn ppm away, both in one group; the other features stay as they were, and the apex
// spectrum holds the two monoisotopic lines apart.
TEST(QdxPeakShapes, NearIsobarsEluteWithTheirPartnerAFewPpmAway) {
  Options o = fixtures::small();
  o.isobarPartners = 5;
  o.isobarPpmMin = 12.0;
  o.isobarPpmMax = 15.0;
  const qdxsynth::Synthesizer s(o);
  const auto& features = s.plannedTruth().features;
  std::vector<double> others;
  std::size_t partners = 0;
  for (const synthcommon::FeatureTruth& p : features) {
    if (p.kind != "isobar") {
      others.push_back(p.monoisotopicMz);
      continue;
    }
    ++partners;
    const auto main = std::find_if(features.begin(), features.end(), [&p](const synthcommon::FeatureTruth& f) {
      return f.group == p.group && f.id != p.id;
    });
    ASSERT_NE(main, features.end());
    EXPECT_EQ(main->kind, synthcommon::kKindRegular);
    EXPECT_EQ(main->charge, p.charge);
    EXPECT_EQ(main->rtApex, p.rtApex);
    EXPECT_EQ(main->rtSigma, p.rtSigma);
    const double ppm = std::abs(p.monoisotopicMz - main->monoisotopicMz) / main->monoisotopicMz * 1e6;
    EXPECT_GE(ppm, 12.0);
    EXPECT_LE(ppm, 15.0);
    // The apex spectrum: one line at each monoisotopic m/z.
    std::uint32_t apexSpectrum = 0;
    for (std::uint32_t id = 1; id <= s.spectrumCount(); ++id) {
      const auto d = s.spectrum(id);
      if (d.msLevel == 0 && (apexSpectrum == 0 || std::abs(d.rt - p.rtApex) < std::abs(s.spectrum(apexSpectrum).rt - p.rtApex))) {
        apexSpectrum = id;
      }
    }
    const qdxsynth::LinePeaks lines = s.linePeaks(apexSpectrum);
    for (const double mz : {main->monoisotopicMz, p.monoisotopicMz}) {
      std::size_t near = 0;
      for (double position : lines.position) {
        near += std::abs(s.storedIndexToMz(apexSpectrum, position) - mz) / mz * 1e6 < 4.0;
      }
      EXPECT_EQ(near, 1u) << mz;
    }
  }
  EXPECT_EQ(partners, 5u);
  std::vector<double> plain;
  const qdxsynth::Synthesizer plainSynth(fixtures::small());  // outlives the loop over its truth
  for (const auto& f : plainSynth.plannedTruth().features) plain.push_back(f.monoisotopicMz);
  std::sort(others.begin(), others.end());
  std::sort(plain.begin(), plain.end());
  EXPECT_EQ(others, plain);
}

// A line of n counts lies off its true m/z by a scatter of sigma_ppm / sqrt(n): the peak's own
// sigma by default (FWHM / 2.3548, 8.49 ppm at resolving power 50,000), the option's ppm with it.
TEST(QdxPeakShapes, CentroidScatterFallsWithTheSquareRootOfTheCounts) {
  struct Case {
    double option;
    double expected;  // ppm at one count
  };
  for (const Case c : {Case{0.0, 1.0e6 / 50000.0 / 2.3548200450309493}, Case{110.0, 110.0}}) {
    SCOPED_TRACE(c.option);
    Options o = lone();
    o.centroidScatterPpm = c.option;
    const qdxsynth::Synthesizer s(o);
    const synthcommon::FeatureTruth& f = s.plannedTruth().features.at(0);
    double sum = 0.0;
    std::size_t n = 0;
    for (std::uint32_t id = 1; id <= s.spectrumCount(); ++id) {
      if (s.spectrum(id).msLevel != 0) continue;
      const qdxsynth::LinePeaks lines = s.linePeaks(id);
      for (std::size_t i = 0; i < lines.position.size(); ++i) {
        // Lines of 100 counts or more scatter by 11 ppm at most: 6 sigma stay inside 70 ppm.
        if (lines.intensity[i] < 100.0) continue;
        const double mz = s.storedIndexToMz(id, lines.position[i]);
        for (double isotope : f.isotopes.mz) {
          const double ppm = (mz - isotope) / isotope * 1e6;
          if (std::abs(ppm) < 70.0) {
            const double z = ppm * std::sqrt(lines.intensity[i]);
            sum += z * z;
            ++n;
          }
        }
      }
    }
    ASSERT_GT(n, 150u);
    EXPECT_NEAR(std::sqrt(sum / static_cast<double>(n)) / c.expected, 1.0, 0.15);
  }
}

}  // namespace

namespace {

// A feature's own-line counts are those on centroid lines it dominates: a partner closer than
// half a peak width shares the stronger partner's lines (the weaker keeps few counts of its own),
// one three half-widths away keeps its lines apart.
TEST(QdxPeakShapes, AWeakPartnerInsideHalfAPeakWidthHasFewCountsOnLinesOfItsOwn) {
  struct Case {
    double ppmMin, ppmMax;
    bool shared;
  };
  const Case cases[] = {{4.0, 5.0, true}, {30.0, 35.0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.ppmMin) + "-" + std::to_string(c.ppmMax) + " ppm");
    Options o = fixtures::small();
    o.denseFeatures = 0;
    o.noisePeaks = 0.0;
    o.isobarPartners = 3;
    o.isobarPpmMin = c.ppmMin;
    o.isobarPpmMax = c.ppmMax;
    fixtures::Written w(o);
    const auto& features = w.result.truth.features;
    std::size_t pairs = 0;
    for (const synthcommon::FeatureTruth& p : features) {
      if (p.kind != "isobar") continue;
      const auto main = std::find_if(features.begin(), features.end(), [&p](const synthcommon::FeatureTruth& f) {
        return f.group == p.group && f.id != p.id;
      });
      ASSERT_NE(main, features.end());
      ++pairs;
      const synthcommon::FeatureTruth& weaker = main->observedIntensity < p.observedIntensity ? *main : p;
      const synthcommon::FeatureTruth& stronger = &weaker == &p ? *main : p;
      ASSERT_GT(weaker.observedIntensity, 0u);
      EXPECT_LE(weaker.ownLineIntensity, weaker.observedIntensity);
      EXPECT_LE(stronger.ownLineIntensity, stronger.observedIntensity);
      EXPECT_EQ(2 * weaker.ownLineIntensity < weaker.observedIntensity, c.shared)
          << "feature " << weaker.id << ": " << weaker.ownLineIntensity << " of " << weaker.observedIntensity
          << " counts on its own lines";
      EXPECT_GT(2 * stronger.ownLineIntensity, stronger.observedIntensity) << "feature " << stronger.id;
    }
    EXPECT_EQ(pairs, 3u);
  }
}

}  // namespace
