#include "fixtures.hpp"

#include <synthcommon/truth_file.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using qdxsynth::Options;

struct DeterminismCase {
  const char* name;
  qdxsynth::Codec codec;
  std::uint16_t family;
};

void PrintTo(const DeterminismCase& c, std::ostream* os) { *os << c.name; }

class QdxDeterminism : public ::testing::TestWithParam<DeterminismCase> {};

TEST_P(QdxDeterminism, SameSeedSameBytesWithOneOrManyThreads) {
  Options o = fixtures::small();
  o.seed = 4321;
  o.codec = GetParam().codec;
  o.instrumentFamily = GetParam().family;
  o.spectraKind = qdxsynth::SpectraKind::Both;
  o.bins = 20000;
  o.resolvingPower = 5000;
  o.calibrants = qdxsynth::CalibrantMode::Segment;
  o.denseFeatures = 60;
  qarn::test_support::TempDir dir("qdx-synth");
  const auto one = qdxsynth::generate(o, dir.path().string() + "/one.d");
  o.threads = 5;
  const auto many = qdxsynth::generate(o, dir.path().string() + "/many.d");
  o.seed = 4322;
  const auto other = qdxsynth::generate(o, dir.path().string() + "/other.d");
  for (const char* name : {"analysis.qdx", "analysis.qdx_idx", "analysis.qdx_xtr"}) {
    EXPECT_EQ(plain::readBytes(one.dDirectory / name), plain::readBytes(many.dDirectory / name)) << name;
  }
  EXPECT_EQ(plain::readBytes(one.truthFile), plain::readBytes(many.truthFile));
  EXPECT_NE(plain::readBytes(one.dDirectory / "analysis.qdx"), plain::readBytes(other.dDirectory / "analysis.qdx"));
  EXPECT_EQ(one.statistics.spectra, one.truth.frames.size());
}

INSTANTIATE_TEST_SUITE_P(Codecs, QdxDeterminism,
                         ::testing::Values(DeterminismCase{"vlc", qdxsynth::Codec::Vlc, 9},
                                           DeterminismCase{"vli2_ftms", qdxsynth::Codec::Vli2, 512},
                                           DeterminismCase{"zlib_unsupported", qdxsynth::Codec::Zlib, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QdxFiles, BlockSequenceAndNumbering) {
  Options o = fixtures::small();
  o.calibrants = qdxsynth::CalibrantMode::Segment;
  o.segments = 3;
  o.spectraKind = qdxsynth::SpectraKind::Both;
  o.profileEvery = 3;
  o.bins = 20000;
  fixtures::Written w(o);
  const plain::Acquisition& a = *w.files;
  const auto& blocks = a.blocks;
  ASSERT_GE(blocks.size(), 5u);
  EXPECT_EQ(blocks[0].type, 0x3001);
  EXPECT_EQ(blocks[1].type, 0x0024);
  EXPECT_EQ(blocks[2].type, 0x4003);
  EXPECT_EQ(blocks.back().type, 0x5003);
  EXPECT_EQ(blocks.back().offset + 8, a.main.size());
  for (const plain::Block& k : blocks) {
    EXPECT_EQ(k.version, 0xBFA0) << k.offset;
  }

  // Conditions come before the data marker; segments count 1, 2, ...; every spectrum condition
  // names its segment and its number equals the index entry number + 1.
  std::uint32_t segment = 0, conditions = 0;
  bool data = false;
  for (const plain::Block& k : blocks) {
    if (k.type == 0x0008) data = true;
    if (k.type == 0x2001) {
      EXPECT_FALSE(data);
      EXPECT_EQ(plain::le32(a.main, k.offset + 16), ++segment);
    }
    if (k.type == 0x2002) {
      EXPECT_FALSE(data);
      EXPECT_EQ(plain::le32(a.main, k.offset + 12), segment);
      EXPECT_EQ(plain::le32(a.main, k.offset + 16), ++conditions);
    }
    if (k.type == 0x1001 || k.type == 0x1002) {
      EXPECT_TRUE(data);
    }
  }
  EXPECT_EQ(segment, 4u);  // calibration segment and three more
  EXPECT_EQ(conditions, w.result.truth.frames.size());

  std::uint32_t lines = 0, scans = 0;
  for (const plain::IndexEntry& e : a.entries) {
    if (e.type == 0x2002) {
      EXPECT_EQ(plain::blockAt(a.main, e.offset).type, 0x2002);
      EXPECT_EQ(plain::le32(a.main, e.offset + 16), e.entryIndex + 1);
    }
    if (e.type == 0x1002 || e.type == 0x1001) {
      ++(e.type == 0x1002 ? lines : scans);
      EXPECT_EQ(plain::blockAt(a.main, e.offset).type, e.type);
    }
  }
  EXPECT_EQ(lines, conditions);
  EXPECT_EQ(scans, (conditions + 2) / 3);
  EXPECT_EQ(w.result.statistics.profileBlocks, scans);

  ASSERT_EQ(a.quick.size(), conditions);
  for (std::size_t i = 0; i < a.quick.size(); ++i) {
    const plain::QuickInfoRecord& q = a.quick[i];
    const synthcommon::FrameTruth& f = w.result.truth.frames[i];
    EXPECT_EQ(q.spectrum, i + 1);
    EXPECT_DOUBLE_EQ(static_cast<double>(q.ticks) * (100 * 1e-6), f.time);
    EXPECT_EQ(q.msLevel, f.msmsType == 0 ? 0 : 1);
    EXPECT_EQ(q.scanMode, f.msmsType == 0 ? 0 : 2);
    EXPECT_EQ(q.parents.size(), q.msLevel);
    EXPECT_FLOAT_EQ(q.maxIntensity, static_cast<float>(f.maxIntensity));
    if (i > 0) {
      EXPECT_GT(f.time, w.result.truth.frames[i - 1].time);
    }
  }
}

TEST(QdxFiles, LinesAndProfilesMatchThePlan) {
  for (qdxsynth::Codec codec : {qdxsynth::Codec::Vlc, qdxsynth::Codec::Vli2, qdxsynth::Codec::Zlib, qdxsynth::Codec::None}) {
    for (qdxsynth::LineLayout layout : {qdxsynth::LineLayout::Float32, qdxsynth::LineLayout::Float64,
                                        qdxsynth::LineLayout::Float64Positions}) {
      Options o = fixtures::small();
      o.spectra = 30;
      o.codec = codec;
      o.lineLayout = layout;
      o.profileValues = codec == qdxsynth::Codec::Zlib ? qdxsynth::ValueType::Float32 : qdxsynth::ValueType::UInt32;
      o.spectraKind = qdxsynth::SpectraKind::Both;
      o.bins = 20000;
      o.resolvingPower = 5000;
      o.lineExtras = layout != qdxsynth::LineLayout::Float64;
      fixtures::Written w(o);
      const qdxsynth::Synthesizer s(o);
      for (std::uint32_t id = 1; id <= s.spectrumCount(); id += 7) {
        SCOPED_TRACE(qdxsynth::toString(codec) + " layout " + std::to_string(static_cast<int>(layout)) + " spectrum " +
                     std::to_string(id));
        const qdxsynth::LinePeaks planned = s.linePeaks(id);
        const plain::LineSpectrum read = plain::readLine(w.files->main, w.files->blockOf(id, 0x1002));
        ASSERT_EQ(read.position.size(), planned.position.size());
        EXPECT_EQ(read.present.at(18), true);
        EXPECT_EQ(read.present.at(19), o.lineExtras);
        const bool narrow = layout == qdxsynth::LineLayout::Float32;
        for (std::size_t i = 0; i < planned.position.size(); ++i) {
          EXPECT_EQ(read.position[i], narrow ? static_cast<float>(planned.position[i]) : planned.position[i]);
          EXPECT_EQ(read.intensity[i], planned.intensity[i]);
          EXPECT_FLOAT_EQ(static_cast<float>(read.width[i]), static_cast<float>(planned.width[i]));
        }
        const std::vector<double> profile = plain::readProfile(w.files->main, w.files->blockOf(id, 0x1001), w.files->codec);
        const std::vector<double> expected = s.profile(id);
        ASSERT_EQ(profile.size(), o.bins);
        for (std::size_t i = 0; i < profile.size(); ++i) {
          ASSERT_FLOAT_EQ(static_cast<float>(profile[i]), static_cast<float>(expected[i])) << i;
        }
        // The profile holds the line spectrum's counts (lines are centroids of the same ions).
        double lineSum = 0.0, profileSum = 0.0;
        for (double v : planned.intensity) lineSum += v;
        for (double v : profile) profileSum += v;
        EXPECT_NEAR(profileSum, lineSum, 0.01 * lineSum + 5.0);
      }
    }
  }
}

TEST(QdxFiles, StoredCalibrationReadsTheShiftedMz) {
  struct Case {
    const char* name;
    std::uint16_t family;
    int generation;
    bool compensated;
    double driftPpm = 0.0;  // the ions and each spectrum's own calibration drift alike
  };
  for (const Case c : {Case{"tof1", 9, 1, true}, Case{"tof2", 9, 2, true}, Case{"tof1-plain", 3, 1, false},
                       Case{"ftms", 512, 1, false}, Case{"tof1-plain drifting", 3, 1, false, 12.0},
                       Case{"tof2 drifting", 9, 2, true, 12.0}}) {
    SCOPED_TRACE(c.name);
    Options o = fixtures::small();
    o.instrumentFamily = c.family;
    o.tofGeneration = c.generation;
    o.temperatureCompensation = c.compensated;
    o.calibrationDriftPpm = c.driftPpm;
    o.temperatureDrift = 2.0;
    o.mzShiftPpm = 7.0;
    o.noisePeaks = 0.0;
    fixtures::Written w(o);
    const auto& truth = w.result.truth;
    std::size_t checked = 0;
    for (const synthcommon::FeatureTruth& f : truth.features) {
      // The MS1 spectrum nearest the apex; its strongest line near the planted mono m/z.
      std::size_t best = 0;
      for (std::size_t i = 0; i < truth.frames.size(); ++i) {
        if (truth.frames[i].msmsType == 0 &&
            std::abs(truth.frames[i].time - f.rtApex) < std::abs(truth.frames[best].time - f.rtApex)) {
          best = i;
        }
      }
      const auto id = static_cast<std::uint32_t>(best + 1);
      const plain::LineSpectrum line = plain::readLine(w.files->main, w.files->blockOf(id, 0x1002));
      const plain::Bytes& blob = w.files->quick[best].blob;
      const double expected = f.monoisotopicMz * (1.0 + 7.0e-6);
      double nearest = 1e9;
      double intensity = 0.0;
      for (std::size_t i = 0; i < line.position.size(); ++i) {
        const double mz = plain::blobIndexToMz(blob, line.position[i]);
        if (std::abs(mz - expected) < std::abs(nearest - expected)) {
          nearest = mz;
          intensity = line.intensity[i];
        }
      }
      if (intensity < 2000.0 || f.kind == "interleaved") continue;
      EXPECT_NEAR((nearest - expected) / expected * 1e6, 0.0, 1.5) << f.id;
      ++checked;
    }
    EXPECT_GE(checked, 8u);
    // A quarter of the run on, the drift has moved a spectrum's calibration by its full amount.
    const auto& quick = w.files->quick;
    const double first = plain::blobIndexToMz(quick.front().blob, 2.0e5);
    const double later = plain::blobIndexToMz(quick[quick.size() / 4].blob, 2.0e5);
    if (c.driftPpm > 0.0) {
      EXPECT_GT(std::abs(later - first) / first * 1e6, 0.5 * c.driftPpm);
    } else if (!c.compensated) {
      EXPECT_EQ(later, first);
    }
  }
}

TEST(QdxTruth, LoadsBackWithSpectraInPlaceOfFramesAndNoMobility) {
  Options o = fixtures::small();
  o.calibrants = qdxsynth::CalibrantMode::Throughout;
  fixtures::Written w(o);
  const synthcommon::Truth t = synthcommon::loadTruth(w.result.truthFile);
  EXPECT_EQ(t.infoValue("generator"), "qdx-synth 1");
  EXPECT_EQ(t.infoValue("mobility"), "none");
  EXPECT_EQ(t.frames.size(), w.result.truth.frames.size());
  EXPECT_EQ(t.features.size(), w.result.truth.features.size());
  std::uint64_t observed = 0, planted = 0;
  for (const auto& f : t.features) {
    EXPECT_EQ(f.oneOverK0Apex, 0.0);
    EXPECT_EQ(f.oneOverK0Sigma, 0.0);
    observed += f.observedIntensity;
  }
  for (const auto& f : t.frames) planted += f.featureIntensity;
  EXPECT_EQ(observed, planted);
  EXPECT_EQ(std::stod(t.infoValue("calibrant-rt-begin")), t.frames.front().time);
  ASSERT_FALSE(t.precursors.empty());
  for (const auto& p : t.precursors) {
    ASSERT_EQ(p.frames.size(), 1u);
    const synthcommon::FrameTruth& msms = t.frames[p.frames.front() - 1];
    EXPECT_EQ(msms.msmsType, 2);
    EXPECT_EQ(t.frames[p.parentFrame - 1].msmsType, 0);
    EXPECT_LT(p.parentFrame, msms.id);
    EXPECT_FLOAT_EQ(w.files->quick[msms.id - 1].parents.at(0), static_cast<float>(p.storedIsolationMz));
  }
}

}  // namespace
