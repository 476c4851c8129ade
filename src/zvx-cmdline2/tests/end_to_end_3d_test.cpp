// The shipped program with the 3D finder on generated older-format acquisitions: complete runs
// scored against the generator's planted truth, a recalibrating run whose MS/MS spectra are read
// with the new calibration state, and runs that must fail without touching older results.

#include "child_run.hpp"
#include "example_run.hpp"

#include <featurescore/feature_matcher.hpp>
#include <featurescore/mgf_check.hpp>
#include <featurescore/mgf_reader.hpp>
#include <featurescore/scorer.hpp>
#include <featurescore/written_features.hpp>
#include <qdxsynth/generator.hpp>
#include <qdxsynth/options.hpp>
#include <sqlite/cppsqlite3_db.hpp>
#include <synthcommon/truth_file.hpp>
#include <tdfsynth/generator.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace zvx_test {
namespace {

using testing::HasSubstr;
using testing::Not;

// Floors as for the 4D run; the LC-MS truth has no 1/K0, so the scorer matches m/z, retention
// time and charge only. Every MGF record must carry the m/z of a planted precursor or feature.
constexpr double kMinRecall = 0.9;
constexpr double kMinPrecision = 0.8;
constexpr double kMinMgfMatch = 1.0;

std::set<std::string> const kAcquisitionFiles = {"analysis.qdx", "analysis.qdx_idx", "analysis.qdx_xtr"};

std::set<std::string> withAcquisition(std::set<std::string> names) {
  names.insert(kAcquisitionFiles.begin(), kAcquisitionFiles.end());
  return names;
}

qdxsynth::GenerationResult generate3d(TempDir const& dir, std::string const& name, qdxsynth::Options options = {}) {
  options.threads = 1;
  return qdxsynth::generate(options, dir.path().string() + "/" + name + ".d");
}

std::string writeConfig3d(TempDir const& dir, std::string const& directory, std::string const& extraLines = {}) {
  return writeConfigFrom(ZVX_EXAMPLE_3D_CONFIG, dir, directory, extraLines);
}

int score(std::string const& features, std::string const& truth, std::string const& mgf, std::string& report) {
  std::ostringstream out;
  std::ostringstream err;
  int const status = featurescore::runScorer({"--features", features, "--truth", truth, "--mgf", mgf, "--min-recall",
                                              std::to_string(kMinRecall), "--min-precision", std::to_string(kMinPrecision),
                                              "--min-mgf-match", std::to_string(kMinMgfMatch)},
                                             out, err);
  report = out.str() + err.str();
  return status;
}

std::size_t mgfRecords(std::string const& text) {
  std::size_t n = 0;
  for (std::size_t at = text.find("BEGIN IONS"); at != std::string::npos; at = text.find("BEGIN IONS", at + 1)) ++n;
  return n;
}

/// The MS/MS line spectra of scan mode 2 with a parent spectrum in the acquisition's cache: the
/// spectra the MS/MS source reads.
long long msmsSpectraRead(std::string const& directory) {
  CppSQLite3DB db;
  db.open(directory + "/analysis.sqlite", CppSQLite3DB::OpenMode::ReadOnly);
  return db.execScalar(
      "SELECT COUNT(*) FROM Spectra JOIN AcquisitionKeys ON Spectra.AcquisitionKey = AcquisitionKeys.Id WHERE MsLevel = 1 AND "
      "ScanMode = 2 AND LineIndexId NOT NULL AND Parent NOT NULL");
}

std::string everythingOf(RunResult const& r) {
  std::string text = r.out + r.err;
  for (auto const& record : r.log) text += record.message + "\n";
  return text;
}

TEST(EndToEnd3d, GeneratedAcquisitionGivesFeaturesAndOneMgfRecordPerMsmsSpectrum) {
  TempDir dir;
  auto const generated = generate3d(dir, "run");
  std::string const directory = generated.dDirectory.string();
  auto r = runChild(ZVX_PROGRAM, dir, {"--ff", "3d", "--readconfig", writeConfig3d(dir, directory)});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.entryRecords("ERROR"), testing::IsEmpty());
  EXPECT_THAT(r.err, Not(HasSubstr("required argument not set")));
  EXPECT_THAT(r.out, HasSubstr("Time statistics (only listing nodes that collect such statistics):\nZorvex\n"));
  EXPECT_EQ(filesIn(directory), withAcquisition({"analysis.sqlite", "run.d.features", "run.mgf"}));

  // n MS/MS spectra give n compounds: no compound without a spectrum, none lost.
  long long const spectra = msmsSpectraRead(directory);
  ASSERT_GT(spectra, 0);
  EXPECT_EQ(static_cast<long long>(mgfRecords(readFile(directory + "/run.mgf"))), spectra);
  CppSQLite3DB db;
  db.open(directory + "/run.d.features", CppSQLite3DB::OpenMode::ReadOnly);
  EXPECT_GT(db.execScalar("SELECT count(*) FROM LcTimsMsFeature"), 0);
  db.close();

  std::string report;
  EXPECT_EQ(score(directory + "/run.d.features", generated.truthFile.string(), directory + "/run.mgf", report), 0) << report;
  std::cout << report;
}

TEST(EndToEnd3d, WithoutMsmsSpectraTheRunWritesFeaturesAndNoCompound) {
  TempDir dir;
  qdxsynth::Options options;
  options.msmsPerCycle = 0;
  auto const generated = generate3d(dir, "plain", options);
  std::string const directory = generated.dDirectory.string();
  auto r = runChild(ZVX_PROGRAM, dir, {"--ff", "3d", "--readconfig", writeConfig3d(dir, directory)});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::string const mgf = directory + "/plain.mgf";
  EXPECT_EQ(boost::filesystem::exists(mgf) ? mgfRecords(readFile(mgf)) : 0u, 0u);
  CppSQLite3DB db;
  db.open(directory + "/plain.d.features", CppSQLite3DB::OpenMode::ReadOnly);
  EXPECT_GT(db.execScalar("SELECT count(*) FROM LcTimsMsFeature"), 0);
}

TEST(EndToEnd3d, PlantedCalibrantsGiveOneNewStateAndTheMsmsSpectraAreReadWithIt) {
  TempDir dir;
  qdxsynth::Options options;
  options.seed = 7;
  options.calibrants = qdxsynth::CalibrantMode::Segment;
  options.calibrationSpectra = 6;
  options.mzShiftPpm = 20.0;  // the stored calibrations read m/z 20 ppm high
  auto const generated = generate3d(dir, "cal", options);
  std::string const directory = generated.dDirectory.string();
  // The usual test log, with the MS/MS source's DEBUG lines.
  std::string const conf = dir.file("logconf-msms.xml");
  writeFile(conf, "<qarn-logconf><sink name=\"file\" class=\"qarn.logging.RollingFileSink\"><file-path>" + dir.file("log.txt") +
                      "</file-path></sink><root level=\"INFO\"><sink ref=\"file\"/></root><logger name=\"qarn.zvx.MsmsSource\" "
                      "level=\"DEBUG\"><sink ref=\"file\"/></logger></qarn-logconf>");
  auto r = runChild(ZVX_PROGRAM, dir, {"--ff", "3d", "--readconfig", writeConfig3d(dir, directory)},
                    {{"QARN_LOGGING_LOGCONF_PATH", conf}});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(everythingOf(r), Not(HasSubstr("NotEnoughCalibrants")));

  // The run closed every connection to the calibration database: SQLite then removes the
  // database's write-ahead log and shared-memory files.
  for (char const* suffix : {"-wal", "-shm"}) {
    EXPECT_FALSE(boost::filesystem::exists(directory + "/calibration.sqlite" + suffix)) << suffix;
  }

  CppSQLite3DB db;
  db.open(directory + "/calibration.sqlite", CppSQLite3DB::OpenMode::ReadOnly);
  ASSERT_EQ(db.execScalar("SELECT COUNT(*) FROM CalibrationState"), 1);
  CppSQLite3Query key = db.execQuery("SELECT Key FROM CalibrationState");
  std::string const state = key.getStringField(0);
  key.finalize();
  db.close();
  auto const msms = r.records("qarn.zvx.MsmsSource", "DEBUG");
  EXPECT_THAT(msms, testing::Contains(HasSubstr("Using calibration state 'Using calibration state with uuid [" + state + "].'")));

  // Matched at 5 ppm, MGF precursors included, only because both paths read the new state.
  std::string report;
  EXPECT_EQ(score(directory + "/cal.d.features", generated.truthFile.string(), directory + "/cal.mgf", report), 0) << report;
  std::cout << report;
}

/// The written configuration `config` without the recalibration keys, as "<name>.config".
std::string withoutRecalibration(TempDir const& dir, std::string const& config, std::string const& name) {
  std::ifstream in(config);
  std::ostringstream out;
  std::string line;
  while (std::getline(in, line)) {
    bool dropped = false;
    for (char const* key : {"useCalibrationSegment=", "ZvxWorkflow.referenceMassLists=", "ZvxWorkflow.rawMassTolerance"})
      dropped = dropped || line.rfind(key, 0) == 0;
    if (!dropped) out << line << "\n";
  }
  std::string const path = dir.file(name + ".config");
  writeFile(path, out.str());
  return path;
}

struct Scores {
  double recall = 0.0;     // at the scorer's 5 ppm
  double medianPpm = 0.0;  // median |m/z error| of the matches within 30 ppm
  double mgfMatched = 0.0;
};

Scores scoresOf(std::string const& features, std::string const& truthFile, std::string const& mgf) {
  synthcommon::Truth const truth = synthcommon::loadTruth(truthFile);
  auto const written = featurescore::readWrittenFeatures(features).features;
  featurescore::ScoreOptions options;
  Scores s;
  s.recall = featurescore::scoreFeatures(truth, written, options).recall();
  s.mgfMatched = featurescore::checkMgf(featurescore::readMgf(mgf), truth, options.tolerances).matchedFraction();
  options.tolerances.ppm = 30.0;
  s.medianPpm = featurescore::scoreFeatures(truth, written, options).medianAbsPpm;
  return s;
}

// Spectra whose own calibrations drift over the run (plain calibrations, no temperatures to
// compensate with) and the example configuration's recalibration on the calibration segment: the
// segment's correction is carried onto every spectrum's own calibration, so the run is found no
// worse than without recalibration, in recall, m/z error and MGF precursors.
TEST(EndToEnd3d, RecalibrationOverDriftingSpectrumCalibrationsIsNoWorseThanNone) {
  for (double const shiftPpm : {0.0, 8.0}) {
    SCOPED_TRACE(testing::Message() << "stored calibrations " << shiftPpm << " ppm high");
    TempDir dir;
    qdxsynth::Options options;
    options.seed = 7;
    options.calibrants = qdxsynth::CalibrantMode::Segment;
    options.calibrationSpectra = 6;
    options.temperatureCompensation = false;
    options.calibrationDriftPpm = 12.0;
    options.mzShiftPpm = shiftPpm;
    Scores scores[2];
    for (bool const recalibrated : {false, true}) {
      std::string const name = recalibrated ? "recal" : "plain";
      auto const generated = generate3d(dir, name, options);
      std::string const directory = generated.dDirectory.string();
      std::string config = writeConfig3d(dir, directory);
      if (!recalibrated) config = withoutRecalibration(dir, config, name);
      auto r = runChild(ZVX_PROGRAM, dir, {"--ff", "3d", "--readconfig", config});
      ASSERT_EQ(r.status, 0) << r.out << r.err;
      // Stored calibrations that read the calibrants right leave nothing to correct: the
      // recalibration may then keep them (no new state).
      if (shiftPpm > 0.0) {
        EXPECT_EQ(boost::filesystem::exists(directory + "/calibration.sqlite"), recalibrated);
      }
      if (recalibrated && shiftPpm > 0.0) {
        EXPECT_THAT(everythingOf(r), HasSubstr("the fitted correction is carried onto each"));
        EXPECT_THAT(everythingOf(r), HasSubstr("TemperatureCompensationNotPossible"));
      }
      scores[recalibrated ? 1 : 0] =
          scoresOf(directory + "/" + name + ".d.features", generated.truthFile.string(), directory + "/" + name + ".mgf");
    }
    std::cout << "drift 12 ppm, shift " << shiftPpm << " ppm: without recalibration recall " << scores[0].recall
              << ", median " << scores[0].medianPpm << " ppm, MGF " << scores[0].mgfMatched << "; with it recall "
              << scores[1].recall << ", median " << scores[1].medianPpm << " ppm, MGF " << scores[1].mgfMatched << "\n";
    if (shiftPpm == 0.0) {
      EXPECT_GE(scores[1].recall, scores[0].recall);
      EXPECT_LE(scores[1].medianPpm, scores[0].medianPpm + 0.05);
      EXPECT_GE(scores[1].mgfMatched, scores[0].mgfMatched);
    } else {
      // Stored calibrations 8 ppm high: the recalibration removes the shift and keeps the drift.
      EXPECT_GE(scores[1].recall, kMinRecall);
      EXPECT_LT(scores[1].medianPpm, 1.0);
      EXPECT_GE(scores[1].mgfMatched, scores[0].mgfMatched);
    }
  }
}

// Many sample features, some eluting within the example configuration's 0.2 Da of the reference
// masses outside the calibration segment, and stored calibrations off by one factor: the
// recalibration corrects them and is kept, since only peaks identified as calibrants (within a
// few ppm of a reference mass under either calibration) judge it outside the segment, not the
// sample peaks tens of ppm away that a shift happens to bring closer. A reference list with wrong
// masses gives a fit that reads the calibrants worse, and the stored calibration stays.
TEST(EndToEnd3d, ARecalibrationThatCorrectsTheStoredCalibrationsIsKeptBesideSamplePeaks) {
  qdxsynth::Options options;
  options.seed = 3;
  options.calibrants = qdxsynth::CalibrantMode::Segment;
  options.features = 4000;
  options.spectra = 200;
  double recallWithoutError = 0.0;
  struct Error {
    double shiftPpm;  // every m/z
    double delayPpm;  // at m/z 1000, through the time delay
  };
  for (Error const error : {Error{0.0, 0.0}, Error{20.0, 0.0}, Error{-20.0, 0.0}, Error{5.0, 0.0}, Error{15.0, 0.0},
                            Error{0.0, 10.5}}) {
    double const shiftPpm = error.shiftPpm;
    SCOPED_TRACE(testing::Message() << "stored calibrations " << shiftPpm << " ppm high, " << error.delayPpm
                                    << " ppm at m/z 1000 through the time delay");
    TempDir dir;
    options.mzShiftPpm = shiftPpm;
    options.mzDelayErrorPpm = error.delayPpm;
    auto const generated = generate3d(dir, "run", options);
    std::string const directory = generated.dDirectory.string();
    auto r = runChild(ZVX_PROGRAM, dir, {"--ff", "3d", "--readconfig", writeConfig3d(dir, directory)});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    Scores const s =
        scoresOf(directory + "/run.d.features", generated.truthFile.string(), directory + "/run.mgf");
    if (shiftPpm == 0.0 && error.delayPpm == 0.0) {
      recallWithoutError = s.recall;
      continue;
    }
    EXPECT_THAT(everythingOf(r), Not(HasSubstr("larger median m/z error than the stored calibration")));
    EXPECT_TRUE(boost::filesystem::exists(directory + "/calibration.sqlite"));
    EXPECT_GE(s.recall, recallWithoutError - 0.005);
    EXPECT_LT(s.medianPpm, 1.0);
  }
  EXPECT_GT(recallWithoutError, 0.85);

  // Three of the reference masses 40 ppm off: the fit cannot read every calibrant right.
  TempDir dir;
  options.mzShiftPpm = 0.0;
  options.mzDelayErrorPpm = 0.0;
  auto const generated = generate3d(dir, "run", options);
  std::string const directory = generated.dDirectory.string();
  std::string const wrong =
      "ZvxWorkflow.referenceMassLists=(118.086255,222.098745,322.048121,444.117231,622.02896,801.054132,"
      "922.046678,1122.042894,1222.039517,1521.971475,1821.952313)\n";
  auto r = runChild(ZVX_PROGRAM, dir, {"--ff", "3d", "--readconfig", writeConfig3d(dir, directory, wrong)});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(everythingOf(r), HasSubstr("larger median m/z error than the stored calibration"));
  EXPECT_FALSE(boost::filesystem::exists(directory + "/calibration.sqlite"));
}

TEST(EndToEnd3d, AcquisitionsThatCannotBeReadFailWithTheFileNamedAndKeepOlderResults) {
  struct Case {
    std::string name;
    std::string damage;   // what is done to the acquisition
    std::string message;  // expected in the program's output or log
  };
  std::vector<Case> const cases = {
      {"missing directory", "remove", "does not exist, cannot be accessed or is not a directory"},
      {"corrupt main file", "corrupt-qdx", "analysis.qdx"},
      {"frame store", "frame-store", "FileFormatNotSupported"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string directory;
    std::set<std::string> files;
    if (c.damage == "frame-store") {
      tdfsynth::Options options;
      options.frames = 12;
      options.features = 4;
      directory = tdfsynth::generate(options, dir.path().string() + "/run.d").dDirectory.string();
      files = {"analysis.tdf", "analysis.tdf_bin"};
    } else {
      directory = generate3d(dir, "run").dDirectory.string();
      files = kAcquisitionFiles;
    }
    if (c.damage == "remove") {
      boost::filesystem::remove_all(directory);
    } else {
      if (c.damage == "corrupt-qdx") writeFile(directory + "/analysis.qdx", std::string(4096, 'x'));
      writeFile(directory + "/run.mgf", "older result\n");
      writeFile(directory + "/run.d.features", "older features\n");
      files.insert({"run.mgf", "run.d.features"});
    }
    auto r = runChild(ZVX_PROGRAM, dir, {"--ff", "3d", "--readconfig", writeConfig3d(dir, directory)});
    EXPECT_EQ(r.status, 1);
    std::string const everything = everythingOf(r);
    EXPECT_THAT(everything, HasSubstr(c.message));
    EXPECT_THAT(everything, HasSubstr(directory));
    if (c.damage == "remove") continue;
    std::set<std::string> left = filesIn(directory);
    left.erase("analysis.sqlite");  // a cache of a readable main file may have been built
    EXPECT_EQ(left, files);
    EXPECT_EQ(readFile(directory + "/run.mgf"), "older result\n");
    EXPECT_EQ(readFile(directory + "/run.d.features"), "older features\n");
  }
}

// Small molecules need an isotope-pattern file that no run has yet: the workflow does not start
// (the file is read when the parameters are set), exit 1 with the event naming the file and the
// key that names it, no stack dump, and no result.
TEST(EndToEnd3d, SmallMoleculesWithoutAPatternFileStopBeforeAnyNodeRunsNamingTheFileAndItsKey) {
  TempDir dir;
  std::string const directory = generate3d(dir, "run").dDirectory.string();
  auto r = runChild(ZVX_PROGRAM, dir,
                    {"--ff", "3d", "--readconfig", writeConfig3d(dir, directory, "ZvxWorkflow.substanceClass=small molecules\n")});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(everythingOf(r),
              HasSubstr("*** IsotopePatternFileNotFound (isotopePatterns3.txt; the substance class \"small molecules\" needs an "
                        "isotope-pattern file, named by ZvxWorkflow.Ms.ClusterDeisotoping.isotopePatternsFile); the workflow "
                        "cannot start, no node ran ***"));
  EXPECT_THAT(everythingOf(r), Not(HasSubstr("Running workflow")));
  EXPECT_THAT(everythingOf(r), Not(HasSubstr("caught std::exception")));
  EXPECT_EQ(filesIn(directory), withAcquisition({"analysis.sqlite"}));
}

// The run's conclusion completes the density view with the result files: a completed run puts
// the new one in place, a run that fails in its commit (the MGF file cannot take its name, a
// directory stands there) leaves the older ".features" and density-view files as they were.
TEST(EndToEnd3d, TheDensityViewAndTheFeaturesFileTakeTheirNamesOnlyWhenTheRunCompletes) {
  std::string const older("older\0\1", 7);
  for (bool const mgfBlocked : {true, false}) {
    SCOPED_TRACE(mgfBlocked ? "MGF blocked" : "completed");
    TempDir dir;
    std::string const directory = generate3d(dir, "run").dDirectory.string();
    writeFile(directory + "/run.d.features", older);
    writeFile(directory + "/DensViewDenoised.ami", older);
    if (mgfBlocked) boost::filesystem::create_directory(directory + "/run.mgf");
    auto r = runChild(ZVX_PROGRAM, dir,
                      {"--ff", "3d", "--readconfig", writeConfig3d(dir, directory, "ZvxWorkflow.Ms.DensityViewOutput.enable=1\n")});
    EXPECT_EQ(filesIn(directory), withAcquisition({"analysis.sqlite", "run.d.features", "run.mgf", "DensViewDenoised.ami"}));
    if (mgfBlocked) {
      EXPECT_EQ(r.status, 1) << r.out << r.err;
      EXPECT_EQ(readFile(directory + "/run.d.features"), older);
      EXPECT_EQ(readFile(directory + "/DensViewDenoised.ami"), older);
    } else {
      ASSERT_EQ(r.status, 0) << r.out << r.err;
      EXPECT_NE(readFile(directory + "/run.d.features"), older);
      EXPECT_GT(readFile(directory + "/DensViewDenoised.ami").size(), 57u);
    }
  }
}

/// The percentage of a progress line, "Progress: 24.2 % after ...".
double percentOf(std::string const& message) { return std::stod(message.substr(std::string("Progress: ").size())); }

// Progress lines (one every 0.02 s here) never fall, and the last one, when the 3D workflow has
// deconvoluted every counted MS/MS spectrum, shows 100 %.
TEST(EndToEnd3d, ProgressRisesToItsMaximumAtTheEndOfTheRun) {
  TempDir dir;
  qdxsynth::Options options;
  options.spectra = 1200;
  auto const generated = generate3d(dir, "long", options);
  std::string const directory = generated.dDirectory.string();
  auto r = runChild(ZVX_PROGRAM, dir, {"--ff", "3d", "--readconfig", writeConfig3d(dir, directory), "--progressInterval", "0.02"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::vector<std::string> const lines = r.records("qarn.zvx.progress", "INFO ");
  ASSERT_FALSE(lines.empty());
  for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_GE(percentOf(lines[i]), percentOf(lines[i - 1])) << lines[i];
  EXPECT_THAT(lines.back(), testing::MatchesRegex("Progress: 100.0 % after [0-9.]+ s; ZvxWorkflow finished all its items\\."));
}

// The shares follow the work done, weighted as the 3D finder weights it: the MS path (input 0.05,
// then half of the finder's 0.9) fills the share up to its ceiling before the MS/MS source opens
// the acquisition, the deconvoluted MS/MS spectra fill the rest, and the share rises within the
// run, not only at its end.
TEST(EndToEnd3d, ProgressSharesFollowTheWorkDone) {
  TempDir dir;
  qdxsynth::Options options;
  options.spectra = 4000;
  options.features = 1500;
  auto const generated = generate3d(dir, "long", options);
  std::string const directory = generated.dDirectory.string();
  auto r = runChild(ZVX_PROGRAM, dir, {"--ff", "3d", "--readconfig", writeConfig3d(dir, directory), "--progressInterval", "0.01"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;

  std::optional<std::size_t> msmsStart;
  std::vector<std::pair<std::size_t, double>> progress;
  for (std::size_t k = 0; k < r.log.size(); ++k) {
    LogRecord const& record = r.log[k];
    if (record.logger == "qarn.zvx.progress") progress.emplace_back(k, percentOf(record.message));
    if (!msmsStart && record.logger == "qarn.zvx.MsmsSource" && record.message.rfind("Trying to open ", 0) == 0) msmsStart = k;
  }
  ASSERT_TRUE(msmsStart);
  ASSERT_GE(progress.size(), 5u);
  double const msCeiling = 100.0 * (0.05 + 0.9 * 0.5) / 0.95;
  std::size_t rising = 0;
  bool msmsAdded = false;
  for (std::size_t i = 0; i < progress.size(); ++i) {
    auto const [k, share] = progress[i];
    if (k < *msmsStart) {
      EXPECT_LE(share, msCeiling + 0.05) << "before the MS/MS source opens, at record " << k;
    }
    if (i + 1 < progress.size() && k > *msmsStart && share > msCeiling + 0.05) msmsAdded = true;
    if (i > 0 && share > progress[i - 1].second) ++rising;
  }
  EXPECT_TRUE(msmsAdded) << "the deconvoluted spectra add to the MS path's share, before the last line";
  EXPECT_GE(rising, 3u) << "the share rises within the run, not only at its end";
}

}  // namespace
}  // namespace zvx_test
