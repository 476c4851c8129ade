// The information entries of a state (per polarity) and its lock-mass diagnostics.
#include "writer_test_support.hpp"

#include <bit>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace calibration_writer_test {
namespace {

/// Makes a comma-decimal C locale current for its scope when one can be had: an installed one, or
/// one compiled from the system's locale sources into a temporary folder. `active` tells whether
/// printf now writes "0,5".
class CommaDecimalLocale {
public:
  // setlocale returns a pointer into storage that later setlocale calls may overwrite, so the name
  // is copied into a string before the loop below changes the locale.
  CommaDecimalLocale() : previous_(std::setlocale(LC_ALL, nullptr)) {
    // A name that is not installed yields a null pointer and leaves the current locale as it was,
    // so the loop can go on to the next one.
    for (char const* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
      if (std::setlocale(LC_ALL, name) != nullptr) break;
    }
    // The probe decides, not the result of setlocale: a locale can be accepted and still print a
    // point. Only then is the slower compilation tried. LOCPATH has to be set before the next
    // setlocale, because that is where the C library looks for the compiled folder.
    if (!commaDecimal() && compileLocale()) {
      ::setenv("LOCPATH", folder_.path().c_str(), 1);
      // The result can be ignored because the probe below tests the effect itself.
      std::setlocale(LC_ALL, "de_DE.UTF-8");
    }
    active = commaDecimal();
  }
  // The locale is switched back while the compiled files still exist: folder_ is a member and is
  // destroyed after this body has run.
  ~CommaDecimalLocale() {
    std::setlocale(LC_ALL, previous_.c_str());
    ::unsetenv("LOCPATH");
  }

  bool active = false;

private:
  // Asks printf itself: 0.5 with one decimal gives "0,5" under a comma locale and "0.5" under the
  // plain C one.
  static bool commaDecimal() {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 0.5);
    return std::string(text) == "0,5";
  }
  // Runs localedef in a child process and waits for it. A missing program makes execl return, the
  // child then exits with 127, and the result is false just as for a failed compilation.
  bool compileLocale() {
    pid_t const child = ::fork();
    if (child == 0) {
      // The last part of the path must equal the name that the constructor passes to setlocale,
      // since the library looks for a folder of that name under LOCPATH.
      std::string const target = (folder_.path() / "de_DE.UTF-8").string();
      ::execl("/usr/bin/localedef", "localedef", "-i", "de_DE", "-f", "UTF-8", target.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    // The test for a positive child comes first: after a failed fork child is -1, and waitpid(-1)
    // would wait for any child of the test process.
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  std::string previous_;
  qarn::test_support::TempDir folder_{"qarn-locale"};
};

std::string hexOfDoubles(std::vector<double> const& values) {
  std::string hex;
  // Two hex digits and the terminating zero.
  char byte[3];
  for (double const value : values) {
    auto const bits = std::bit_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i) {
      std::snprintf(byte, sizeof byte, "%02X", static_cast<unsigned>((bits >> (8 * i)) & 0xff));
      hex += byte;
    }
  }
  return hex;
}

// Fills each of the 25 entries that the test below expects. The values differ from one another
// wherever two fields of the same kind could be swapped, so a value stored under the wrong key
// shows up.
EssentialCalibrationInformation filledInformation() {
  EssentialCalibrationInformation info;
  info.calibrationDateTime = "2024-03-05T14:07:09.123+01:00";
  info.calibrationUser = "operator";
  info.calibrationSoftware = "mavo";
  info.calibrationSoftwareVersion = "2.1";
  info.mzCalibrationMode = -3;
  info.mzStandardDeviationPPM = 1.25;
  info.referenceMassList = "322.048121 622.028960";
  info.mzCalibrationSpectrumDescription = "frames 1-10";
  // The empty name in the middle must survive: each name ends in a zero byte, so the blob is 61
  // 00, then 00 alone, then the letters of the last name and 00.
  info.referenceMassPeakNames = {"a", "", "Hexakis"};
  info.referencePeakMasses = {322.048121, 622.02896};
  // Negative zero compares equal to zero and differs only in its sign bit, so it shows that the
  // bits are stored unchanged. 1e-300 would vanish in a text with six decimals.
  info.measuredTimesOfFlight = {-0.0, 1e-300};
  info.measuredMassPeakIntensities = {1000.5};
  info.massesPreviousCalibration = {322.05};
  info.massesCorrectedCalibration = {322.0481};
  info.mobilityCalibrationDateTime = "2024-03-05T14:08:00.000+01:00";
  info.mobilityCalibrationUser = "operator2";
  // More decimals than the text form keeps: with six of them it is stored as 1234567.890123.
  info.mobilityStandardDeviationPercent = 1234567.8901234;
  info.referenceMobilityList = "0.99 1.19";
  info.calibrationMobilogramDescription = "mobilograms";
  info.referenceMobilityPeakNames = {"m1"};
  info.referencePeakMobilities = {0.9915, 1.1986};
  info.measuredTimsVoltages = {150.25};
  info.measuredMobilityPeakIntensities = {};
  info.mobilitiesPreviousCalibration = {0.99};
  info.mobilitiesCorrectedCalibration = {0.9916};
  return info;
}

TEST_F(WriterTest, EssentialInformationIsWrittenAsTextNumbersAndListBlobsUnderAnyLocale) {
  // Has to be current before the writer formats its numbers; a locale-dependent conversion would
  // then store "1,250000" instead of "1.250000".
  CommaDecimalLocale locale;
  if (!locale.active) GTEST_SKIP() << "no comma-decimal locale available";
  {
    auto writer = make();
    // True selects the negative polarity, which is why the query below reads the rows with '-'.
    writer->setEssentialCalibrationInformation(true, filledInformation());
    writer->commitTransaction();
  }
  // Blobs are read as hex because they contain zero bytes. The typeof column keeps a number stored
  // as such from passing for its text.
  Rows const rows = inspect().rows(
      "SELECT KeyName, typeof(Value), CASE typeof(Value) WHEN 'blob' THEN hex(Value) ELSE Value END FROM CalibrationInfo "
      "WHERE CalibrationState = 1 AND KeyPolarity = '-' ORDER BY KeyName");
  Rows const expected = {
      {"CalibrationDateTime", "text", "2024-03-05T14:07:09.123+01:00"},
      {"CalibrationMobilogramDescription", "text", "mobilograms"},
      {"CalibrationSoftware", "text", "mavo"},
      {"CalibrationSoftwareVersion", "text", "2.1"},
      {"CalibrationUser", "text", "operator"},
      {"MassesCorrectedCalibration", "blob", hexOfDoubles({322.0481})},
      {"MassesPreviousCalibration", "blob", hexOfDoubles({322.05})},
      {"MeasuredMassPeakIntensities", "blob", hexOfDoubles({1000.5})},
      {"MeasuredMobilityPeakIntensities", "blob", ""},
      {"MeasuredTimesOfFlight", "blob", "0000000000000080" + hexOfDoubles({1e-300})},
      {"MeasuredTimsVoltages", "blob", hexOfDoubles({150.25})},
      {"MobilitiesCorrectedCalibration", "blob", hexOfDoubles({0.9916})},
      {"MobilitiesPreviousCalibration", "blob", hexOfDoubles({0.99})},
      {"MobilityCalibrationDateTime", "text", "2024-03-05T14:08:00.000+01:00"},
      {"MobilityCalibrationUser", "text", "operator2"},
      {"MobilityStandardDeviationPercent", "text", "1234567.890123"},
      {"MzCalibrationMode", "text", "-3"},
      {"MzCalibrationSpectrumDescription", "text", "frames 1-10"},
      {"MzStandardDeviationPPM", "text", "1.250000"},
      {"ReferenceMassList", "text", "322.048121 622.028960"},
      {"ReferenceMassPeakNames", "blob", "610000486578616B697300"},
      {"ReferenceMobilityList", "text", "0.99 1.19"},
      {"ReferenceMobilityPeakNames", "blob", "6D3100"},
      {"ReferencePeakMasses", "blob", hexOfDoubles({322.048121, 622.02896})},
      {"ReferencePeakMobilities", "blob", hexOfDoubles({0.9915, 1.1986})},
  };
  EXPECT_EQ(rows, expected);
  // The bytes of a double list, spelled out once: 0.5 little-endian.
  EXPECT_EQ(hexOfDoubles({0.5}), "000000000000E03F");
}

// False selects the positive polarity. The DISTINCT query folds the twelve list entries into one
// row, so a single entry with another type or length would add a second row and fail the test.
TEST_F(WriterTest, DefaultInformationHasPlaceholdersAndEmptyListsAreZeroLengthBlobs) {
  {
    auto writer = make();
    writer->setEssentialCalibrationInformation(false, EssentialCalibrationInformation{});
    writer->commitTransaction();
  }
  Inspector file = inspect();
  // One row for each entry, including those left at their defaults, and none for the other
  // polarity.
  EXPECT_EQ(file.count("CalibrationInfo WHERE KeyPolarity = '+'"), 25);
  EXPECT_EQ(file.count("CalibrationInfo WHERE KeyPolarity = '-'"), 0);
  // Every list entry: a blob of length zero, never NULL.
  EXPECT_EQ(file.rows("SELECT DISTINCT typeof(Value), length(Value) FROM CalibrationInfo WHERE KeyName IN "
                      "('ReferenceMassPeakNames', 'ReferencePeakMasses', 'MeasuredTimesOfFlight', "
                      "'MeasuredMassPeakIntensities', 'MassesPreviousCalibration', 'MassesCorrectedCalibration', "
                      "'ReferenceMobilityPeakNames', 'ReferencePeakMobilities', 'MeasuredTimsVoltages', "
                      "'MeasuredMobilityPeakIntensities', 'MobilitiesPreviousCalibration', "
                      "'MobilitiesCorrectedCalibration')"),
            (Rows{{"blob", "0"}}));
  EXPECT_EQ(file.rows("SELECT KeyName, Value FROM CalibrationInfo WHERE KeyName IN ('CalibrationDateTime', "
                      "'MobilityCalibrationDateTime', 'CalibrationUser', 'MzCalibrationMode', 'MzStandardDeviationPPM') "
                      "ORDER BY KeyName"),
            (Rows{{"CalibrationDateTime", "1999-01-01T00:00:00.000+02:00"},
                  {"CalibrationUser", "<unknown>"},
                  {"MobilityCalibrationDateTime", "1999-02-02T00:00:00.000+02:00"},
                  {"MzCalibrationMode", "0"},
                  {"MzStandardDeviationPPM", "0.000000"}}));
}

// Each polarity has its own mark: writing one does not block the other, and the message for the
// positive one does not name a polarity.
TEST_F(WriterTest, EssentialInformationOncePerPolarity) {
  auto writer = make();
  writer->setEssentialCalibrationInformation(false, EssentialCalibrationInformation{});
  writer->setEssentialCalibrationInformation(true, EssentialCalibrationInformation{});
  EXPECT_EQ(failure([&] { writer->setEssentialCalibrationInformation(false, EssentialCalibrationInformation{}); }),
            "runtime: Can't set essential calibration information more than once.");
  EXPECT_EQ(failure([&] { writer->setEssentialCalibrationInformation(true, EssentialCalibrationInformation{}); }),
            "runtime: Can't set essential calibration information for negative polarity more than once.");
  writer->commitTransaction();
  // Two polarities with 25 entries each; the two refused calls added nothing.
  EXPECT_EQ(inspect().count("CalibrationInfo"), 50);
}

TEST_F(WriterTest, ATextListElementWithAZeroByteIsRefused) {
  auto writer = make();
  EssentialCalibrationInformation info;
  // The length is given because a string built from the bare literal would end at the zero byte
  // and hold just "a". The index in the message counts from zero, so the second element is text 1.
  info.referenceMobilityPeakNames = {"ok", std::string("a\0b", 3)};
  EXPECT_EQ(failure([&] { writer->setEssentialCalibrationInformation(false, info); }),
            "invalid: List text 1 holds a zero byte and could not be read back from its blob");
  // The mark stays unset: the polarity can be written once it is right.
  info.referenceMobilityPeakNames = {"ok"};
  // Entries stored before the refusal would collide with the second attempt on the unique key of
  // state, polarity and name; the rollback clears any such rows.
  writer->rollbackTransaction();
  writer->setEssentialCalibrationInformation(false, info);
}

TEST_F(WriterTest, SingleInformationEntriesAreTextsAndADuplicateKeyIsADatabaseError) {
  auto writer = make();
  // Quotes and a semicolon would break a statement assembled from text, so this value must come
  // back unchanged. The same key name is allowed once per polarity.
  writer->addCalibrationInformation(true, "Comment", "re-calibrated; 'quoted' \"text\"");
  writer->addCalibrationInformation(false, "Comment", "positive");
  EXPECT_EQ(failure([&] { writer->addCalibrationInformation(true, "Comment", "again"); }),
            "sqlite: SQLITE_CONSTRAINT[19]: UNIQUE constraint failed: CalibrationInfo.CalibrationState, "
            "CalibrationInfo.KeyPolarity, CalibrationInfo.KeyName");
  // The constraint error undoes only its own statement, so the two earlier entries can still be
  // committed.
  writer->commitTransaction();
  EXPECT_EQ(inspect().rows("SELECT KeyPolarity, Value, typeof(Value) FROM CalibrationInfo ORDER BY KeyPolarity"),
            (Rows{{"+", "positive", "text"}, {"-", "re-calibrated; 'quoted' \"text\"", "text"}}));
}

TEST_F(WriterTest, LockMassDiagnosticsAreNumberedInTheOrderOfWriting) {
  {
    auto writer = make();
    // 87.5 is exact in a float, so it reads back without rounding digits after the conversion to a
    // double.
    writer->addLockMassDiagnostics({622.02896, 87.5F, {10.0, 20.5}, {0.001, -0.002}});
    writer->addLockMassDiagnostics({922.009798, 0.0F, {}, {}});
    writer->commitTransaction();
  }
  // hex() gives an empty text for NULL as well as for an empty blob, so typeof is needed to tell
  // that the second row's empty list is a blob.
  EXPECT_EQ(inspect().rows("SELECT CalibrationState, Id, LockMass, PercentFound, typeof(PercentFound), "
                           "hex(RetentionTimesInSeconds), hex(MassDeviationInDa), typeof(MassDeviationInDa) "
                           "FROM LcMsLockMassCalibrationDiagnostic ORDER BY Id"),
            (Rows{{"1", "1", "622.02896", "87.5", "real", hexOfDoubles({10.0, 20.5}), hexOfDoubles({0.001, -0.002}), "blob"},
                  {"1", "2", "922.009798", "0.0", "real", "", "", "blob"}}));
}

}  // namespace
}  // namespace calibration_writer_test
