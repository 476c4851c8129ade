// The shipped program with the 3D finder on generated older-format acquisitions with one planted
// fault each: the run ends with exit status 1 and its first ERROR line names the damaged file and
// spectrum, the older results stay as they were and nothing new is left beside them; or, where
// the damage leaves a readable part, the run completes with one WARN that says what was left out.

#include "child_run.hpp"
#include "example_run.hpp"
#include "result_content.hpp"

#include <qarn/test_support/zeroed_page.hpp>
#include <qdxsynth/generator.hpp>
#include <qdxsynth/options.hpp>
#include <sqlite/cppsqlite3_db.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace zvx_test {
namespace {

using testing::HasSubstr;

// One row of the table below. The switches are applied to default generator options before the
// acquisition is written, and `fails` picks which half of the test body checks the run. `also` and
// `abortEvent` are looked at only when `fails` is true, so text put there for a completing case
// goes unchecked.
struct DamageCase {
  std::string name;
  std::function<void(qdxsynth::Options&)> switches;
  /// Exit 1 naming `file`; otherwise exit 0 with a WARN naming it.
  bool fails;
  /// The file named (in the first ERROR line, or in the WARN).
  std::string file;
  /// Text the line holds besides; "<spectrum>" stands for the damaged spectrum's id.
  std::string message;
  /// More text the line holds (after the file named), when not empty.
  std::string also = {};
  /// The event and its text on the run's abort line, when not empty; "<dir>" stands for the
  /// acquisition directory, "<spectrum>" as above.
  std::string abortEvent = {};
};

// GoogleTest finds this overload through the namespace of DamageCase and prints the case name in
// failure output instead of the raw bytes of the struct.
void PrintTo(DamageCase const& c, std::ostream* os) { *os << c.name; }

// Replaces each occurrence from left to right. The search goes on behind the inserted text, so a
// `to` that contains `from` is not replaced again. `from` must not be empty: an empty string is
// found at every position and the loop would not end. With "<spectrum>" and "12", "for spectrum
// <spectrum>," becomes "for spectrum 12,".
std::string replaced(std::string text, std::string const& from, std::string const& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

using Field = qdxsynth::CalibrationFieldDamage::Field;

/// Switches that store `value` in one field of the damaged spectrum's (or every spectrum's) own
/// calibration.
std::function<void(qdxsynth::Options&)> calibrationField(Field field, double value, bool everySpectrum) {
  // The captures are copies because the function is stored in the case table and called long after
  // this call has returned.
  return [=](qdxsynth::Options& o) { o.damage.calibrationField = qdxsynth::CalibrationFieldDamage{field, value, everySpectrum}; };
}

// The fixture holds no state. Each case makes its own temporary directory and acquisition in the
// test body, so the cases do not depend on each other or on their order.
class DamagedAcquisition3d : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedAcquisition3d, FailsNamingTheFileAndSpectrumOrSaysWhatItLeftOut) {
  DamageCase const& c = GetParam();
  TempDir dir;
  qdxsynth::Options options;
  options.threads = 1;
  c.switches(options);
  auto const generated = qdxsynth::generate(options, dir.path().string() + "/run.d");
  std::string const directory = generated.dDirectory.string();
  // The generator reports which spectrum it damaged, so the id is known only after generation and
  // the table has to use a placeholder for it.
  std::string const spectrum = generated.truth.infoValue("damage-spectrum-used");
  std::string const older = "older result\n";
  writeFile(directory + "/run.mgf", older);
  writeFile(directory + "/run.d.features", older);
  // Taken after the older results are written and before the run, so it holds the generated files
  // and both results. It compares names only; the contents of the two results are checked
  // separately.
  std::set<std::string> const before = filesIn(directory);

  auto const r =
      runChild(ZVX_PROGRAM, dir, {"--ff", "3d", "--readconfig", writeConfigFrom(ZVX_EXAMPLE_3D_CONFIG, dir, directory)});
  // Only `message` and `abortEvent` have their placeholders filled in. `also` is compared as it
  // stands, so "<spectrum>" in it would be searched for literally.
  std::string const expected = replaced(c.message, "<spectrum>", spectrum);
  if (c.fails) {
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    std::vector<LogRecord> errors;
    for (auto const& record : r.log)
      if (record.level == "ERROR") errors.push_back(record);
    // Fatal on purpose, because front() and back() below must not be called on an empty vector.
    ASSERT_FALSE(errors.empty()) << r.out << r.err;
    EXPECT_THAT(errors.front().message, HasSubstr(directory + "/" + c.file));
    EXPECT_THAT(errors.front().message, HasSubstr(expected));
    // An empty `also` needs no condition here, since every string contains the empty string.
    EXPECT_THAT(errors.front().message, HasSubstr(c.also));
    if (!c.abortEvent.empty()) {
      std::string const event = replaced(replaced(c.abortEvent, "<dir>", directory), "<spectrum>", spectrum);
      // The cause is expected in the first ERROR line and the abort in the last one. With a single
      // ERROR line, both checks look at the same text.
      EXPECT_THAT(errors.back().message, HasSubstr("*** workflow aborted by an event: ZvxWorkflow.Ms.ReadMsData." + event));
    }
    std::set<std::string> left = filesIn(directory);
    // Erasing a name that is absent does nothing, so this also fits runs that stop before a cache
    // exists.
    left.erase("analysis.sqlite");  // the cache of a readable index and extra file stays
    EXPECT_EQ(left, before);
    EXPECT_EQ(readFile(directory + "/run.mgf"), older);
    EXPECT_EQ(readFile(directory + "/run.d.features"), older);
  } else {
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::vector<std::string> warnings;
    // The level is compared with its trailing blank, as the log pads it to the width of "ERROR";
    // "WARN" alone would match nothing. Warnings without the expected text are left out of the
    // count, so unrelated ones do not fail the case.
    for (auto const& record : r.log)
      if (record.level == "WARN " && record.message.find(expected) != std::string::npos) warnings.push_back(record.message);
    ASSERT_EQ(warnings.size(), 1u) << "one WARN says it";
    EXPECT_THAT(warnings.front(), HasSubstr(directory + "/" + c.file));
    // A completed run must have replaced the planted feature file. The MGF file is not checked in
    // this branch.
    EXPECT_NE(readFile(directory + "/run.d.features"), older);
  }
}

// Each name becomes part of a test name, so it must be unique and made of letters and digits. The
// text after "<spectrum>" matters: a message ending in the bare id 1 would also match spectrum 12,
// while "spectrum 1," or "spectrum 1 of '" does not. Two of the cases that damage every spectrum's
// calibration leave the id out of `message`; the C1 one expects spectrum 1 in its abort event.
INSTANTIATE_TEST_SUITE_P(
    Faults, DamagedAcquisition3d,
    testing::Values(
        DamageCase{"IndexCutAtAContainerBoundary", [](qdxsynth::Options& o) { o.damage.indexCutAtEntry = true; }, true,
                   "analysis.qdx_idx", "has no spectrum condition for spectrum <spectrum>,"},
        DamageCase{"IndexConditionContainersSwapped",
                   [](qdxsynth::Options& o) { o.damage.indexSwappedConditions = true; }, true, "analysis.qdx_idx",
                   "the line-spectrum entry of spectrum <spectrum> (EntryIndexNo ", "follows the spectrum-condition entry"},
        DamageCase{"IndexLineContainersSwapped", [](qdxsynth::Options& o) { o.damage.indexSwappedLines = true; }, true,
                   "analysis.qdx_idx", "follows the spectrum-condition entry of spectrum <spectrum> (at offset "},
        DamageCase{"IndexConditionContainerTwice", [](qdxsynth::Options& o) { o.damage.indexDuplicateCondition = true; },
                   true, "analysis.qdx_idx",
                   "holds a duplicate entry: the spectrum-condition entry of spectrum <spectrum> (EntryIndexNo "},
        DamageCase{"IndexConditionEntryPointingToAnotherSpectrum",
                   [](qdxsynth::Options& o) { o.damage.indexConditionOffset = true; }, true, "analysis.qdx_idx",
                   "the spectrum-condition entry of spectrum <spectrum> at offset ", "where the spectrum condition of spectrum "},
        DamageCase{"ExtraFileEndsAtAnEmptyContainer", [](qdxsynth::Options& o) { o.damage.extraEmptyContainer = true; },
                   false, "analysis.qdx_xtr", "spectra of the index file have no quick-info record (the first is spectrum <spectrum>)"},
        DamageCase{"RetentionTimeBackwards", [](qdxsynth::Options& o) { o.damage.rtBackwards = true; }, true,
                   "analysis.qdx_xtr", "the retention time of spectrum <spectrum> ("},
        DamageCase{"LineIntensitiesNaN", [](qdxsynth::Options& o) { o.damage.lineIntensity = std::nan(""); }, false,
                   "analysis.qdx", "Line spectrum <spectrum> of '"},
        DamageCase{"LineIntensitiesInfinite", [](qdxsynth::Options& o) { o.damage.lineIntensity = HUGE_VAL; }, false,
                   "analysis.qdx", "Line spectrum <spectrum> of '"},
        DamageCase{"LineIntensitiesNegative", [](qdxsynth::Options& o) { o.damage.lineIntensity = -1e9; }, false,
                   "analysis.qdx", "Line spectrum <spectrum> of '"},
        DamageCase{"UnsupportedInstrumentFamily", [](qdxsynth::Options& o) { o.instrumentFamily = 3; }, false,
                   "analysis.qdx", "the MS/MS spectra of instrument family 3 are not read"},
        DamageCase{"StoredCalibrationC1FarOutOfRange", calibrationField(Field::C1, 1e300, false), true,
                   "analysis.qdx_xtr", "The stored calibration of spectrum <spectrum> in '", "(field c1 = 1e+300)",
                   "DataCorrupt (<dir>/analysis.qdx_xtr, spectrum <spectrum>)"},
        DamageCase{"EveryStoredCalibrationC1FarOutOfRange", calibrationField(Field::C1, 1e300, true), true,
                   "analysis.qdx_xtr", "The stored calibration of spectrum ", "(field c1 = 1e+300)",
                   "DataCorrupt (<dir>/analysis.qdx_xtr, spectrum 1)"},
        DamageCase{"StoredCalibrationC1Zero", calibrationField(Field::C1, 0.0, false), true, "analysis.qdx_xtr",
                   "The stored calibration of spectrum <spectrum> in '", "the stored calibration's c1 is 0 ("},
        DamageCase{"EveryStoredCalibrationTimeBaseNegative", calibrationField(Field::TimeBase, -0.25, true), true,
                   "analysis.qdx_xtr", "The stored calibration of spectrum ", "the stored calibration's time base is -0.25 ("},
        DamageCase{"StoredCalibrationTimeDelayFarOutOfRange", calibrationField(Field::TimeDelay, 1e300, false), true,
                   "analysis.qdx_xtr", "The stored calibration of spectrum <spectrum> in '",
                   "(field time delay = 1e+300); a usable calibration"},
        DamageCase{"LineCountBelowTheLinesItsBlockHolds", [](qdxsynth::Options& o) { o.damage.lineCountLow = true; },
                   true, "analysis.qdx", "Line spectrum <spectrum> of '",
                   "claims 7 lines in its line count (block offset 24)", "DataCorrupt (<dir>/analysis.qdx, spectrum <spectrum>)"},
        DamageCase{"MsmsLineBlockOfAnUnknownLayout", [](qdxsynth::Options& o) { o.damage.msmsLineLayout = true; }, true,
                   "analysis.qdx", "Could not read MS/MS spectrum <spectrum> of '"},
        DamageCase{"MsmsLineBlockClaimingTooManyLines", [](qdxsynth::Options& o) { o.damage.msmsLineCount = true; }, true,
                   "analysis.qdx", "Could not read MS/MS spectrum <spectrum> of '"}),
    [](testing::TestParamInfo<DamageCase> const& info) { return info.param.name; });

// The cache beside the raw files is the program's own: damaged on disk or edited into values its
// generator never writes, it is named in one WARN and built again from the intact raw files, and
// the run gives the features and MGF records of a run on the intact cache.
TEST(DamagedCache3d, IsNamedInOneWarnAndBuiltAgainGivingTheResultsOfTheIntactCache) {
  // `words` is the part of the WARN that directly follows the quoted path of the cache.
  struct Case {
    char const* name;
    std::string sql;  // empty: a page in the middle of the file is zeroed
    char const* words;
  };
  // SQLite keeps 'NaN' and 'abc' as text even in a numeric column, as neither converts to a
  // number. 4611686018427387904 is 2 to the 62nd and fits a signed 64-bit integer, so it passes as
  // an integer and fails only as a key. The duplicated spectrum gets the highest Id plus one, so
  // the insert does not clash on Id while the other columns, TransformatorId among them, stay
  // equal. Its TEMP table belongs to the connection and does not stay in the cache file.
  std::vector<Case> const cases = {
      {"ZeroedPage", "", "fails its integrity check (PRAGMA quick_check: "},
      {"RetentionTimeNaN", "UPDATE Spectra SET Rt = 'NaN' WHERE Id = 3",
       "holds a Spectra.Rt that is no finite, non-negative number."},
      {"AcquisitionKeyText", "UPDATE Spectra SET AcquisitionKey = 'abc' WHERE Id = 3",
       "holds a Spectra row with a value other than an integer in Segment, AcquisitionKey or Parent."},
      {"AcquisitionKeyTwoToThe62", "UPDATE Spectra SET AcquisitionKey = 4611686018427387904 WHERE Id = 3",
       "holds a Spectra.AcquisitionKey that is no row of AcquisitionKeys."},
      {"SpectrumGivenTwice",
       "CREATE TEMP TABLE Copy AS SELECT * FROM Spectra WHERE Id = 3; UPDATE Copy SET Id = (SELECT MAX(Id) + 1 FROM "
       "Spectra); INSERT INTO Spectra SELECT * FROM Copy",
       "holds two Spectra rows with one TransformatorId (a spectrum given twice)."},
      {"LowerMzBoundAMillion", "UPDATE Spectra SET MzAcqRangeLower = 1000000",
       "holds an acquired m/z range (Spectra.MzAcqRangeLower, MzAcqRangeUpper) that is no pair of finite numbers"},
  };
  // One acquisition serves all cases. The test itself changes only the cache and the two result
  // files between runs.
  TempDir dir;
  qdxsynth::Options options;
  options.threads = 1;
  std::string const directory = qdxsynth::generate(options, dir.path().string() + "/run.d").dDirectory.string();
  std::string const cache = directory + "/analysis.sqlite";
  std::vector<std::string> const arguments = {"--ff", "3d", "--readconfig",
                                              writeConfigFrom(ZVX_EXAMPLE_3D_CONFIG, dir, directory)};
  // This run supplies the reference results and also the cache that the cases damage, so it must
  // succeed before anything is read.
  auto const intactRun = runChild(ZVX_PROGRAM, dir, arguments);
  ASSERT_EQ(intactRun.status, 0) << intactRun.out << intactRun.err;
  std::string const features = featuresContent(directory + "/run.d.features");
  std::string const mgf = mgfContent(directory + "/run.mgf");
  // With an empty reference, a later run that found no features would compare as equal.
  ASSERT_FALSE(features.empty());
  std::string const intactCache = readFile(cache);

  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each case from the same bytes, so that exactly one fault is present and not the
    // rebuilt cache of the case before.
    writeFile(cache, intactCache);
    if (c.sql.empty()) {
      // Integer division picks the middle page: 41 pages give 20. In a file of more than a few
      // pages this stays away from the database header at the start.
      qarn::test_support::zeroSqlitePage(cache, qarn::test_support::sqlitePageCount(cache) / 2);
    } else {
      // The inner scope destroys the connection before the file is read back and before the
      // program opens it.
      CppSQLite3DB db;
      db.open(cache, CppSQLite3DB::OpenMode::ReadWrite);
      db.execDML(c.sql);
    }
    std::string const damaged = readFile(cache);
    // An UPDATE whose WHERE clause matches no row succeeds without changing anything; this stops
    // such a case from running on an intact cache.
    ASSERT_NE(damaged, intactCache);
    // The results of the previous run are equal to the reference, so if they stayed, a run that
    // wrote nothing would pass the comparisons below.
    boost::filesystem::remove(directory + "/run.d.features");
    boost::filesystem::remove(directory + "/run.mgf");

    auto const r = runChild(ZVX_PROGRAM, dir, arguments);

    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::vector<std::string> warnings;
    // Selects by the path of the cache and not by the expected words, so a second WARN about the
    // cache fails the case whatever it says.
    for (auto const& record : r.log)
      if (record.level == "WARN " && record.message.find(cache) != std::string::npos) warnings.push_back(record.message);
    ASSERT_EQ(warnings.size(), 1u) << testing::PrintToString(warnings);
    EXPECT_THAT(warnings.front(), HasSubstr("The SQLite cache '" + cache + "' " + c.words));
    EXPECT_THAT(warnings.front(), HasSubstr("It is built again from the raw files."));
    // Only a difference from the damaged bytes is asked for, not equality with the intact cache;
    // the results below show that the rebuilt content serves.
    EXPECT_NE(readFile(cache), damaged) << "the rebuilt cache took the damaged one's place";
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both whole contents.
    EXPECT_TRUE(featuresContent(directory + "/run.d.features") == features);
    EXPECT_TRUE(mgfContent(directory + "/run.mgf") == mgf);
    std::set<std::string> const left = filesIn(directory);
    EXPECT_TRUE(std::none_of(left.begin(), left.end(), [](std::string const& name) {
      return name.find(".building") != std::string::npos;
    })) << "no build file is left";
  }
}

}  // namespace
}  // namespace zvx_test
