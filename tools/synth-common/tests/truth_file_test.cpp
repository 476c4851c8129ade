#include <synthcommon/truth_file.hpp>

#include <qarn/test_support/temp_dir.hpp>

#include <sqlite/cppsqlite3.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using synthcommon::Truth;

/// One record of every table, each field a value of its own, so that a column written to or read
/// from the wrong place shows.
Truth everyTable() {
  Truth t;
  t.info = {{"seed", "7"}, {"generator", "toy 1"}};
  synthcommon::FeatureTruth f;
  f.id = 3;
  f.kind = synthcommon::kKindWeak;
  f.group = 2;
  f.monoisotopicMz = 501.25;
  f.charge = 2;
  f.neutralMass = 1000.485447;
  f.rtApex = 61.5;
  f.rtSigma = 2.25;
  f.oneOverK0Apex = 0.95;
  f.oneOverK0Sigma = 0.0125;
  f.scanApex = 401.75;
  f.intensity = 12345.5;
  f.observedIntensity = 12001;
  f.signalToNoise = 4.5;
  f.ownLineIntensity = 11873;
  f.isotopes = {{501.25, 501.75, 502.25}, {0.5, 0.3, 0.2}};
  t.features.push_back(f);
  synthcommon::PrecursorTruth p;
  p.id = 1;
  p.feature = 3;
  p.mode = "quelf";
  p.parentFrame = 4;
  p.monoisotopicMz = 501.25;
  p.storedMonoisotopicMz = 501.26;
  p.charge = 2;
  p.scanNumBegin = 380;
  p.scanNumEnd = 420;
  p.scanNumber = 401.5;
  p.oneOverK0 = 0.951;
  p.isolationMz = 501.75;
  p.storedIsolationMz = 501.76;
  p.isolationWidth = 2.0;
  p.collisionEnergy = 27.5;
  p.frames = {5, 8};
  t.precursors.push_back(p);
  synthcommon::FragmentTruth g;
  g.id = 9;
  g.precursor = 1;
  g.monoisotopicMz = 300.125;
  g.charge = 1;
  g.neutralMass = 299.117724;
  g.intensity = 88.5;
  g.isotopes = {{300.125, 301.128}, {0.8, 0.2}};
  t.fragments.push_back(g);
  synthcommon::CalibrantTruth c;
  c.id = 1;
  c.name = "cal 622";
  c.mz = 622.0290;
  c.charge = 1;
  c.oneOverK0 = 0.9915;
  c.ccs = 202.5;
  c.storedMz = 622.0300;
  c.storedOneOverK0 = 0.9920;
  c.intensity = 5000.0;
  c.isotopes = {{622.029}, {1.0}};
  t.calibrants.push_back(c);
  t.calibrationStates.push_back({2, "state-b", "recalibrated", true, false, true, 1.5, -0.25});
  synthcommon::FrameTruth a;
  a.id = 1;
  a.time = 0.5;
  a.msmsType = 8;
  a.segment = 2;
  a.iccActive = true;
  a.t1 = 25.5;
  a.t2 = 30.25;
  a.temperatureFactor = 1.0000125;
  a.timsId = 64;
  a.blockSize = 1000;
  a.numPeaks = 77;
  a.summedIntensity = 900;
  a.maxIntensity = 50;
  a.noiseIntensity = 100;
  a.featureIntensity = 600;
  a.fragmentIntensity = 150;
  a.calibrantIntensity = 50;
  synthcommon::FrameTruth b = a;
  b.id = 2;
  b.timsId = -1;  // a NULL TimsId
  t.frames = {a, b};
  t.damage.push_back({"null-timsid", 2, "TimsId is NULL"});
  return t;
}

TEST(SynthCommonTruthFile, EveryTableReadsBackAsWritten) {
  qarn::test_support::TempDir dir("synth-common");
  const std::filesystem::path file = dir.file("run.truth.sqlite");
  { std::ofstream(file) << "an older file in the way"; }
  const Truth a = everyTable();
  synthcommon::writeTruth(a, file);
  const Truth b = synthcommon::loadTruth(file);

  EXPECT_EQ(b.info, a.info);  // the format version is the reader's, not part of Info
  EXPECT_EQ(b.infoValue("generator"), "toy 1");
  EXPECT_THROW(b.infoValue("absent"), std::out_of_range);
  ASSERT_EQ(b.features.size(), 1u);
  const auto& f = b.features[0];
  const auto& fa = a.features[0];
  EXPECT_EQ(std::tie(f.id, f.kind, f.group, f.charge, f.observedIntensity, f.ownLineIntensity),
            std::tie(fa.id, fa.kind, fa.group, fa.charge, fa.observedIntensity, fa.ownLineIntensity));
  EXPECT_EQ(std::tie(f.monoisotopicMz, f.neutralMass, f.rtApex, f.rtSigma, f.oneOverK0Apex, f.oneOverK0Sigma,
                     f.scanApex, f.intensity, f.signalToNoise),
            std::tie(fa.monoisotopicMz, fa.neutralMass, fa.rtApex, fa.rtSigma, fa.oneOverK0Apex, fa.oneOverK0Sigma,
                     fa.scanApex, fa.intensity, fa.signalToNoise));
  EXPECT_EQ(f.isotopes.mz, fa.isotopes.mz);
  EXPECT_EQ(f.isotopes.fraction, fa.isotopes.fraction);

  ASSERT_EQ(b.precursors.size(), 1u);
  const auto& p = b.precursors[0];
  const auto& pa = a.precursors[0];
  EXPECT_EQ(std::tie(p.id, p.feature, p.mode, p.parentFrame, p.charge, p.scanNumBegin, p.scanNumEnd, p.frames),
            std::tie(pa.id, pa.feature, pa.mode, pa.parentFrame, pa.charge, pa.scanNumBegin, pa.scanNumEnd, pa.frames));
  EXPECT_EQ(std::tie(p.monoisotopicMz, p.storedMonoisotopicMz, p.scanNumber, p.oneOverK0, p.isolationMz,
                     p.storedIsolationMz, p.isolationWidth, p.collisionEnergy),
            std::tie(pa.monoisotopicMz, pa.storedMonoisotopicMz, pa.scanNumber, pa.oneOverK0, pa.isolationMz,
                     pa.storedIsolationMz, pa.isolationWidth, pa.collisionEnergy));

  ASSERT_EQ(b.fragments.size(), 1u);
  const auto& g = b.fragments[0];
  const auto& ga = a.fragments[0];
  EXPECT_EQ(std::tie(g.id, g.precursor, g.monoisotopicMz, g.charge, g.neutralMass, g.intensity, g.isotopes.mz),
            std::tie(ga.id, ga.precursor, ga.monoisotopicMz, ga.charge, ga.neutralMass, ga.intensity, ga.isotopes.mz));

  ASSERT_EQ(b.calibrants.size(), 1u);
  const auto& c = b.calibrants[0];
  const auto& ca = a.calibrants[0];
  EXPECT_EQ(std::tie(c.id, c.name, c.mz, c.charge, c.oneOverK0, c.ccs, c.storedMz, c.storedOneOverK0, c.intensity,
                     c.isotopes.fraction),
            std::tie(ca.id, ca.name, ca.mz, ca.charge, ca.oneOverK0, ca.ccs, ca.storedMz, ca.storedOneOverK0,
                     ca.intensity, ca.isotopes.fraction));

  ASSERT_EQ(b.calibrationStates.size(), 1u);
  const auto& s = b.calibrationStates[0];
  const auto& sa = a.calibrationStates[0];
  EXPECT_EQ(std::tie(s.id, s.key, s.source, s.hasFrameCalibrators, s.completeWithMobility, s.completeWithoutMobility,
                     s.mzShiftPpm, s.mobilityShiftPercent),
            std::tie(sa.id, sa.key, sa.source, sa.hasFrameCalibrators, sa.completeWithMobility,
                     sa.completeWithoutMobility, sa.mzShiftPpm, sa.mobilityShiftPercent));

  ASSERT_EQ(b.frames.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& r = b.frames[i];
    const auto& ra = a.frames[i];
    EXPECT_EQ(std::tie(r.id, r.time, r.msmsType, r.segment, r.iccActive, r.t1, r.t2, r.temperatureFactor, r.timsId),
              std::tie(ra.id, ra.time, ra.msmsType, ra.segment, ra.iccActive, ra.t1, ra.t2, ra.temperatureFactor,
                       ra.timsId));
    EXPECT_EQ(std::tie(r.blockSize, r.numPeaks, r.summedIntensity, r.maxIntensity, r.noiseIntensity,
                       r.featureIntensity, r.fragmentIntensity, r.calibrantIntensity),
              std::tie(ra.blockSize, ra.numPeaks, ra.summedIntensity, ra.maxIntensity, ra.noiseIntensity,
                       ra.featureIntensity, ra.fragmentIntensity, ra.calibrantIntensity));
  }
  ASSERT_EQ(b.damage.size(), 1u);
  EXPECT_EQ(std::tie(b.damage[0].kind, b.damage[0].frame, b.damage[0].detail),
            std::tie(a.damage[0].kind, a.damage[0].frame, a.damage[0].detail));
}

TEST(SynthCommonTruthFile, OlderFilesWithoutTheLaterColumnsReadThemAsUnknown) {
  // Files of the oldest format end with NumIsotopes; the next added SignalToNoise, the latest
  // OwnLineIntensity after it.
  struct Case {
    std::vector<const char*> dropped;
    double signalToNoise;
    std::uint64_t ownLineIntensity;
  };
  const Case cases[] = {
      {{"OwnLineIntensity"}, 4.5, 0},
      {{"OwnLineIntensity", "SignalToNoise"}, 0.0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("without ") + c.dropped.back());
    qarn::test_support::TempDir dir("synth-common");
    const std::filesystem::path file = dir.file("old.truth.sqlite");
    synthcommon::writeTruth(everyTable(), file);
    {
      CppSQLite3DB db;
      db.open(file.string());
      for (const char* column : c.dropped) db.execDML((std::string("ALTER TABLE Features DROP COLUMN ") + column).c_str());
    }
    const Truth t = synthcommon::loadTruth(file);
    ASSERT_EQ(t.features.size(), 1u);
    EXPECT_EQ(t.features[0].signalToNoise, c.signalToNoise);
    EXPECT_EQ(t.features[0].ownLineIntensity, c.ownLineIntensity);
    EXPECT_EQ(t.features[0].observedIntensity, 12001u);
  }
}

TEST(SynthCommonTruthFile, WhatIsNotATruthFileIsRefusedByName) {
  qarn::test_support::TempDir dir("synth-common");
  const std::string other = dir.file("other.sqlite");
  {
    CppSQLite3DB db;
    db.open(other);
    db.execDML("CREATE TABLE Info (Key TEXT, Value TEXT)");
  }
  for (const std::string& file : {dir.file("missing.truth.sqlite"), dir.path().string(), other}) {
    try {
      synthcommon::loadTruth(file);
      ADD_FAILURE() << "read " << file;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
    }
  }
}

}  // namespace
