/*
 * Checks that the truth returned by the synthesizer agrees with the store written beside it.
 * Positions are measured by decoding a frame near each apex and converting bins and scans with the
 * stored calibration, then compared with the planted values. Further tests check the relations
 * that define paired, weak and dense features, the signal-to-noise values and the bookkeeping of
 * counts by source. The last one loads the truth file from disk and compares it with the copy in
 * memory.
 */
#include "fixtures.hpp"

#include <synthcommon/truth_file.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

namespace {

using synthcommon::FeatureTruth;
using tdfsynth::Options;

/// The m/z and 1/K0 centroid of one isotope peak of a feature at its apex frame, read with the
/// store's own calibration rows and the frame's temperatures.
struct Centroid {
  double mz = 0.0;
  double oneOverK0 = 0.0;
  // Summed intensity of the matching peaks. Zero means nothing matched, and the two positions then
  // keep their 0.0.
  double counts = 0.0;
};

// Takes the intensity-weighted mean over all scans of one frame, choosing peaks by m/z alone.
// Another feature at the same m/z would therefore be averaged in, whatever its mobility. The
// caller passes expectedMz with any calibration shift already applied.
Centroid centroidAtApex(fixtures::Written& w, const synthcommon::FeatureTruth& f, std::size_t isotope,
                        double expectedMz) {
  CppSQLite3DB& db = *w.db;
  const plain::MzRow mz = plain::readMzRow(
      db, "SELECT DigitizerTimebase, DigitizerDelay, T1, T2, dC1, dC2, C0, C1, C2, C3, C4 FROM MzCalibration WHERE Id = 1");
  const plain::MobilityRow mobility =
      plain::readMobilityRow(db, "SELECT C0, C1, C2, C3, C4, C5, C6, C7, C8, C9 FROM TimsCalibration WHERE Id = 1");
  // The MS1 frame closest to the apex.
  CppSQLite3Query q = db.execQuery(
      "SELECT Id, T1, T2 FROM Frames WHERE MsMsType = 0 ORDER BY abs(Time - " + std::to_string(f.rtApex) +
      ") LIMIT 1");
  // The query sorts MS1 frames by distance in time from the apex and keeps the nearest. Its own T1
  // and T2 are needed because the index-to-m/z conversion depends on the temperatures of the
  // frame.
  const long long frameId = q.getInt64Field(0);
  const double t1 = q.getFloatField(1);
  const double t2 = q.getFloatField(2);
  const tdfsynth::FramePeaks frame = w.frame(frameId);
  Centroid c;
  double mzSum = 0.0;
  double kSum = 0.0;
  for (std::uint32_t s = 0; s < frame.numScans; ++s) {
    // Mobility depends on the scan number alone, so one conversion serves all peaks of the scan.
    const double k = mobility.oneOverK0(s);
    for (const auto& p : frame.scan(s)) {
      const double m = mz.indexToMz(p.index, t1, t2);
      // The window is relative: 25 ppm at m/z 800 is 0.02, far narrower than the spacing of
      // roughly 1/z between isotope peaks at ordinary charges.
      if (std::abs(m - expectedMz) / expectedMz < 25e-6) {
        mzSum += m * p.intensity;
        kSum += k * p.intensity;
        c.counts += p.intensity;
      }
    }
  }
  (void)isotope;
  // Without a match the division would be 0/0 and give NaN.
  if (c.counts > 0) {
    c.mz = mzSum / c.counts;
    c.oneOverK0 = kSum / c.counts;
  }
  return c;
}

// One calibration variant. The name becomes the suffix of the test name, so it must be unique and
// limited to letters, digits and underscores.
struct ShiftCase {
  const char* name;
  double mzPpm;
  double mobilityPercent;
  tdfsynth::MzModel model;
};

void PrintTo(const ShiftCase& c, std::ostream* os) { *os << c.name; }

class SynthPlantedPositions : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(SynthPlantedPositions, StrongFeaturesSitWhereTheTruthAndTheStoredCalibrationPutThem) {
  Options o;
  o.seed = 5;
  o.features = 10;
  // Pairs and weak features are switched off so that the truth holds just the ten strong features
  // counted at the end.
  o.mobilityPairs = 0;
  o.interleavedPairs = 0;
  o.weakFeatures = 0;
  o.intensityMin = 2.0e4;
  o.intensityMax = 5.0e4;
  o.mzShiftPpm = GetParam().mzPpm;
  o.mobilityShiftPercent = GetParam().mobilityPercent;
  o.mzModel = GetParam().model;
  o.temperatureDrift = 1.0;  // compensation moves m/z by up to about 20 ppm
  fixtures::Written w(o);
  // The store is expected to read truth times factor. A shift of 12 ppm gives 1.000012, moving m/z
  // 600 to 600.0072; a mobility shift of 1.5 percent gives 1.015.
  const double mzFactor = 1.0 + o.mzShiftPpm * 1e-6;
  const double kFactor = 1.0 + o.mobilityShiftPercent / 100.0;
  int checked = 0;
  for (const synthcommon::FeatureTruth& f : w.result.truth.features) {
    const auto& iso = f.isotopes;
    // Index of the most abundant isotope, which gives the centroid the most counts.
    const std::size_t best = static_cast<std::size_t>(
        std::max_element(iso.fraction.begin(), iso.fraction.end()) - iso.fraction.begin());
    const Centroid c = centroidAtApex(w, f, best, iso.mz[best] * mzFactor);
    // A centroid of few counts scatters too much for the tolerances below, and an empty one would
    // report position 0.
    ASSERT_GT(c.counts, 50.0) << "feature " << f.id;
    // Deviation in ppm from the shifted position. The tolerance of 3 is below both planted shifts
    // of 12 and -7, so a shift left out of the calibration would fail here.
    EXPECT_NEAR((c.mz / (iso.mz[best] * mzFactor) - 1.0) * 1e6, 0.0, 3.0) << "feature " << f.id;
    // The tolerance is absolute. At 1/K0 of 1.0, the planted 1.5 percent amounts to 0.015, well
    // above 0.004.
    EXPECT_NEAR(c.oneOverK0, f.oneOverK0Apex * kFactor, 0.004) << "feature " << f.id;
    ++checked;
  }
  // Keeps the test from passing on an empty feature list.
  EXPECT_EQ(checked, 10);
}

INSTANTIATE_TEST_SUITE_P(Calibrations, SynthPlantedPositions,
                         ::testing::Values(ShiftCase{"exact", 0.0, 0.0, tdfsynth::MzModel::Tof1},
                                           ShiftCase{"shifted", 12.0, 1.5, tdfsynth::MzModel::Tof1},
                                           ShiftCase{"tof2", -7.0, -1.0, tdfsynth::MzModel::Tof2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SynthPlantedKinds, HardCasesHaveTheirDefiningProperties) {
  Options o;
  o.seed = 11;
  o.frames = 60;
  o.features = 6;
  o.mobilityPairs = 3;
  o.interleavedPairs = 3;
  o.weakFeatures = 4;
  o.denseFeatures = 300;
  o.denseWindowSeconds = 1.0;
  fixtures::Written w(o);
  // Both maps hold pointers into the feature vector of w, so w must outlive them and the vector
  // must not change.
  std::map<std::string, std::vector<const synthcommon::FeatureTruth*>> byKind;
  std::map<std::uint32_t, std::vector<const synthcommon::FeatureTruth*>> byGroup;
  // Starts above any real intensity and ends as the lowest intensity among the features that are
  // not weak.
  double weakest = 1e300;
  for (const synthcommon::FeatureTruth& f : w.result.truth.features) {
    byKind[f.kind].push_back(&f);
    // Group 0 marks a feature without a partner; sharing one entry, such features would break the
    // check for two members per group.
    if (f.group != 0) {
      byGroup[f.group].push_back(&f);
    }
    if (f.kind != synthcommon::kKindWeak) {
      weakest = std::min(weakest, f.intensity);
    }
  }
  EXPECT_EQ(byKind[synthcommon::kKindRegular].size(), 6u);
  EXPECT_EQ(byKind[synthcommon::kKindMobilityPair].size(), 6u);
  EXPECT_EQ(byKind[synthcommon::kKindInterleaved].size(), 6u);
  EXPECT_EQ(byKind[synthcommon::kKindWeak].size(), 4u);
  EXPECT_EQ(byKind[synthcommon::kKindDense].size(), 300u);
  // Three mobility pairs and three interleaved pairs give six groups of two features.
  ASSERT_EQ(byGroup.size(), 6u);
  for (const auto& [group, members] : byGroup) {
    ASSERT_EQ(members.size(), 2u);
    const synthcommon::FeatureTruth& a = *members[0];
    const synthcommon::FeatureTruth& b = *members[1];
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_DOUBLE_EQ(a.rtApex, b.rtApex) << "co-eluting";
    if (a.kind == synthcommon::kKindMobilityPair) {
      EXPECT_EQ(a.charge, b.charge);
      // The partners nearly coincide in m/z, about 0.0024 apart at m/z 800, so the mobility gap
      // checked next is what separates them.
      EXPECT_LE(std::abs(a.monoisotopicMz - b.monoisotopicMz) / a.monoisotopicMz, 3.01e-6);
      EXPECT_GE(std::abs(a.oneOverK0Apex - b.oneOverK0Apex), 0.015);
      EXPECT_LE(std::abs(a.oneOverK0Apex - b.oneOverK0Apex), 0.05);
    } else {
      // The order of the two members is not assumed; they are sorted by charge.
      const synthcommon::FeatureTruth& low = a.charge < b.charge ? a : b;
      const synthcommon::FeatureTruth& high = a.charge < b.charge ? b : a;
      EXPECT_EQ(high.charge, 2 * low.charge);
      // Every second peak of the 2z envelope lies on a peak of the z envelope.
      EXPECT_NEAR(high.isotopes.mz[1], low.isotopes.mz[1], 1e-9);
      // With charge 2 at 500.0 and 500.5, the charge 4 envelope starts halfway at 500.25 and its
      // next peak falls on 500.5.
      EXPECT_NEAR(high.isotopes.mz[0], 0.5 * (low.isotopes.mz[0] + low.isotopes.mz[1]), 1e-9);
    }
  }
  for (const synthcommon::FeatureTruth* f : byKind[synthcommon::kKindWeak]) {
    // Even the strongest weak feature must stay below the faintest feature of the other kinds.
    EXPECT_LT(f->intensity, weakest);
  }
  // The dense features crowd into one window: most MS1 frames of it see hundreds of features.
  double middle = 0.0;
  // Mean apex time of the dense features; the divisor is their count as configured above.
  for (const synthcommon::FeatureTruth* f : byKind[synthcommon::kKindDense]) {
    middle += f->rtApex / 300.0;
  }
  int active = 0;
  // Counts features of all kinds whose apex lies within two of their own elution widths from that
  // mean. More than 200 of the 322 must overlap there.
  for (const synthcommon::FeatureTruth& f : w.result.truth.features) {
    active += std::abs(f.rtApex - middle) < 2.0 * f.rtSigma ? 1 : 0;
  }
  EXPECT_GT(active, 200);
}

TEST(SynthPlantedKinds, WeakFeaturesBesideANeighbourCoEluteAtTheirShareOfItsCounts) {
  Options o;
  o.seed = 5;
  o.frames = 60;
  o.features = 20;
  o.mobilityPairs = 0;
  o.interleavedPairs = 0;
  o.weakFeatures = 12;
  o.denseFeatures = 20;
  // For a neighbour of 10000 counts, these ratios allow a weak feature between 40 and 250 counts.
  o.weakRatioMin = 1.0 / 250.0;
  o.weakRatioMax = 1.0 / 40.0;
  fixtures::Written w(o);
  const auto& features = w.result.truth.features;
  std::size_t weak = 0;
  for (const synthcommon::FeatureTruth& f : features) {
    if (f.kind != synthcommon::kKindWeak) {
      continue;
    }
    ++weak;
    // Its neighbour: a regular or dense feature with the same elution, within 2 in m/z.
    const auto neighbour = std::find_if(features.begin(), features.end(), [&](const synthcommon::FeatureTruth& n) {
      return (n.kind == synthcommon::kKindRegular || n.kind == synthcommon::kKindDense) && n.rtApex == f.rtApex &&
             n.rtSigma == f.rtSigma && std::abs(n.monoisotopicMz - f.monoisotopicMz) <= 1.8 + 1e-9 &&
             f.intensity >= n.intensity / 250.0 * (1 - 1e-9) && f.intensity <= n.intensity / 40.0 * (1 + 1e-9);
    });
    ASSERT_NE(neighbour, features.end()) << "weak feature " << f.id;
    EXPECT_GE(std::abs(neighbour->monoisotopicMz - f.monoisotopicMz), 0.2);
    const double shift = std::abs(neighbour->oneOverK0Apex - f.oneOverK0Apex);
    // The mobility offset lies between one and three peak widths, so the two overlap partly
    // without coinciding.
    EXPECT_GE(shift, 1.0 * o.oneOverK0Sigma - 1e-12);
    EXPECT_LE(shift, 3.0 * o.oneOverK0Sigma + 1e-12);
    // No isotope peak of its own sits on one of the neighbour's.
    for (std::size_t j = 0; j < std::min<std::size_t>(4, f.isotopes.mz.size()); ++j) {
      for (std::size_t k = 0; k < std::min<std::size_t>(6, neighbour->isotopes.mz.size()); ++k) {
        EXPECT_GE(std::abs(f.isotopes.mz[j] - neighbour->isotopes.mz[k]), 0.03) << f.id;
      }
    }
    EXPECT_GT(f.signalToNoise, 0.0);
  }
  EXPECT_EQ(weak, 12u);
}

TEST(SynthPlantedKinds, SignalToNoiseIsTheApexBinOverTheNoiseMean) {
  Options o;
  o.seed = 8;
  o.weakSignalToNoise = 6.0;
  o.noiseIntensityMean = 2.0;
  fixtures::Written w(o);
  for (const synthcommon::FeatureTruth& f : w.result.truth.features) {
    if (f.kind == synthcommon::kKindWeak) {
      // Weak features are scaled to hit the requested ratio exactly, while the others merely have
      // to exceed it.
      EXPECT_NEAR(f.signalToNoise, 6.0, 1e-9) << f.id;
    } else {
      EXPECT_GT(f.signalToNoise, 6.0) << f.id;
    }
  }
  // Twice the counts, twice the signal-to-noise.
  o.intensityMin *= 2.0;
  o.intensityMax *= 2.0;
  fixtures::Written twice(o);
  for (std::size_t i = 0; i < twice.result.truth.features.size(); ++i) {
    const synthcommon::FeatureTruth& f = twice.result.truth.features[i];
    if (f.kind != synthcommon::kKindWeak) {
      EXPECT_NEAR(f.signalToNoise, 2.0 * w.result.truth.features[i].signalToNoise, 1e-9 * f.signalToNoise);
    }
  }
}

TEST(SynthPlantedCounts, FrameSumsSplitBySourceAndFeatureCountsAddUp) {
  Options o;
  o.seed = 3;
  o.calibrationSegment = true;
  o.frames = 40;
  fixtures::Written w(o);
  const synthcommon::Truth& t = w.result.truth;
  std::uint64_t featureTotal = 0;
  for (const auto& f : t.frames) {
    // The four sources must account for the whole sum, with no count lost or attributed twice; the
    // next check ties the same sum to the Frames row.
    EXPECT_EQ(f.summedIntensity, f.noiseIntensity + f.featureIntensity + f.fragmentIntensity + f.calibrantIntensity)
        << "frame " << f.id;
    EXPECT_EQ(f.summedIntensity,
              static_cast<std::uint64_t>(plain::integer(*w.db, "SELECT SummedIntensities FROM Frames WHERE Id = " +
                                                                    std::to_string(f.id))));
    // With the calibration segment enabled, segment 1 holds the calibration frames. Calibrant
    // counts must appear there and nowhere else, and feature counts just in MS1 frames outside it.
    const bool calibration = f.segment == 1;
    EXPECT_EQ(f.calibrantIntensity > 0, calibration) << "frame " << f.id;
    EXPECT_EQ(f.featureIntensity > 0, !calibration && f.msmsType == 0) << "frame " << f.id;
    if (f.msmsType == 0) {
      EXPECT_EQ(f.fragmentIntensity, 0u);
    }
    featureTotal += f.featureIntensity;
  }
  std::uint64_t observed = 0;
  for (const auto& f : t.features) {
    observed += f.observedIntensity;
    // Poisson counts around the expectation.
    EXPECT_NEAR(static_cast<double>(f.observedIntensity), f.intensity, 6.0 * std::sqrt(f.intensity) + 5.0)
        << "feature " << f.id;
  }
  // Adding up by feature and by frame must give the same total.
  EXPECT_EQ(observed, featureTotal);
}

TEST(SynthTruthFile, LiesBesideTheDirectoryAndReadsBackAsWritten) {
  // A .d ending is replaced, with or without a trailing slash; a name without it is kept whole and
  // extended.
  EXPECT_EQ(synthcommon::truthPathFor("/data/run7.d"), std::filesystem::path("/data/run7.truth.sqlite"));
  EXPECT_EQ(synthcommon::truthPathFor("/data/run7.d/"), std::filesystem::path("/data/run7.truth.sqlite"));
  EXPECT_EQ(synthcommon::truthPathFor("out/plain"), std::filesystem::path("out/plain.truth.sqlite"));

  Options o;
  o.calibrationSegment = true;
  o.calibrationDatabase = true;
  o.damage.nullTimsId = true;
  fixtures::Written w(o);
  EXPECT_EQ(w.result.truthFile.parent_path(), w.result.dDirectory.parent_path());
  const synthcommon::Truth& a = w.result.truth;
  // Read from disk, whereas a is the copy that the synthesizer returned in memory.
  const synthcommon::Truth b = synthcommon::loadTruth(w.result.truthFile);
  EXPECT_EQ(b.info, a.info);
  EXPECT_EQ(b.infoValue("seed"), "1");
  // Size mismatches stop the test because the loops index b by the length of a.
  ASSERT_EQ(b.features.size(), a.features.size());
  for (std::size_t i = 0; i < a.features.size(); ++i) {
    EXPECT_EQ(b.features[i].kind, a.features[i].kind);
    // Exact equality is reasonable for doubles here, as SQLite stores REAL values as 8-byte
    // floating point numbers.
    EXPECT_EQ(b.features[i].monoisotopicMz, a.features[i].monoisotopicMz);
    EXPECT_EQ(b.features[i].observedIntensity, a.features[i].observedIntensity);
    EXPECT_EQ(b.features[i].signalToNoise, a.features[i].signalToNoise);
    EXPECT_EQ(b.features[i].isotopes.mz, a.features[i].isotopes.mz);
    EXPECT_EQ(b.features[i].isotopes.fraction, a.features[i].isotopes.fraction);
  }
  ASSERT_EQ(b.precursors.size(), a.precursors.size());
  for (std::size_t i = 0; i < a.precursors.size(); ++i) {
    EXPECT_EQ(b.precursors[i].frames, a.precursors[i].frames);
    EXPECT_EQ(b.precursors[i].scanNumBegin, a.precursors[i].scanNumBegin);
    EXPECT_EQ(b.precursors[i].storedIsolationMz, a.precursors[i].storedIsolationMz);
  }
  EXPECT_EQ(b.fragments.size(), a.fragments.size());
  EXPECT_EQ(b.calibrants.size(), a.calibrants.size());
  EXPECT_EQ(b.calibrationStates.size(), a.calibrationStates.size());
  ASSERT_EQ(b.frames.size(), a.frames.size());
  // Frame ids start at 1, hence the subtraction for the vector index. The nulled TimsId shows up
  // as -1 in the loaded truth.
  const std::uint32_t damaged = a.damage.at(0).frame;
  EXPECT_EQ(b.frames[damaged - 1].timsId, -1);
  EXPECT_EQ(b.frames[0].summedIntensity, a.frames[0].summedIntensity);
  ASSERT_EQ(b.damage.size(), 1u);
  EXPECT_EQ(b.damage[0].kind, "null-timsid");

  // A path with no file and a database that is not a truth file must both raise an error instead
  // of yielding an empty truth.
  EXPECT_THROW(synthcommon::loadTruth(w.result.dDirectory / "nothing.sqlite"), std::runtime_error);
  EXPECT_THROW(synthcommon::loadTruth(w.result.dDirectory / "analysis.tdf"), std::runtime_error);
}

}  // namespace
