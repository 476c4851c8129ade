// The shipped program on generated trapped-ion-mobility acquisitions: a complete run scored
// against the generator's planted truth, and runs that must fail before or during processing
// without leaving new result files.

#include "child_run.hpp"
#include "example_run.hpp"

#include <featurescore/scorer.hpp>
#include <sqlite/cppsqlite3_db.hpp>
#include <tdfsynth/generator.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace zvx_test {
namespace {

using testing::HasSubstr;
using testing::Not;

// Floors of the end-to-end run on the generated acquisition of generateRun. Recall and precision start
// at the values. MGF records: a compound whose precursor deisotoping assigned to a
// neighbouring feature carries that feature's m/z, so a record may match no planted precursor
// strictly; the floor leaves room for that (on this seed every record matches).
constexpr double kMinRecall = 0.9;
constexpr double kMinPrecision = 0.8;
constexpr double kMinMgfMatch = 0.9;

int score(std::vector<std::string> const& arguments, std::string& report) {
  std::ostringstream out;
  std::ostringstream err;
  int const status = featurescore::runScorer(arguments, out, err);
  report = out.str() + err.str();
  return status;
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
  int const status = score({"--features", directory + "/run.d.features", "--truth", generated.truthFile.string(), "--mgf",
                            directory + "/run.mgf", "--min-recall", std::to_string(kMinRecall), "--min-precision",
                            std::to_string(kMinPrecision), "--min-mgf-match", std::to_string(kMinMgfMatch)},
                           report);
  EXPECT_EQ(status, 0) << report;
  std::cout << report;
}

TEST(EndToEnd4d, PlantedCalibrantsGiveOneNewCalibrationStateAndRecalibratedFeatures) {
  TempDir dir;
  tdfsynth::Options options;
  options.seed = 7;
  options.frames = 60;
  options.features = 40;
  options.calibrationSegment = true;
  options.calibrationFrames = 6;
  options.calibrantIntensity = 4000.0;
  options.temperatureDrift = 0.0;
  options.mzShiftPpm = 20.0;  // the stored calibration reads m/z 20 ppm high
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

  CppSQLite3DB db;
  db.open(directory + "/calibration.sqlite", CppSQLite3DB::OpenMode::ReadOnly);
  EXPECT_EQ(db.execScalar("SELECT COUNT(*) FROM CalibrationState"), 1);
  db.close();

  // Matched at 5 ppm only because the run read the frames with the new state.
  std::string report;
  int const status = score({"--features", directory + "/cal.d.features", "--truth", generated.truthFile.string(), "--mgf",
                            directory + "/cal.mgf", "--min-recall", std::to_string(kMinRecall), "--min-precision",
                            std::to_string(kMinPrecision), "--min-mgf-match", std::to_string(kMinMgfMatch)},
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
  EXPECT_THAT(log, HasSubstr("TopLevelWorkflow was initialized as 4d (\"pelta\") workflow. Only tdf format can be input. (Using '" +
                             directory + "')"));
  EXPECT_EQ(filesIn(directory), (std::set<std::string>{"analysis.qdx"}));
}

}  // namespace
}  // namespace zvx_test
