/*
 * Runs the generator on variations of one small option set and checks that each option has its
 * intended effect. Some tests write an acquisition and read it back through the plain reader,
 * comparing it with the truth the generator reports; others look only at the plan held by a
 * Synthesizer or at what validate refuses. The last one writes the seed files and puts the array
 * seeds through the plain decoders. Tests that vary an option start from fixtures::small(), so the
 * counts expected here depend on that fixture.
 */
#include "fixtures.hpp"

#include <qdxsynth/seeds.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using qdxsynth::Options;

/// What the LC-MS checks look at: the MS1 spectra with a line block.
struct Ms1Summary {
  std::size_t lineSpectra = 0;
  std::set<int> polarities;
  std::set<int> acquisitionModes;
  double lowSpread = 0.0;
  double highSpread = 0.0;
};

Ms1Summary summarise(const plain::Acquisition& a) {
  Ms1Summary s;
  // The limits start far outside any m/z so that the first spectrum replaces them. If no spectrum
  // is counted, both spreads come out as -2e9, so they mean something only beside a non-zero
  // lineSpectra.
  double lowMin = 1e9, lowMax = -1e9, highMin = 1e9, highMax = -1e9;
  for (const plain::QuickInfoRecord& q : a.quick) {
    if (q.msLevel != 0 || a.blockOf(q.spectrum, 0x1002) == 0) continue;
    ++s.lineSpectra;
    s.polarities.insert(q.polarity);
    s.acquisitionModes.insert(q.acquisitionMode);
    // Rounding to whole m/z keeps small calibration differences between spectra out of the spread,
    // though two values on either side of a half can still differ by 1.
    const double low = std::round(plain::blobIndexToMz(q.blob, q.firstPosition));
    const double high = std::round(plain::blobIndexToMz(q.blob, q.lastPosition));
    lowMin = std::min(lowMin, low);
    lowMax = std::max(lowMax, low);
    highMin = std::min(highMin, high);
    highMax = std::max(highMax, high);
  }
  s.lowSpread = lowMax - lowMin;
  s.highSpread = highMax - highMin;
  return s;
}

TEST(QdxScenarios, SwitchesBreakExactlyTheirLcmsCheck) {
  {
    fixtures::Written w(fixtures::small());
    const Ms1Summary s = summarise(*w.files);
    // Comes first because the upper limits on the spreads would also hold if no spectrum had been
    // counted.
    EXPECT_GE(s.lineSpectra, 20u);
    EXPECT_EQ(s.polarities, (std::set<int>{0}));
    EXPECT_EQ(s.acquisitionModes, (std::set<int>{1}));
    EXPECT_LE(s.lowSpread, 1.0);
    EXPECT_LE(s.highSpread, 1.0);
  }
  // The options are reset to the fixture before each switch, so every expectation below sees one
  // change at a time.
  Options o = fixtures::small();
  o.secondAcquisitionMode = true;
  EXPECT_EQ(summarise(*fixtures::Written(o).files).acquisitionModes, (std::set<int>{1, 2}));
  o = fixtures::small();
  o.spreadMzRange = true;
  const Ms1Summary spread = summarise(*fixtures::Written(o).files);
  // Both ends are whole numbers after rounding, so their difference is exact and can be compared
  // without a tolerance.
  EXPECT_EQ(spread.lowSpread, 2.0);
  EXPECT_LE(spread.highSpread, 1.0);
  o = fixtures::small();
  o.singleMs1LineSpectrum = true;
  EXPECT_EQ(summarise(*fixtures::Written(o).files).lineSpectra, 1u);
  o = fixtures::small();
  o.polarity = qdxsynth::Polarity::Mixed;
  EXPECT_EQ(summarise(*fixtures::Written(o).files).polarities, (std::set<int>{0, 1}));
}

/// Strongest line within 5 ppm of an m/z (0 when none).
double lineNear(const plain::LineSpectrum& line, const plain::Bytes& blob, double mz, double* found = nullptr) {
  // Starting from 0 with a strict comparison means a line of zero intensity never matches and the
  // first of equal lines is kept. The window scales with the m/z: at 400 it is 0.002 to either
  // side.
  double best = 0.0;
  for (std::size_t i = 0; i < line.position.size(); ++i) {
    const double m = plain::blobIndexToMz(blob, line.position[i]);
    if (std::abs(m - mz) <= 5e-6 * mz && line.intensity[i] > best) {
      best = line.intensity[i];
      // Written only on a match, so the caller's value stays as it was when no line is near.
      if (found) *found = m;
    }
  }
  return best;
}

TEST(QdxScenarios, CalibrantsStandOutWhereTheRecalibrationLooksForThem) {
  for (const auto mode : {qdxsynth::CalibrantMode::Segment, qdxsynth::CalibrantMode::Throughout}) {
    SCOPED_TRACE(qdxsynth::toString(mode));
    Options o = fixtures::small();
    o.calibrants = mode;
    // Moves the stored m/z away from the true one, by 0.0015 at m/z 500, so the checks below can
    // tell storedMz from mz.
    o.mzShiftPpm = 3.0;
    fixtures::Written w(o);
    const auto& t = w.result.truth;
    ASSERT_GE(t.calibrants.size(), 8u);  // enough for every default calibration model
    std::size_t spectra = 0;
    for (std::size_t i = 0; i < t.frames.size(); ++i) {
      const synthcommon::FrameTruth& f = t.frames[i];
      // In Segment mode only the MS1 frames of segment 1 carry calibrants; in Throughout mode
      // every MS1 frame does.
      const bool carries = f.msmsType == 0 && (mode == qdxsynth::CalibrantMode::Throughout || f.segment == 1);
      if (!carries) {
        EXPECT_EQ(f.calibrantIntensity, 0u);
        continue;
      }
      ++spectra;
      const plain::LineSpectrum line = plain::readLine(w.files->main, w.files->blockOf(f.id, 0x1002));
      // The block is looked up by frame id but the blob by position, so the quick info records
      // must be in the same order as the truth frames, one for each.
      const plain::Bytes& blob = w.files->quick[i].blob;
      double base = *std::max_element(line.intensity.begin(), line.intensity.end());
      for (const synthcommon::CalibrantTruth& c : t.calibrants) {
        // Stays 0 if no line is found, which puts the deviation below at -1e6 ppm, so that check
        // fails as well.
        double measured = 0.0;
        // Above the default intensity threshold (5000) of the recalibration, at the stored m/z.
        EXPECT_GT(lineNear(line, blob, c.storedMz, &measured), 5000.0) << c.name << " in spectrum " << f.id;
        EXPECT_NEAR((measured - c.storedMz) / c.storedMz * 1e6, 0.0, 0.5) << c.name;
        EXPECT_NEAR((c.storedMz - c.mz) / c.mz * 1e6, 3.0, 1e-6);
      }
      if (mode == qdxsynth::CalibrantMode::Segment) {
        // Calibration spectra hold calibrants and noise only: the base peak is a calibrant.
        bool baseIsCalibrant = false;
        // Exact equality works here because lineNear returns one of the stored intensities
        // unchanged, and base is taken from the same vector.
        for (const auto& c : t.calibrants) baseIsCalibrant |= lineNear(line, blob, c.storedMz) == base;
        EXPECT_TRUE(baseIsCalibrant) << f.id;
      }
    }
    // Guards against a loop that passes because it skipped the frames it was meant to check.
    EXPECT_GE(spectra, mode == qdxsynth::CalibrantMode::Segment ? 8u : 20u);
    EXPECT_LE(std::stod(t.infoValue("calibrant-rt-begin")), t.frames.front().time + 1e-9);
  }
}

TEST(QdxScenarios, SpectraWithoutAPrecursorAreNotAcquired) {
  // Two features and none of the special kinds leave few precursors to pick, so most chances for
  // an MS/MS spectrum have nothing to fill them.
  Options o = fixtures::small();
  o.features = 2;
  o.interleavedPairs = 0;
  o.weakFeatures = 0;
  o.denseFeatures = 0;
  const qdxsynth::Synthesizer s(o);
  EXPECT_LE(s.plannedTruth().precursors.size(), 2u);
  std::uint32_t ms1 = 0, msms = 0;
  // Spectrum ids start at 1, so the count itself is the last valid id.
  for (std::uint32_t id = 1; id <= s.spectrumCount(); ++id) {
    const qdxsynth::SpectrumDescription d = s.spectrum(id);
    (d.msLevel == 0 ? ms1 : msms)++;
    if (d.msLevel != 0) {
      EXPECT_NE(d.precursor, 0u);
      EXPECT_EQ(s.spectrum(d.parent).msLevel, 0);
    }
  }
  EXPECT_EQ(ms1, 40u);
  // Together with the non-zero precursor check above, this ties the number of MS/MS spectra to the
  // plan: no spare ones are added and the MS1 count stays at 40.
  EXPECT_EQ(msms, s.plannedTruth().precursors.size());
}

// Compounds with envelopes of their own are planted as regular features with exactly those
// envelopes (shares normalised), after the drafted ones; envelopes that cannot be planted are
// refused naming the compound.
TEST(QdxScenarios, CompoundsArePlantedWithTheirOwnEnvelopes) {
  Options o = fixtures::small();
  // Each compound is a charge, its m/z values and their shares. The shares 2, 1, 1 sum to 4 and
  // become 0.5, 0.25, 0.25; 1 and 3 become 0.25 and 0.75. These fractions are exact in binary, so
  // the vectors below can be compared with ==.
  o.compounds = {{1, {300.0, 301.0, 302.0}, {2.0, 1.0, 1.0}}, {2, {500.0, 500.5}, {1.0, 3.0}}};
  // Differs from o only in having no compounds, so any extra feature in the first plan comes from
  // them. It is also the valid base for the refused cases further down.
  const Options plain = [&o] {
    Options p = o;
    p.compounds.clear();
    return p;
  }();
  const qdxsynth::Synthesizer with(o);
  const qdxsynth::Synthesizer without(plain);
  ASSERT_EQ(with.plannedTruth().features.size(), without.plannedTruth().features.size() + 2);
  std::size_t seen = 0;
  for (const synthcommon::FeatureTruth& f : with.plannedTruth().features) {
    if (f.isotopes.mz == std::vector<double>{300.0, 301.0, 302.0}) {
      EXPECT_EQ(f.charge, 1);
      EXPECT_DOUBLE_EQ(f.monoisotopicMz, 300.0);
      EXPECT_EQ(f.isotopes.fraction, (std::vector<double>{0.5, 0.25, 0.25}));
      ++seen;
    } else if (f.isotopes.mz == std::vector<double>{500.0, 500.5}) {
      EXPECT_EQ(f.charge, 2);
      EXPECT_EQ(f.isotopes.fraction, (std::vector<double>{0.25, 0.75}));
      ++seen;
    }
  }
  EXPECT_EQ(seen, 2u);

  // Each case pairs one faulty compound with words the error message has to contain.
  struct Bad {
    qdxsynth::PlantedCompound compound;
    const char* problem;
  } const bad[] = {
      {{0, {300.0}, {1.0}}, "charge"},
      {{1, {}, {}}, "m/z values"},
      {{1, {300.0, 301.0}, {1.0}}, "as many shares"},
      {{1, {301.0, 300.0}, {1.0, 1.0}}, "ascend"},
      {{1, {o.mzHigh + 1.0}, {1.0}}, "acquired range"},
      {{1, {300.0}, {-1.0}}, "not negative"},
      {{1, {300.0, 301.0}, {0.0, 0.0}}, "all be zero"},
  };
  for (const Bad& b : bad) {
    Options wrong = plain;
    // A valid compound goes first, so the message must name the second one, counted from 1, and
    // not merely the first in the list.
    wrong.compounds = {{1, {300.0}, {1.0}}, b.compound};
    try {
      qdxsynth::validate(wrong);
      // Reached only if validate returns normally; it records the failure and lets the remaining
      // cases run.
      ADD_FAILURE() << b.problem << ": accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find("compound 2"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(b.problem), std::string::npos) << e.what();
    }
  }
}

TEST(QdxSeeds, CorporaOfEveryKindDecode) {
  qarn::test_support::TempDir dir("qdx-synth-seeds");
  const std::filesystem::path root = dir.path().string();
  const std::uint64_t files = qdxsynth::writeSeeds(fixtures::small(), root);
  EXPECT_GT(files, 60u);
  std::uint64_t counted = 0;
  for (const char* folder : {"blocks", "variable-tables", "vlc", "vli2", "zlib", "calibration-blobs"}) {
    ASSERT_TRUE(std::filesystem::is_directory(root / folder)) << folder;
    for (const auto& e : std::filesystem::directory_iterator(root / folder)) {
      ++counted;
      const plain::Bytes b = plain::readBytes(e.path());
      const std::string f = folder;
      if (f == "vlc") {
        // The decoder throws on a count mismatch or an unknown code, so not throwing also means
        // the decoded length agrees with the header.
        EXPECT_NO_THROW(plain::decodeVlc(b)) << e.path();
      } else if (f == "vli2") {
        EXPECT_NO_THROW(plain::decodeVli2(b)) << e.path();
      } else if (f == "zlib") {
        EXPECT_NO_THROW(plain::inflateAll(b)) << e.path();
      }
      if (f == "blocks" || f == "variable-tables") {
        ASSERT_GE(b.size(), 8u) << e.path();
        // Offset 6 is the version field of a block header, as blockAt reads it; the size check
        // above keeps this read inside the file.
        EXPECT_EQ(plain::le16(b, 6), 0xBFA0) << e.path();
      }
    }
  }
  // Only the six folders are counted, so a seed written anywhere else, or missing from them, makes
  // the totals differ.
  EXPECT_EQ(counted, files);
  EXPECT_EQ(plain::readBytes(root / "calibration-blobs" / "tof1.bin").size(), 68u);
  EXPECT_TRUE(plain::readBytes(root / "calibration-blobs" / "empty.bin").empty());
}

}  // namespace
