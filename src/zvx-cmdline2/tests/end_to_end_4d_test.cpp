// The shipped program on generated trapped-ion-mobility acquisitions: a complete run scored
// against the generator's planted truth, and runs that must fail before or during processing
// without leaving new result files.

#include "child_run.hpp"
#include "example_run.hpp"

#include <featurescore/scorer.hpp>
#include <qarn/test_support/sqlite_query.hpp>
#include <sqlite/cppsqlite3_db.hpp>
#include <tdfsynth/generator.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <fstream>
#include <optional>
#include <regex>
#include <sched.h>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace zvx_test {
namespace {

using testing::HasSubstr;
using testing::Not;

// Floors of the end-to-end run on the generated acquisition of generateRun. Recall and precision sit
// just below what the runs reach (45 of 46 planted features, 43 of 46 with the second search; no
// written feature is false). The feature always missed is the weaker ion of a mobility pair five
// 1/K0 sigmas apart: with 120 scans a frame, a scan is about one sigma wide and the raster's two-scan
// cells and three-cell filter leave no valley between the two ions. MGF records: every record carries the m/z of a feature deisotoping
// assigned to its precursor, which is a planted precursor or a planted feature inside its
// isolation window; rival readings of one ion are never assigned together.
constexpr double kMinRecall = 0.93;
constexpr double kMinPrecision = 0.97;
constexpr double kMinMgfMatch = 1.0;

int score(std::vector<std::string> const& arguments, std::string& report) {
  std::ostringstream out;
  std::ostringstream err;
  int const status = featurescore::runScorer(arguments, out, err);
  report = out.str() + err.str();
  return status;
}

/// Scores the ".features" and MGF files that a run wrote into the generated acquisition (named
/// after its folder: "<name>.d.features" and "<name>.mgf") against its truth, with `floors`.
int scoreRun(tdfsynth::GenerationResult const& generated, std::vector<std::string> const& floors,
             std::string& report) {
  std::string const directory = generated.dDirectory.string();
  std::string const name = generated.dDirectory.stem().string();
  std::vector<std::string> arguments = {"--features", directory + "/" + name + ".d.features", "--truth",
                                        generated.truthFile.string(), "--mgf", directory + "/" + name + ".mgf"};
  arguments.insert(arguments.end(), floors.begin(), floors.end());
  return score(arguments, report);
}

/// The floors of the runs on the small generated acquisition.
std::vector<std::string> defaultFloors() {
  return {"--min-recall", std::to_string(kMinRecall), "--min-precision", std::to_string(kMinPrecision),
          "--min-mgf-match", std::to_string(kMinMgfMatch)};
}

TEST(EndToEnd4d, GeneratedAcquisitionGivesFeaturesAndMgfRecordsThatMatchThePlantedTruth) {
  TempDir dir;
  auto const generated = generateRun(dir, "run");
  std::string const directory = generated.dDirectory.string();
  auto r = runChild(ZVX_PROGRAM, dir, {"--ff", "4d", "--readconfig", writeConfig(dir, directory)});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.entryRecords("ERROR"), testing::IsEmpty());
  // The entry's standard output keeps its form.
  EXPECT_THAT(r.out, testing::StartsWith("Setting parameters...\n"));
  EXPECT_THAT(r.out, HasSubstr("\nRunning workflow...  Done.\n"));
  EXPECT_THAT(r.out, HasSubstr("Time statistics (only listing nodes that collect such statistics):\nVelquist\n"));

  // Named by the output rules: "<acquisition>.features" and "<acquisition without .d>.mgf"
  // inside the acquisition; nothing else new, no temporary file left.
  EXPECT_EQ(filesIn(directory), (std::set<std::string>{"analysis.tdf", "analysis.tdf_bin", "run.d.features", "run.mgf"}));

  std::string report;
  int const status = scoreRun(generated, defaultFloors(), report);
  EXPECT_EQ(status, 0) << report;
  std::cout << report;
}

// The same run with the 2020 search (measured: recall 0.935, precision 1, every MGF record
// matched, as the default search on this acquisition).
TEST(EndToEnd4d, TheExperimentalSecondDeisotopingSearchRunsToTheEndAndFindsThePlantedFeatures) {
  TempDir dir;
  auto const generated = generateRun(dir, "run");
  std::string const directory = generated.dDirectory.string();
  auto r = runChild(ZVX_PROGRAM, dir,
                    {"--ff", "4d", "--readconfig",
                     writeConfig(dir, directory, "PeltaWorkflow.Ms.ClusterDeisotoping.newDeisotoping=1\n")});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.entryRecords("ERROR"), testing::IsEmpty());
  // The deisotoping node reports the search it ran as experimental.
  bool const experimental = std::any_of(r.log.begin(), r.log.end(), [](auto const& record) {
    return record.message.find("experimental deisotoping algorithm \"deisotoping2020\"!") != std::string::npos;
  });
  EXPECT_TRUE(experimental);
  EXPECT_EQ(filesIn(directory), (std::set<std::string>{"analysis.tdf", "analysis.tdf_bin", "run.d.features", "run.mgf"}));
  std::string report;
  int const status = scoreRun(generated, defaultFloors(), report);
  EXPECT_EQ(status, 0) << report;
  std::cout << report;
}

TEST(EndToEnd4d, PlantedCalibrantsGiveOneNewCalibrationStateAndRecalibratedFeatures) {
  TempDir dir;
  tdfsynth::Options const options = recalibratingStore(60);  // the stored calibration reads m/z 20 ppm high
  auto const generated = tdfsynth::generate(options, dir.path().string() + "/cal.d");
  std::string const directory = generated.dDirectory.string();
  ASSERT_FALSE(generated.truth.calibrants.empty());
  // The bundled configuration carries the positive calibrant list of the generator.
  std::string const config = readFile(writeConfig(dir, directory));
  for (auto const& calibrant : generated.truth.calibrants) {
    EXPECT_THAT(config, HasSubstr(std::to_string(calibrant.mz).substr(0, 7))) << calibrant.mz;
  }
  auto r = runChild(ZVX_PROGRAM, dir, {"--ff", "4d", "--readconfig", dir.file("run.config")});
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_THAT(r.out, Not(HasSubstr("NotEnoughCalibrants")));

  // The run closed every connection to the calibration database: SQLite then removes the
  // database's write-ahead log and shared-memory files.
  for (char const* suffix : {"-wal", "-shm"}) {
    EXPECT_FALSE(boost::filesystem::exists(directory + "/calibration.sqlite" + suffix)) << suffix;
  }

  CppSQLite3DB db;
  db.open(directory + "/calibration.sqlite", CppSQLite3DB::OpenMode::ReadOnly);
  EXPECT_EQ(db.execScalar("SELECT COUNT(*) FROM CalibrationState"), 1);
  db.close();

  // Matched at 5 ppm only because the run read the frames with the new state.
  std::string report;
  int const status = scoreRun(generated, defaultFloors(), report);
  EXPECT_EQ(status, 0) << report;
  std::cout << report;
}

// Weak features at 1/40 to 1/250 of a strong co-eluting neighbour, 0.2 to 1.8 away in m/z and
// one to three mobility widths apart, on a full mobility ramp: a weak ion at its own mobility is
// not a ghost of its neighbour, and the m/z of the features comes from their raw peaks.
TEST(EndToEnd4d, WeakFeaturesBesideStrongOnesAreFoundAndStrongFeaturesCarryPreciseMz) {
  TempDir dir;
  tdfsynth::Options options;
  options.seed = 68;
  options.frames = 120;
  options.scans = 918;
  options.features = 120;
  options.mobilityPairs = 0;
  options.interleavedPairs = 0;
  options.weakFeatures = 64;
  options.weakRatioMin = 0.004;
  options.weakRatioMax = 0.025;
  options.intensityMin = 1e5;
  options.intensityMax = 1e6;
  options.noisePeaksPerScan = 1.0;
  auto const generated = tdfsynth::generate(options, dir.path().string() + "/weak.d");
  std::string const directory = generated.dDirectory.string();
  auto r = runChild(ZVX_PROGRAM, dir, {"--ff", "4d", "--readconfig", writeConfig(dir, directory)});
  ASSERT_EQ(r.status, 0) << r.out << r.err;

  std::string report;
  int const status = scoreRun(generated,
                               {"--min-recall", "0.93", "--min-precision", "0.97", "--min-kind-recall", "weak=0.85",
                                "--max-median-ppm", "0.1", "--min-mgf-match", "1"},
                               report);
  EXPECT_EQ(status, 0) << report;
  std::cout << report;
}

// Small hard cases of bench/hard-cases-4d.sh (same options and seed) with floors at what the
// finder reaches: features well apart, and pairs that differ only in 1/K0 (1.5 to 4 mobility
// widths apart) beside regular ones. Mobility margins count scans, so ions at one m/z apart in
// mobility are not one cluster, and the pieces of one ion are merged again. Co-eluting charge z
// and charge 2z ions whose envelopes interleave are both found where the 2z envelope is matched
// without what the z ion explains (and the z ion without what the 2z ion explains; what both
// claim twice is judged against all a shared cluster holds, and a shared cluster of the other
// ion's elution counts as correlating), and a precursor whose ion the acquisition names is not
// given a rival reading of the same peaks; a light z ion of two isotopes is taken out of the
// shared peaks too, and a good 2z reading from the z ion's first peak that the two ions hold gives
// way to them (measured: recall 0.932, precision 0.981, the interleaved kind 0.919, every MGF
// record). An isotope whose pixel m/z at the seed position misses
// its predicted interval is placed by its m/z centroid, which lifts the isolated features to a
// recall of 0.97. A cluster that holds two co-eluting ions a few ppm apart is cut in two by its
// m/z spread, wider than one ion's, which lifts the interleaved case to a recall of 0.950 (the
// interleaved kind 0.944); since that spread is judged against one Gaussian of the cluster's own
// width (a single intense ion spreads wider than the batch's typical one) and two ions must
// explain it clearly better, one z / 2z pair of the interleaved case stays one cluster (measured:
// recall 0.9455, the interleaved kind 0.9375). That split took the batch's median width for one
// ion's and so cut every wider ion; it is off by default, and the limits window that keeps wide
// and tailing ions whole lets the interleaved case reach a recall of 0.941 (the interleaved kind
// 0.931, 208 of 209 MGF records) and the isolated case 0.967 with 2 written features of noise
// (189 of 191 MGF records). No planted feature is matched twice.
TEST(EndToEnd4d, HardCasesMeetTheirFloorsPerKind) {
  struct Case {
    char const* name;
    int features;
    int mobilityPairs;
    int interleavedPairs;
    std::vector<std::string> floors;
  };
  Case const cases[] = {
      {"isolated", 300, 0, 0,
       {"--min-recall", "0.965", "--min-precision", "0.99", "--max-matched-twice", "0", "--min-mgf-match", "0.985"}},
      {"mobility", 60, 80, 0,
       {"--min-recall", "0.95", "--min-precision", "0.995", "--min-kind-recall", "mobility-pair=0.95",
        "--max-matched-twice", "0", "--min-mgf-match", "1"}},
      {"interleaved", 60, 0, 80,
       {"--min-recall", "0.94", "--min-precision", "0.985", "--min-kind-recall", "interleaved=0.93",
        "--max-matched-twice", "0", "--min-mgf-match", "0.995"}},
  };
  for (Case const& c : cases) {
    TempDir dir;
    tdfsynth::Options options;
    options.seed = 68;
    options.frames = 120;
    options.scans = 918;
    options.features = c.features;
    options.mobilityPairs = c.mobilityPairs;
    options.interleavedPairs = c.interleavedPairs;
    options.weakFeatures = 0;
    options.noisePeaksPerScan = 1.0;
    std::string const name = c.name;
    auto const generated = tdfsynth::generate(options, dir.path().string() + "/" + name + ".d");
    std::string const directory = generated.dDirectory.string();
    auto r = runChild(ZVX_PROGRAM, dir, {"--ff", "4d", "--readconfig", writeConfig(dir, directory)});
    ASSERT_EQ(r.status, 0) << name << r.out << r.err;
    std::string report;
    EXPECT_EQ(scoreRun(generated, c.floors, report), 0) << name << "\n" << report;
  }
}

// Easy data of another shape than the hard cases: raw peaks that are sampled flight-time
// profiles without counting noise (every index within 4 sigma whose rounded intensity is 1 or
// more, FWHM m/z / 50,000, ten or so adjacent indices at 1.4 million bins), ions 3 to 6 scans
// wide in mobility, well apart from each other. One ion is one feature: a split that cuts one
// ion's smooth m/z or mobility profile writes two features 6 to 7 ppm off or at two mobilities
// (measured: recall 1, precision 1, no planted feature matched twice; the program before the
// two-against-one tests of the splits wrote 194 features for 150 ions, 18 of them matched twice).
TEST(EndToEnd4d, SampledProfilesWithoutCountingNoiseGiveOneFeaturePerIon) {
  TempDir dir;
  tdfsynth::Options options;
  options.seed = 7;
  options.peakModel = tdfsynth::PeakModel::Profile;
  options.frames = 120;
  options.scans = 900;
  options.bins = 1400000;
  options.features = 150;
  options.mobilityPairs = 0;
  options.interleavedPairs = 0;
  options.weakFeatures = 0;
  options.noisePeaksPerScan = 1.0;
  options.mzLow = 400.0;
  options.mzHigh = 1600.0;
  options.rtSigmaMin = 0.5;
  options.rtSigmaMax = 1.3;
  options.oneOverK0Sigma = 0.0033;
  options.oneOverK0SigmaMax = 0.0066;
  options.intensityMin = 1e5;
  options.intensityMax = 1e7;
  auto const generated = tdfsynth::generate(options, dir.path().string() + "/profile.d");
  std::string const directory = generated.dDirectory.string();
  auto r = runChild(ZVX_PROGRAM, dir, {"--ff", "4d", "--readconfig", writeConfig(dir, directory)});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::string report;
  int const status = scoreRun(generated,
                               {"--min-recall", "0.99", "--min-precision", "0.99", "--max-matched-twice", "0",
                                "--min-mgf-match", "1"},
                               report);
  EXPECT_EQ(status, 0) << report;
  std::cout << report;
}

// The dense hard case of bench/hard-cases-4d.sh: tdf-synth's dense preset (7,500 features of every
// hard kind in 200 MS1 frames: pairs that differ only in 1/K0, interleaved z / 2z pairs, weak
// features at 1/40 to 1/250 of a co-eluting neighbour, and features crowded into short windows)
// with the same seed, and floors just under what the finder reaches (measured: recall 0.8975,
// precision 0.9910; regular 0.9660, pairs 0.9587, z / 2z 0.9167, weak 0.224, crowded 0.9496;
// every MGF record; 5 planted features matched twice; median |m/z error| at S/N 20 or more 0.041
// ppm, its ceiling 0.1 ppm: a change that costs m/z precision shows there first). The m/z width
// split and the mobility pair split keep a cut only where two ions explain a cluster clearly
// better than one ion of its own width (within the run's range of mobility widths), which costs
// 14 of the 6712 matches they had (recall 0.8994, pairs 0.960, crowded 0.952 before) and keeps
// single ions whole on data of other shapes (SampledProfilesWithoutCountingNoiseGiveOneFeaturePerIon). Two ions that one cluster holds are told apart
// by the m/z populations of its raw peaks, by the m/z means of the two sides of an elution
// valley, or by an m/z spread wider than one ion's. Most weak features left
// are at the noise (an apex bin under one count), and low-mass ions with two isotopes cannot meet
// the three isotope clusters a feature needs. Since a cluster's m/z reach follows its own width
// (3.5 standard deviations, at least mzTolerance), a narrow ion no longer takes in a neighbour
// 0.03-0.06 Da away that the limits window widened by mzTolerance let in: measured recall 0.8947,
// precision 0.9927 (0.8945 and 0.9917 before), pairs 0.9573, crowded 0.9434; the 9 planted
// features matched twice (8 before) are each written twice at one m/z a few frames apart (pieces
// of an elution), which the reach does not touch. The merge of continued features joins such a
// piece to its ion's feature where both lie at one mobility: 7 planted features matched twice,
// precision 0.9930, recall unchanged.
TEST(EndToEnd4d, TheDenseHardCaseMeetsItsFloorsPerKind) {
  // Floors of the optimised program: under the address sanitizer the run takes longer than a child
  // may run, and the smaller hard cases above take the same code paths there.
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "accuracy floors of the dense case are checked in the optimised build";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "accuracy floors of the dense case are checked in the optimised build";
#endif
#endif
  TempDir dir;
  tdfsynth::Options options = tdfsynth::Options::hardDense();
  options.seed = 68;
  auto const generated = tdfsynth::generate(options, dir.path().string() + "/dense.d");
  std::string const directory = generated.dDirectory.string();
  auto r = runChild(ZVX_PROGRAM, dir, {"--ff", "4d", "--readconfig", writeConfig(dir, directory)});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::string report;
  int const status = scoreRun(generated,
                               {"--min-recall", "0.894", "--min-precision", "0.99", "--min-kind-recall", "regular=0.964",
                                "--min-kind-recall", "mobility-pair=0.957", "--min-kind-recall", "interleaved=0.914",
                                "--min-kind-recall", "weak=0.21", "--min-kind-recall", "dense=0.943",
                                "--max-matched-twice", "7", "--max-median-ppm", "0.1", "--min-mgf-match", "1"},
                               report);
  EXPECT_EQ(status, 0) << report;
  std::cout << report;
}

TEST(EndToEnd4d, AcquisitionsThatCannotBeReadFailWithTheFileNamedAndLeaveNoNewResultFile) {
  struct Case {
    std::string name;
    std::string damage;       // what is done to the generated acquisition
    std::string message;      // expected in the program's output or log
  };
  std::vector<Case> const cases = {
      {"missing directory", "remove", "does not exist, cannot be accessed or is not a directory"},
      {"corrupt frame database", "corrupt-tdf", "analysis.tdf"},
      {"truncated frame file", "truncate-bin", "DataCorrupt"},
  };
  for (auto const& c : cases) {
    TempDir dir;
    auto const generated = generateRun(dir, "run");
    std::string const directory = generated.dDirectory.string();
    if (c.damage == "remove") {
      boost::filesystem::remove_all(directory);
    } else if (c.damage == "corrupt-tdf") {
      writeFile(directory + "/analysis.tdf", std::string(4096, 'x'));
    } else {
      boost::filesystem::resize_file(directory + "/analysis.tdf_bin", boost::filesystem::file_size(directory + "/analysis.tdf_bin") / 3);
    }
    // An older result of the same name stays as it was.
    if (c.damage != "remove") writeFile(directory + "/run.mgf", "older result\n");
    auto r = runChild(ZVX_PROGRAM, dir, {"--ff", "4d", "--readconfig", writeConfig(dir, directory)});
    EXPECT_EQ(r.status, 1) << c.name;
    std::string everything = r.out + r.err;
    for (auto const& record : r.log) everything += record.message + "\n";
    EXPECT_THAT(everything, HasSubstr(c.message)) << c.name;
    EXPECT_THAT(everything, HasSubstr(directory)) << c.name;
    if (c.damage != "remove") {
      EXPECT_EQ(filesIn(directory), (std::set<std::string>{"analysis.tdf", "analysis.tdf_bin", "run.mgf"})) << c.name;
      EXPECT_EQ(readFile(directory + "/run.mgf"), "older result\n") << c.name;
    }
  }
}

// The ".features" file is written before the MS/MS rows and the MGF file; it waits under a
// temporary name while the run goes on, and only the run's conclusion moves it over the older
// file. A run that fails in its commit (here: the MGF file cannot take its name, a directory
// stands there) leaves the older file byte for byte and no new one; a completed run leaves
// exactly the new one and no backup.
TEST(EndToEnd4d, TheOlderFeaturesFileStaysUntilTheRunCompletes) {
  std::string const older("older features\0\1\2", 17);
  for (bool const mgfBlocked : {true, false}) {
    SCOPED_TRACE(mgfBlocked ? "MGF blocked" : "completed");
    TempDir dir;
    auto const generated = generateRun(dir, "run");
    std::string const directory = generated.dDirectory.string();
    writeFile(directory + "/run.d.features", older);
    if (mgfBlocked) boost::filesystem::create_directory(directory + "/run.mgf");
    auto r = runChild(ZVX_PROGRAM, dir, {"--ff", "4d", "--readconfig", writeConfig(dir, directory)});
    EXPECT_EQ(filesIn(directory), (std::set<std::string>{"analysis.tdf", "analysis.tdf_bin", "run.d.features", "run.mgf"}));
    if (mgfBlocked) {
      EXPECT_EQ(r.status, 1) << r.out << r.err;
      EXPECT_EQ(readFile(directory + "/run.d.features"), older);
      EXPECT_TRUE(boost::filesystem::is_directory(directory + "/run.mgf"));
    } else {
      ASSERT_EQ(r.status, 0) << r.out << r.err;
      CppSQLite3DB db;
      db.open(directory + "/run.d.features", CppSQLite3DB::OpenMode::ReadOnly);
      EXPECT_GT(db.execScalar("SELECT count(*) FROM LcTimsMsFeature"), 0);
    }
  }
}

// The raw peaks of the clusters go into the ".features" file only under the sub-workflow's full key
// and with the feature writer switched on in the settings: the bare key matches no setting, and
// when the MS/MS output alone switches the feature writer on (as in the bundled configuration),
// the raw peaks stay off. Written, the rows are the peaks each cluster row counts, spanning its
// m/z and retention-time extents, and the rest of the MS1 result is that of a run without them.
TEST(EndToEnd4d, RawPeaksOfTheClustersAreWrittenOnlyUnderTheFullKeyWithTheFeatureWriterOn) {
  using qarn::test_support::queryNumber;
  using qarn::test_support::queryNumbers;
  struct Case {
    char const* name;
    char const* extraLines;
    bool rawPeaks;
  };
  Case const cases[] = {
      {"writer on without raw peaks", "PeltaWorkflow.Ms.IsotopeClustersOutput.enable=1\n", false},
      {"bare key", "featureWriterWriteRawPeaks=1\nPeltaWorkflow.Ms.IsotopeClustersOutput.enable=1\n", false},
      {"full key, writer on through the MS/MS output", "PeltaWorkflow.Ms.featureWriterWriteRawPeaks=1\n", false},
      {"full key, writer on", "PeltaWorkflow.Ms.featureWriterWriteRawPeaks=1\nPeltaWorkflow.Ms.IsotopeClustersOutput.enable=1\n",
       true},
  };
  // The MS1 result apart from the raw peaks and their counts.
  auto ms1 = [](std::string const& path) {
    auto rows = queryNumbers(path,
                             "SELECT Id, ClusterId, MZ, MZ_lower, MZ_upper, RT, RT_lower, RT_upper, Mobility, Mobility_lower, "
                             "Mobility_upper, Intensity FROM LcTimsMsCluster ORDER BY Id");
    for (auto& row : queryNumbers(path, "SELECT * FROM LcTimsMsFeature ORDER BY Id")) rows.push_back(std::move(row));
    for (auto& row : queryNumbers(path, "SELECT * FROM FeatureClusterMapping ORDER BY FeatureId, ClusterId")) rows.push_back(std::move(row));
    return rows;
  };
  std::optional<std::vector<std::vector<double>>> reference;
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    auto const generated = generateRun(dir, "raw");
    std::string const directory = generated.dDirectory.string();
    auto r = runChild(ZVX_PROGRAM, dir, {"--ff", "4d", "--readconfig", writeConfig(dir, directory, c.extraLines)});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::string log;
    for (auto const& record : r.log) log += record.message + "\n";
    bool const bare = std::string(c.extraLines).rfind("featureWriterWriteRawPeaks=", 0) == 0;
    EXPECT_EQ(log.find("'--featureWriterWriteRawPeaks=1' in config file does not match any command line parameter key and is "
                       "ignored.") != std::string::npos,
              bare);
    std::string const features = directory + "/raw.d.features";
    double const clusters = queryNumber(features, "SELECT count(*) FROM LcTimsMsCluster");
    ASSERT_GT(clusters, 0);
    double const rawPeaks = queryNumber(features, "SELECT count(*) FROM RawPeaks");
    double const counted = queryNumber(features, "SELECT total(RawPeakCount) FROM LcTimsMsCluster");
    if (!c.rawPeaks) {
      EXPECT_EQ(rawPeaks, 0);
      EXPECT_EQ(counted, 0);
      if (!reference) reference = ms1(features);
      continue;
    }
    EXPECT_GT(rawPeaks, clusters);
    EXPECT_EQ(rawPeaks, counted);
    // Every cluster row holds as many raw-peak rows as it counts, none belongs to no cluster row.
    EXPECT_EQ(queryNumber(features,
                          "SELECT count(*) FROM LcTimsMsCluster c WHERE c.RawPeakCount = 0 OR c.RawPeakCount <> "
                          "(SELECT count(*) FROM RawPeaks p WHERE p.ClusterID = c.Id)"),
              0);
    EXPECT_EQ(queryNumber(features,
                          "SELECT count(*) FROM RawPeaks WHERE ClusterID NOT IN (SELECT Id FROM LcTimsMsCluster) "
                          "OR NOT (Intensity > 0)"),
              0);
    // The peaks are the cluster's own: they span its m/z extent and lie within its retention-time
    // and mobility extents (held in single precision).
    EXPECT_EQ(queryNumber(features,
                          "SELECT count(*) FROM LcTimsMsCluster c JOIN (SELECT ClusterID, min(MZ) lo, max(MZ) hi, min(RT) "
                          "rtLo, max(RT) rtHi, min(Mobility) mobLo, max(Mobility) mobHi FROM RawPeaks GROUP BY ClusterID) p "
                          "ON p.ClusterID = c.Id WHERE abs(p.lo - c.MZ_lower) > 1e-9 OR abs(p.hi - c.MZ_upper) > 1e-9 "
                          "OR p.rtLo < c.RT_lower - 1e-3 OR p.rtHi > c.RT_upper + 1e-3 "
                          "OR p.mobLo < c.Mobility_lower - 1e-6 OR p.mobHi > c.Mobility_upper + 1e-6"),
              0);
    ASSERT_TRUE(reference.has_value());
    EXPECT_TRUE(ms1(features) == *reference);
  }
}

TEST(EndToEnd4d, DataOfTheOtherFinderFailsBeforeAnyNodeRuns) {
  TempDir dir;
  std::string const directory = dir.file("older.d");
  boost::filesystem::create_directories(directory);
  writeFile(directory + "/analysis.qdx", "older format");
  auto r = runChild(ZVX_PROGRAM, dir, {"--ff", "4d", "--readconfig", writeConfig(dir, directory)});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.out, Not(HasSubstr("Running workflow")));
  std::string log;
  for (auto const& record : r.log) log += record.message + "\n";
  EXPECT_THAT(log, HasSubstr("'" + directory + "' holds an older-format 3D acquisition (analysis.qdx), which the 4D finder "
                             "cannot read: use --ff 3d"));
  EXPECT_EQ(filesIn(directory), (std::set<std::string>{"analysis.qdx"}));
}


// What a user of the shipped program sees: the program's own lines, the warnings and the
// progress on the console; every record in the log file beside the results.

/// The shipped logging configuration instead of the test's own.
std::vector<std::pair<std::string, std::string>> const shippedLogging = {{"QARN_LOGGING_LOGCONF_PATH", ""}};

std::size_t lineCount(std::string const& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

/// Every line of `text` except those that contain `part`.
std::string linesWithout(std::string const& text, std::string const& part) {
  std::istringstream in(text);
  std::string line, kept;
  while (std::getline(in, line))
    if (line.find(part) == std::string::npos) kept += line + "\n";
  return kept;
}

TEST(EndToEnd4d, TheShippedProgramShowsAShortConsoleAndLogsEverythingBesideItsResults) {
  TempDir dir;
  auto const generated = generateRun(dir, "run");
  std::string const directory = generated.dDirectory.string();
  auto r = runChild(ZVX_PROGRAM, dir, {"--ff", "4d", "--readconfig", writeConfig(dir, directory)}, shippedLogging);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_LE(lineCount(r.out) + lineCount(r.err), 40u) << r.out << r.err;
  // Its own lines on standard output: no log record between them.
  EXPECT_THAT(r.out, testing::StartsWith("Setting parameters...\nRunning workflow...  Done.\n"));
  // The console gets warnings and worse, none of them about what every run does by design.
  EXPECT_EQ(linesWithout(linesWithout(linesWithout(r.err, "[WARN ] "), "[ERROR] "), "[FATAL] "), "");
  EXPECT_THAT(r.err, Not(HasSubstr("required argument not set")));
  EXPECT_THAT(r.err, Not(HasSubstr("unmatched")));

  // The full records are in the log file beside the results, nothing else is new there.
  EXPECT_EQ(filesIn(directory),
            (std::set<std::string>{"analysis.tdf", "analysis.tdf_bin", "run.d.features", "run.mgf", "zvx-cmdline2.log"}));
  std::string const logText = readFile(directory + "/zvx-cmdline2.log");
  auto const records = parseLog(logText);
  auto const has = [&records](std::string const& logger, std::string const& level, std::string const& start) {
    return std::any_of(records.begin(), records.end(), [&](LogRecord const& record) {
      return record.logger == logger && record.level == level && record.message.rfind(start, 0) == 0;
    });
  };
  EXPECT_TRUE(has("qarn.zvx.cmdline", "INFO ", "Parameters for ParameterSet path ''"));
  EXPECT_TRUE(has("qarn.zvx.cmdline", "INFO ", "parameters (flat):\n"));
  EXPECT_TRUE(has("qarn.io.mavo.ReadTimsData", "INFO ", "Reading MS data of " + directory));
  // Readable type names in the tree's text form.
  EXPECT_THAT(logText, HasSubstr("{\"name\":\"analysisDirectory\" , \"desc\":\"The .d directory containing the data to be "
                                 "processed.\" , \"required\":true , \"hidden\":false , \"type\":\"string\""));
  EXPECT_THAT(logText, HasSubstr("\"type\":\"list of list of double\""));
  EXPECT_EQ(logText.find("std::__cxx11"), std::string::npos);
  EXPECT_EQ(logText.find("[WARN ]"), std::string::npos);
}

// A store without MS/MS frames is a normal acquisition: its features are found and written,
// nothing is reported at WARN (no item "dropped" by the MS/MS decision), and one INFO line says
// that it holds no MS/MS precursors.
TEST(EndToEnd4d, AStoreWithoutMsmsGivesItsFeaturesWithoutAWarning) {
  TempDir dir;
  tdfsynth::Options options;
  options.seed = 7;
  options.frames = 30;
  options.msms = tdfsynth::MsMsMode::None;
  auto const generated = tdfsynth::generate(options, dir.path().string() + "/run.d");
  std::string const directory = generated.dDirectory.string();
  auto r = runChild(ZVX_PROGRAM, dir, {"--ff", "4d", "--readconfig", writeConfig(dir, directory)}, shippedLogging);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_THAT(r.err, Not(HasSubstr("[WARN ]")));
  std::string const logText = readFile(directory + "/zvx-cmdline2.log");
  EXPECT_EQ(logText.find("[WARN ]"), std::string::npos) << logText;
  std::vector<std::string> decisions;
  for (auto const& record : parseLog(logText))
    if (record.logger == "qarn.pelta.DecideMsms" && record.level == "INFO ") decisions.push_back(record.message);
  EXPECT_EQ(decisions, std::vector<std::string>{"'" + directory + "/analysis.tdf' holds no MS/MS precursors: its "
                                                "features come from the MS1 frames alone."});
  EXPECT_GT(qarn::test_support::queryNumber(directory + "/run.d.features", "SELECT count(*) FROM LcTimsMsFeature"), 0.0);
}

/// Two processors this process may run on ("3,7"), as taskset's list; the first one alone when
/// it may run on one only.
std::string twoCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return "0";
  std::string list;
  for (int cpu = 0, found = 0; cpu < CPU_SETSIZE && found < 2; ++cpu) {
    if (!CPU_ISSET(cpu, &set)) continue;
    list += (found++ == 0 ? "" : ",") + std::to_string(cpu);
  }
  return list.empty() ? "0" : list;
}

/// The percentage of a progress line, "Progress: 24.2 % after ...".
double percentOf(std::string const& message) { return std::stod(message.substr(std::string("Progress: ").size())); }

// A run long enough for several progress lines (one every 0.01 s here, the shortest interval):
// lines come while the frames are read and while the MS/MS spectra are read, they never fall,
// and the last one, at the end of the sub-workflow, shows 100 %. The console shows the same
// lines. The shares behind the lines are forwarded at most every 0.1 s, so each stage must
// last several of those windows: the program runs on two cores (its task pool follows the
// affinity mask), where reading the frames and the MS/MS spectra of this run takes some tenths of
// a second each, on a fast machine and on a loaded one alike.
TEST(EndToEnd4d, ProgressLinesComeDuringFrameReadingAndMsmsAndRiseToTheEnd) {
  TempDir dir;
  tdfsynth::Options options;
  options.seed = 7;
  options.frames = 4800;
  options.features = 1800;
  // Noise and precursors summed over three frames lengthen both readings without more features.
  options.noisePeaksPerScan = 4.0;
  options.precursorRepeats = 3;
  auto const generated = tdfsynth::generate(options, dir.path().string() + "/long.d");
  std::string const directory = generated.dDirectory.string();
  auto r = runChild("/usr/bin/taskset",
                    dir, {"-c", twoCores(), ZVX_PROGRAM, "--ff", "4d", "--readconfig", writeConfig(dir, directory),
                          "--progressInterval", "0.01"},
                    shippedLogging);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  auto const records = parseLog(readFile(directory + "/zvx-cmdline2.log"));

  // Positions of the stage records and of the progress lines, in the order they were written.
  std::optional<std::size_t> framesStart, framesEnd, msmsStart, msmsEnd;
  std::vector<std::pair<std::size_t, double>> progress;
  std::string last;
  for (std::size_t k = 0; k < records.size(); ++k) {
    LogRecord const& record = records[k];
    if (record.logger == "qarn.zvx.progress") {
      progress.emplace_back(k, percentOf(record.message));
      last = record.message;
    }
    if (record.message.rfind("Reading MS data of ", 0) == 0) framesStart = k;
    if (record.message.rfind("Finished reading MS data of ", 0) == 0) framesEnd = k;
    if (record.logger == "qarn.zvx.PrepareMsmsExtraction" && record.message.rfind("Assigned ", 0) == 0) msmsStart = k;
    if (record.logger == "qarn.io.mavo.TimsQuelfInputAlgo" && record.message.rfind("Finished reading '", 0) == 0) msmsEnd = k;
  }
  ASSERT_TRUE(framesStart && framesEnd && msmsStart && msmsEnd);
  auto const linesBetween = [&progress](std::size_t from, std::size_t to) {
    return std::count_if(progress.begin(), progress.end(), [&](auto const& line) { return from < line.first && line.first < to; });
  };
  EXPECT_GE(linesBetween(*framesStart, *framesEnd), 1) << "a line while the frames are read";
  EXPECT_GE(linesBetween(*msmsStart, *msmsEnd), 1) << "a line while the MS/MS spectra are read";
  ASSERT_FALSE(progress.empty());
  for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i].second, progress[i - 1].second) << i;
  EXPECT_GE(progress.back().second, 95.0);
  EXPECT_THAT(last, testing::MatchesRegex("Progress: 100.0 % after [0-9.]+ s; PeltaWorkflow finished all its items\\."));

  // The shares follow the work done, weighted as the 4D finder weights it: the MS path (input
  // 0.05, then 0.9 x MS1 frames / (MS1 frames + precursors)) fills the share up to its ceiling
  // before the first precursor is read, the precursors read fill the rest. Within the frame
  // reading the share rises with the frames read.
  CppSQLite3DB store;
  store.open(directory + "/analysis.tdf", CppSQLite3DB::OpenMode::ReadOnly);
  double const frames = store.execScalar("SELECT COUNT(*) FROM Frames WHERE MsMsType = 0");
  double const precursors = store.execScalar("SELECT COUNT(*) FROM Precursors");
  double const msCeiling = 100.0 * (0.05 + 0.9 * frames / (frames + precursors)) / 0.95;
  std::vector<double> reading;
  for (auto const& [k, share] : progress) {
    if (k < *msmsStart) {
      EXPECT_LE(share, msCeiling + 0.05) << "before the MS/MS reading, at record " << k;
    }
    if (*framesStart < k && k < *framesEnd) reading.push_back(share);
  }
  ASSERT_GE(reading.size(), 2u);
  EXPECT_GT(reading.back(), reading.front()) << "the share rises while the frames are read";
  EXPECT_TRUE(std::any_of(progress.begin(), progress.end() - 1, [&](auto const& line) {
    return line.first > *msmsStart && line.second > msCeiling + 0.05;
  })) << "the precursors read add to the MS path's share, before the last line";
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), static_cast<std::ptrdiff_t>(progress.size()))
      << "the console shows the progress lines (and no warning)\n" << r.err;
}

// The help of the 4D finder: every option on a line of its own, whole, however long its name;
// the keys a run needs marked "(required)", the instrument type (derived from the acquisition)
// not.
TEST(EndToEnd4d, TheHelpKeepsEveryOptionNameWholeAndMarksTheRequiredKeys) {
  TempDir dir;
  auto written = runChild(ZVX_PROGRAM, dir, {"--ff", "4d", "--write"});
  ASSERT_EQ(written.status, 0) << written.out;
  std::set<std::string> names = {"help", "version", "ignore_rest", "h"};
  std::istringstream config(readFile(dir.file("zvx.config")));
  for (std::string line; std::getline(config, line);) names.insert(line.substr(0, line.find('=')));
  ASSERT_TRUE(names.count("PeltaWorkflow.Msms.MsmsSource.useAreaAsIntensity"));

  auto help = runChild(ZVX_PROGRAM, dir, {"--ff", "4d", "--help"});
  ASSERT_EQ(help.status, 0);
  // Every "--name" in the text is a whole option name.
  std::regex const option(R"(--([A-Za-z0-9_.^-]+))");
  for (auto it = std::sregex_iterator(help.out.begin(), help.out.end(), option); it != std::sregex_iterator(); ++it) {
    EXPECT_TRUE(names.count((*it)[1].str())) << (*it)[0].str();
  }
  std::set<std::string> required;
  std::regex const entry(R"(\n   --([A-Za-z0-9_.^-]+) <[^>\n]*>\n     \(required\)  )");
  for (auto it = std::sregex_iterator(help.out.begin(), help.out.end(), entry); it != std::sregex_iterator(); ++it) {
    required.insert((*it)[1].str());
  }
  EXPECT_EQ(required, (std::set<std::string>{"ff", "analysisDirectory", "PeltaWorkflow.Ms.ClusterDeisotoping.chargeMin",
                                             "PeltaWorkflow.Ms.ClusterDeisotoping.chargeMax",
                                             "PeltaWorkflow.Ms.ClusterDeisotoping.massTolerance",
                                             "PeltaWorkflow.Ms.ClusterDeisotoping.substanceClass",
                                             "PeltaWorkflow.Ms.Clustering.minClusterSize",
                                             "PeltaWorkflow.Msms.MSMSDeisotoping.chargeMax",
                                             "PeltaWorkflow.Msms.MSMSDeisotoping.proteomics",
                                             "PeltaWorkflow.Msms.MSMSDeisotoping.relativeAbundanceThreshold"}));
  EXPECT_THAT(help.out, HasSubstr("\n   --PeltaWorkflow.Msms.MSMSDeisotoping.instrumentType <string>\n     Some"));
}

// A mistyped directory with the shipped program: the failure names it on the console, exit 1;
// the log goes to the user's state folder, and no folder of that name appears.
TEST(EndToEnd4d, AMissingDirectoryFailsNamingItAndLogsOutsideIt) {
  TempDir dir;
  std::string const missing = dir.file("typo.d");
  auto r = runChild(ZVX_PROGRAM, dir, {"--ff", "4d", "--analysisDirectory", missing}, shippedLogging);
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("Input directory " + missing + " does not exist"));
  EXPECT_FALSE(boost::filesystem::exists(missing));
  std::string const log = readFile(dir.file(".local/state/zvx-cmdline2/zvx-cmdline2.log"));
  EXPECT_THAT(log, HasSubstr("[ERROR] qarn.zvx.cmdline: what() = "));
  EXPECT_THAT(log, HasSubstr(missing));
}

}  // namespace
}  // namespace zvx_test
