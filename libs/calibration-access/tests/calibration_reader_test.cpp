// States written by the calibration writer and read back: frame and reference m/z
// transformations of every model, temperature compensation, mobility, information values and
// lock-mass diagnostics, and what a reader does with rows it cannot use.
#include "reader_test_support.hpp"

#include <calibration-writer/list_blob.hpp>

#include <calibration-core/transformation/temperature_compensation.hpp>
#include <calibration-core/utilities/i_calibration_utilities.hpp>
#include <qarn/io/calibration/corrupt_data_error.hpp>

#include <boost/exception/errinfo_file_name.hpp>
#include <boost/exception/get_error_info.hpp>
#include <boost/pointer_cast.hpp>

#include <gmock/gmock.h>

#include <cmath>
#include <functional>

namespace calibration_reader_test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using qarn::calibration::getTemperatureCompensationInfo;
using qarn::calibration::TemperatureCompensationInfo;

// ---------------------------------------------------------------------------------------------
// Frame transformations

struct FrameCase {
  std::string name;
  MzTrafo mz;
  // True for the models that come back with temperature information when the reader is asked to
  // attach it. For the ion trap and the two FTMS models the same request yields a transformation
  // without any.
  bool timeOfFlight;
};

// The position in this list fixes the frame: case i is written to frame 2 * i + 1, so seven cases
// fill the odd frames 1 to 13. A new case only has to bring the right timeOfFlight flag.
std::vector<FrameCase> frameCases() {
  return {
      {"tof1 linear", tof(100.0, 31000.0, 0.0), true},
      {"tof1 quadratic", tof(100.0, 31000.0, 2e-5), true},
      {"tof2 cubic", tof2(100.0, 31000.0, 2e-5, 1e-9, 0.25), true},
      {"tof1 hpc", calibration_writer_test::hpc(tof(100.0, 31000.0, 2e-5), 5), true},
      {"ion trap", trap(0.5, 2.0, 1e-4, 50.0, 10.0), false},
      {"ftms04", ftms04(-3.5, 1.5e8, 4, 1, 1e5, 9e5, 1001), false},
      {"ftms1356", ftms15(2.5e9, -3.5, 1.5e8, 1, 0, 1e5, 9e5, 1001), false},
  };
}

TEST_F(ReaderTest, FrameTransformationsOfEveryModelAndMobilityReadBackAsWritten) {
  std::vector<FrameCase> const cases = frameCases();
  std::vector<MobilityTrafo> mobilities;
  std::string const key = commitState([&](CalibrationWriterSqlite& writer) {
    for (std::size_t i = 0; i < cases.size(); ++i) {
      // Frames 1, 3, 5 ...: the frames between reuse the calibrations before them.
      mobilities.push_back(calibration_writer_test::mobility(0.2 + 0.01 * static_cast<double>(i % 3), 1.5));
      writer.addFrameTransformators(static_cast<std::int64_t>(2 * i + 1), *cases[i].mz, *mobilities.back(), true);
    }
  });
  auto const reader = open(key);
  EXPECT_TRUE(reader->hasFrameMzTrafos());
  EXPECT_EQ(reader->getCalibrationStateId(), key);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    for (std::int64_t frame : {static_cast<std::int64_t>(2 * i + 1), static_cast<std::int64_t>(2 * i + 2)}) {
      // For the last case, i = 6, the pair is 13 and 14. The limit 2 * 7 - 1 = 13 drops frame 14,
      // which lies after the last frame written.
      if (frame > static_cast<std::int64_t>(2 * cases.size() - 1)) continue;
      auto const stored = reader->getMzTrafo(frame);
      EXPECT_EQ(stored->GetStrategyID(), cases[i].mz->GetStrategyID());
      EXPECT_TRUE(stored->Equals(*cases[i].mz));
      // The masses are compared through bitsOf and without a tolerance, so a coefficient that lost
      // its last digit on the way through the database would fail here.
      EXPECT_EQ(bitsOf(massesOf(*stored)), bitsOf(massesOf(*cases[i].mz)));
      EXPECT_EQ(mobilitiesOf(*reader->getMobTrafo(frame)), mobilitiesOf(*mobilities[i]));

      // The frame's polarity and temperatures only matter when they are attached.
      auto const plain = reader->getMzTrafo(frame, true, 21.0, 22.0, false);
      EXPECT_EQ(bitsOf(massesOf(*plain)), bitsOf(massesOf(*cases[i].mz)));
      EXPECT_FALSE(getTemperatureCompensationInfo(*plain));
      auto const attached = reader->getMzTrafo(frame, false, 21.0, 22.0, true);
      EXPECT_EQ(bitsOf(massesOf(*attached)), bitsOf(massesOf(*cases[i].mz)));
      auto const info = getTemperatureCompensationInfo(*attached);
      if (cases[i].timeOfFlight) {
        ASSERT_TRUE(info);
        // The temperatures are the two passed in, and the factor list is empty because a frame
        // calibration written here brings no compensation factors. The hpc case is expected to
        // carry the same information as the bare time-of-flight models.
        EXPECT_EQ(*info, (TemperatureCompensationInfo{{21.0, 22.0}, {}, 3}));
      } else {
        EXPECT_FALSE(info);
      }
    }
  }
}

// Keeps two kinds of missing row apart: frame 9 has no mapping, while frames 2 and 3 have a
// mapping whose target row is deleted. Failing and succeeding reads alternate on one reader, so a
// failure must not spoil what it returns next.
TEST_F(ReaderTest, MissingFrameRowsFailAndTheNextFrameStillLoads) {
  std::string const key = commitState([](CalibrationWriterSqlite& writer) {
    writer.addFrameTransformators(1, *tof(100.0, 31000.0, 0.0), *calibration_writer_test::mobility(), true);
    writer.addFrameTransformators(2, *tof(101.0, 31000.0, 0.0), *calibration_writer_test::mobility(0.3), true);
    writer.addFrameTransformators(3, *tof(102.0, 31000.0, 0.0), *calibration_writer_test::mobility(0.4), true);
  });
  // Removes calibration rows and leaves the mapping rows alone, so frame 2 loses its m/z
  // calibration but keeps its mobility, and frame 3 the other way round. The Ids equal the frame
  // numbers because each frame brought a calibration of its own, in that order.
  sql("DELETE FROM FrameMzCalibration WHERE Id = 2");
  sql("DELETE FROM TimsCalibration WHERE Id = 3");
  auto const reader = open(key);
  EXPECT_EQ(messageOf<std::runtime_error>([&] { reader->getMzTrafo(9); }), "No m/z trafo for id [9] available");
  EXPECT_EQ(messageOf<std::runtime_error>([&] { reader->getMzTrafo(2, false, 20.0, 20.0, true); }),
            "No m/z trafo for id [2] available");
  EXPECT_EQ(reader->getMzTrafo(1)->DIndexToMass(100.0), tof(100.0, 31000.0, 0.0)->DIndexToMass(100.0));
  EXPECT_EQ(messageOf<std::runtime_error>([&] { reader->getMzTrafo(-1); }), "No m/z trafo for id [-1] available");
  EXPECT_EQ(reader->getMzTrafo(3)->DIndexToMass(100.0), tof(102.0, 31000.0, 0.0)->DIndexToMass(100.0));

  std::string message;
  // capturedLog returns the log text, so the exception's message has to leave the lambda through
  // the captured variable. Both are checked, as the missing mapping is logged as an error and
  // thrown as well.
  std::string const log = calibration_writer_test::capturedLog(
      [&] { message = messageOf<std::runtime_error>([&] { reader->getMobTrafo(9); }); });
  EXPECT_EQ(message, "Missing TimsCalibrator mapping for Frame [9]");
  EXPECT_THAT(log, HasSubstr("[ERROR] io.calibration.CalibrationReaderSqliteImpl: Missing TimsCalibrator mapping for Frame [9]"));
  // Frame 3 still has its mapping, so the failure comes one step later than for frame 9, at the
  // calibration row, and has another text.
  EXPECT_EQ(messageOf<std::runtime_error>([&] { reader->getMobTrafo(3); }), "No mobility trafo for id [3] available");
  EXPECT_EQ(mobilitiesOf(*reader->getMobTrafo(2)), mobilitiesOf(*calibration_writer_test::mobility(0.3)));
}

// The codes are changed by SQL after the commit. Opening the state still works; a bad code is
// reported by the read that needs its row, with the number exactly as stored.
TEST_F(ReaderTest, UnknownModelCodesAreCorruptData) {
  std::string const key = commitState([](CalibrationWriterSqlite& writer) {
    writer.addReferenceTransformator(false, *tof(100.0, 31000.0, 0.0));
    writer.addFrameTransformators(1, *tof(100.0, 31000.0, 0.0), *calibration_writer_test::mobility(), true);
    writer.addFrameTransformators(2, *tof(101.0, 31000.0, 0.0), *calibration_writer_test::mobility(0.3), true);
  });
  sql("UPDATE FrameMzCalibration SET ModelType = 7 WHERE Id = 1");
  // 2^32 + 1 would be model 1 if read in 32 bits.
  sql("UPDATE FrameMzCalibration SET ModelType = 4294967297 WHERE Id = 2");
  sql("UPDATE RefMzCalibration SET ModelType = 0");
  // 1 is a known m/z model but not a known mobility model. The two tables have separate sets of
  // codes and separate messages.
  sql("UPDATE TimsCalibration SET ModelType = 1 WHERE Id = 1");
  auto const reader = open(key);
  EXPECT_EQ(messageOf<CorruptDataError>([&] { reader->getMzTrafo(1); }), "Unknown m / z calibration model 7");
  EXPECT_EQ(messageOf<CorruptDataError>([&] { reader->getMzTrafo(2); }), "Unknown m / z calibration model 4294967297");
  EXPECT_EQ(messageOf<CorruptDataError>([&] { reader->getReferenceMzTrafo(false); }), "Unknown m / z calibration model 0");
  EXPECT_EQ(messageOf<CorruptDataError>([&] { reader->getMobTrafo(1); }), "Unknown TIMS calibration model 1");
  EXPECT_EQ(mobilitiesOf(*reader->getMobTrafo(2)), mobilitiesOf(*calibration_writer_test::mobility(0.3)));
}

// A time-of-flight row whose C1 is 0, NULL or text would map every index to m/z 0: the frame would
// be lost without a word. It is refused, naming the table, the row, the frame and the file.
TEST_F(ReaderTest, TimeOfFlightRowsWithoutAUsableC1AreRefusedNamingTableRowAndFrame) {
  // The rows changed below cover the first and second time-of-flight models, the hpc variant and a
  // reference, so the check of C1 has to hold on each of these paths. Frame 4 stays intact as the
  // control.
  std::string const key = commitState([](CalibrationWriterSqlite& writer) {
    writer.addReferenceTransformator(false, *tof(100.0, 31000.0, 0.0));
    writer.addFrameTransformator(1, *tof(100.0, 31000.0, 0.0), true);
    writer.addFrameTransformator(2, *tof2(100.0, 31000.0, 2e-5, 1e-9, 0.25), true);
    writer.addFrameTransformator(3, *calibration_writer_test::hpc(tof(100.0, 31000.0, 0.0), 2), true);
    writer.addFrameTransformator(4, *tof(101.0, 31000.0, 0.0), true);
  });
  sql("UPDATE FrameMzCalibration SET C1 = 0 WHERE Id = 1");
  sql("UPDATE FrameMzCalibration SET C1 = NULL WHERE Id = 2");
  // SQLite keeps a text it cannot convert as text, even in a numeric column. Read as a number,
  // 'fast' would silently become 0.
  sql("UPDATE FrameMzCalibration SET C1 = 'fast' WHERE Id = 3");
  // The literal 1e999 is beyond the range of a double, so SQLite stores infinity, which the
  // message prints as inf. It is not zero, so a check against 0 and NULL alone would let it
  // through.
  sql("UPDATE RefMzCalibration SET C1 = 1e999");
  auto const reader = open(key);
  std::string const tail = ": a time-of-flight m/z calibration needs a finite, non-zero C1.";
  struct Case {
    std::function<void()> read;
    std::string message;
  };
  Case const cases[] = {
      {[&] { reader->getMzTrafo(1); }, "Field C1 of table FrameMzCalibration, row Id 1, of frame 1 in calibration state " + key + " is 0"},
      {[&] { reader->getMzTrafo(2, false, 20.0, 20.0, true); },
       "Field C1 of table FrameMzCalibration, row Id 2, of frame 2 in calibration state " + key + " is NULL"},
      {[&] { reader->getMzTrafo(3); }, "Field C1 of table FrameMzCalibration, row Id 3, of frame 3 in calibration state " + key + " is text"},
      {[&] { reader->getReferenceMzTrafo(false); },
       "Field C1 of table RefMzCalibration, row Id -1, the reference of the positive polarity in calibration state " + key + " is inf"},
  };
  for (Case const& c : cases) {
    // messageOf would hand back the text alone; the catch block is needed to look at the file name
    // attached to the exception. A read that does not throw is reported by ADD_FAILURE and the
    // loop goes on.
    try {
      c.read();
      ADD_FAILURE() << "read: " << c.message;
    } catch (CorruptDataError const& e) {
      EXPECT_EQ(std::string(e.what()), c.message + tail);
      std::string const* file = boost::get_error_info<boost::errinfo_file_name>(e);
      // The pointer is null when no file name was attached, and ASSERT_NE then leaves the test
      // before it is dereferenced. It points into the exception, so it must not be used after the
      // handler.
      ASSERT_NE(file, nullptr);
      EXPECT_THAT(*file, testing::EndsWith("calibration.sqlite"));
    }
  }
  EXPECT_EQ(reader->getMzTrafo(4)->DIndexToMass(100.0), tof(101.0, 31000.0, 0.0)->DIndexToMass(100.0));
}

// A table of the calibration file replaced by a view is never read through it: a view may hide a
// query without end.
TEST_F(ReaderTest, TablesReplacedByViewsAreRefused) {
  std::string const key = commitState([](CalibrationWriterSqlite& writer) {
    writer.addFrameTransformator(1, *tof(100.0, 31000.0, 0.0), true);
  });
  sql("ALTER TABLE FrameMzCalibrationMapping RENAME TO MappingRows");
  // The recursive part has no limit, so each mapping row is paired with an endless series of k. A
  // query that runs the view to its end would never return.
  sql("CREATE VIEW FrameMzCalibrationMapping AS WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n) "
      "SELECT m.* FROM MappingRows m, n WHERE n.k > 0");
  // open itself has to throw, before a frame is asked for. If the refusal were lost, this could
  // show as a test that hangs rather than one that fails.
  EXPECT_THAT(messageOf<CppSQLite3Exception>([&] { open(key); }),
              HasSubstr("FrameMzCalibrationMapping is a view; only tables are read from this database"));
}

TEST(CalibrationModels, KnownCodesPassUnknownOnesAreInvalid) {
  for (int code = 1; code <= 5; ++code) EXPECT_EQ(supportedCalibrationModelsFromInt(code), code);
  for (int code : {0, 6, -1, 1000}) {
    EXPECT_EQ(failure([&] { supportedCalibrationModelsFromInt(code); }),
              "invalid: Unknown m / z calibration model " + std::to_string(code));
  }
}

// Frames 1 and 2 and the reference depend on the digitizer constants, frames 3 to 5 do not. The
// lack of constants must therefore be reported by the reads that need them; at opening it is
// merely logged, and the reader stays usable.
TEST_F(ReaderTest, AStateWithoutDigitizerConstantsStillGivesOtherModels) {
  std::string const key = commitState([](CalibrationWriterSqlite& writer) {
    writer.addReferenceTransformator(false, *tof(100.0, 31000.0, 0.0));
    writer.addFrameTransformator(1, *tof(100.0, 31000.0, 0.0), true);
    writer.addFrameTransformator(2, *calibration_writer_test::hpc(tof(100.0, 31000.0, 0.0), 2), true);
    writer.addFrameTransformator(3, *trap(0.5, 2.0, 1e-4, 50.0, 10.0), true);
    writer.addFrameTransformator(4, *ftms04(-3.5, 1.5e8, 4, 1, 1e5, 9e5, 1001), true);
    writer.addFrameTransformator(5, *ftms15(2.5e9, -3.5, 1.5e8, 1, 0, 1e5, 9e5, 1001), true);
  });
  sql("DELETE FROM DigitizerConstants");
  std::unique_ptr<CalibrationReaderSqlite> reader;
  std::string const log = calibration_writer_test::capturedLog([&] { reader = open(key); });
  EXPECT_THAT(log, HasSubstr("[INFO ] io.calibration.CalibrationReaderSqliteImpl: No digitizer constants in calibration state " + key));
  EXPECT_EQ(messageOf<std::runtime_error>([&] { reader->getMzTrafo(1); }),
            "Missing digitizer constants, unable to load tof m/z transformators");
  EXPECT_EQ(messageOf<std::runtime_error>([&] { reader->getMzTrafo(2); }),
            "Missing digitizer constants, unable to load tof hpc m/z transformators");
  EXPECT_EQ(messageOf<std::runtime_error>([&] { reader->getReferenceMzTrafo(false); }),
            "Missing digitizer constants, unable to load tof m/z transformators");
  // The ids tell the ion trap from the FTMS models. Both FTMS models give 3, so these checks show
  // that the frames load, not which of the two came back.
  EXPECT_EQ(reader->getMzTrafo(3)->GetStrategyID(), 2);
  EXPECT_EQ(reader->getMzTrafo(4)->GetStrategyID(), 3);
  EXPECT_EQ(reader->getMzTrafo(5)->GetStrategyID(), 3);
}

// ---------------------------------------------------------------------------------------------
// Reference transformations

/// G of the temperature compensation from reference temperatures and factors to a frame's.
double compensationFactor(std::vector<double> const& reference, std::vector<double> const& factors,
                          std::vector<double> const& frame) {
  // With reference temperatures 25 and 30, factors 0.5 and -0.2 and frame temperatures 26 and 31.5
  // the sum is -1 * 0.5 + -1.5 * -0.2 = -0.2, and G = 1 - 0.2e-6 = 0.9999998. The other two lists
  // must be at least as long as reference, whose length alone drives the loop.
  double sum = 0.0;
  for (std::size_t i = 0; i < reference.size(); ++i) sum += (reference[i] - frame[i]) * factors[i];
  return 1.0 + sum / 1e6;
}

// The positive reference has compensation factors and the negative one has none, so the same call
// takes a different path for each polarity: the first is recalculated for the frame's
// temperatures, the second is handed out with the temperatures merely noted.
TEST_F(ReaderTest, ReferencesWithAndWithoutTemperatureCoefficients) {
  MzTrafo const positive = tofCompensated(100.0, 31000.0, 0.0, {25.0, 30.0}, {0.5, -0.2});
  MzTrafo const negative = tof2(100.0, 31000.0, 2e-5, 1e-9, 0.25);
  std::string const key = commitState([&](CalibrationWriterSqlite& writer) {
    writer.addReferenceTransformator(false, *positive);
    writer.addReferenceTransformator(true, *negative);
  });
  auto const reader = open(key);
  EXPECT_FALSE(reader->hasFrameMzTrafos());
  // A frame number alone gives neither polarity nor temperatures, so this form cannot choose a
  // reference and fails. The longer form used below succeeds on the same state.
  EXPECT_EQ(messageOf<std::runtime_error>([&] { reader->getMzTrafo(1); }), "No frame m/z trafos available");

  // The references themselves: the stored model with its temperature information and the
  // measurement mode of a reference of the polarity.
  auto const positiveReference = reader->getReferenceMzTrafo(false);
  EXPECT_EQ(positiveReference->GetStrategyID(), 9);
  EXPECT_EQ(bitsOf(massesOf(*positiveReference)), bitsOf(massesOf(*positive)));
  EXPECT_EQ(*getTemperatureCompensationInfo(*positiveReference), (TemperatureCompensationInfo{{25.0, 30.0}, {0.5, -0.2}, 3}));
  auto const negativeReference = reader->getReferenceMzTrafo(true);
  EXPECT_EQ(negativeReference->GetStrategyID(), 13);
  EXPECT_EQ(bitsOf(massesOf(*negativeReference)), bitsOf(massesOf(*negative)));
  // A reference written without coefficients reads back with zero temperatures and zero factors,
  // not without information. The decision against compensation further down rests on those zero
  // factors.
  EXPECT_EQ(*getTemperatureCompensationInfo(*negativeReference), (TemperatureCompensationInfo{{0.0, 0.0}, {0.0, 0.0}, 3}));
  for (bool const negativePolarity : {false, true}) {
    auto const mode = reader->getReferenceMzTrafo(negativePolarity)->GetMeasurementModeInfo();
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->GetAcquisitionMode(), 2);
    EXPECT_EQ(mode->GetPolarity(), negativePolarity ? 1 : 0);
    EXPECT_EQ(mode->GetScanMode(), 0);
    EXPECT_EQ(mode->GetMSMSLevel(), 0);
  }

  // With correction factors: compensated to the frame's temperatures, so that a first-generation
  // mass at a fixed flight time grows by G.
  double const g = compensationFactor({25.0, 30.0}, {0.5, -0.2}, {26.0, 31.5});
  auto const compensated = reader->getMzTrafo(7, false, 26.0, 31.5, false);
  std::vector<double> const before = massesOf(*positive);
  std::vector<double> const after = massesOf(*compensated);
  // G differs from 1 by 2e-7, far more than the tolerance of 1e-12, so masses left uncompensated
  // would fail. The quotient needs test masses other than 0.
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_NEAR(after[i] / before[i], g, 1e-12) << i;
  EXPECT_EQ(getTemperatureCompensationInfo(*compensated)->temperatures, (std::vector<double>{26.0, 31.5}));
  // The attach flag is not used on this path, and the cached reference is unchanged.
  EXPECT_EQ(bitsOf(massesOf(*reader->getMzTrafo(7, false, 26.0, 31.5, true))), bitsOf(after));
  EXPECT_EQ(bitsOf(massesOf(*reader->getReferenceMzTrafo(false))), bitsOf(before));

  // Without: the reference itself, carrying the frame's temperatures.
  std::unique_ptr<qarn::calibration::ICalibrationTransformator> plain;
  std::string const log =
      calibration_writer_test::capturedLog([&] { plain = reader->getMzTrafo(7, true, 26.0, 31.5, false); });
  EXPECT_THAT(log, HasSubstr("[DEBUG] io.calibration.CalibrationReaderSqliteImpl: Not performing temperature compensation, "
                             "as coefficients are 0.0"));
  EXPECT_EQ(bitsOf(massesOf(*plain)), bitsOf(massesOf(*negative)));
  EXPECT_EQ(*getTemperatureCompensationInfo(*plain), (TemperatureCompensationInfo{{26.0, 31.5}, {0.0, 0.0}, 3}));
  // The frame's 26.0 and 31.5 went onto a separate object: the reference, read once more, still
  // has its zeros.
  EXPECT_EQ(*getTemperatureCompensationInfo(*reader->getReferenceMzTrafo(true)),
            (TemperatureCompensationInfo{{0.0, 0.0}, {0.0, 0.0}, 3}));
}

TEST_F(ReaderTest, HpcAndIonTrapReferences) {
  MzTrafo const withHpc = calibration_writer_test::hpc(tofCompensated(100.0, 31000.0, 2e-5, {25.0, 30.0}, {0.5, 0.25}), 3);
  MzTrafo const ionTrap = trap(0.5, 2.0, 1e-4, 50.0, 10.0);
  std::string const key = commitState([&](CalibrationWriterSqlite& writer) {
    writer.addReferenceTransformator(false, *withHpc);
    writer.addReferenceTransformator(true, *ionTrap);
  });
  auto const reader = open(key);
  auto const hpcReference = reader->getReferenceMzTrafo(false);
  EXPECT_EQ(bitsOf(massesOf(*hpcReference)), bitsOf(massesOf(*withHpc)));
  EXPECT_TRUE(qarn::calibration::createCalibrationUtilities()->HasHPCCorrection(
      boost::const_pointer_cast<qarn::calibration::ICalibrationTransformator>(hpcReference)));
  auto const compensated = reader->getMzTrafo(3, false, 20.0, 35.0, false);
  // The expected masses come from the core library applied to the transformation that was written,
  // so the test needs no formula of its own for a quadratic model with hpc.
  auto const expected = qarn::calibration::performTemperatureCompensation(*withHpc, {20.0, 35.0}, nullptr);
  EXPECT_EQ(bitsOf(massesOf(*compensated)), bitsOf(massesOf(*expected)));
  // Guards against comparing two uncompensated results: (25 - 20) * 0.5 + (30 - 35) * 0.25 = 1.25,
  // so G is 1.00000125 and the masses must differ.
  EXPECT_NE(massesOf(*compensated), massesOf(*withHpc));

  // The ion trap's five values are stored from T1 on; it has no temperature information, and a
  // frame gets the reference as it is.
  EXPECT_EQ(calibration_writer_test::Inspector(file).rows("SELECT T1, T2, dC1, dC2, C0 FROM RefMzCalibration WHERE Id = -2"),
            (calibration_writer_test::Rows{{"0.5", "2.0", "0.0001", "50.0", "10.0"}}));
  auto const trapReference = reader->getReferenceMzTrafo(true);
  EXPECT_EQ(trapReference->GetStrategyID(), 2);
  EXPECT_TRUE(trapReference->Equals(*ionTrap));
  EXPECT_FALSE(getTemperatureCompensationInfo(*trapReference));
  auto const frame = reader->getMzTrafo(3, true, 20.0, 35.0, true);
  EXPECT_EQ(bitsOf(massesOf(*frame)), bitsOf(massesOf(*ionTrap)));
}

TEST_F(ReaderTest, ReferenceRowsOfUnsupportedModelsAndMissingReferences) {
  std::string const key = commitState([](CalibrationWriterSqlite& writer) {
    writer.addReferenceTransformator(false, *tof(100.0, 31000.0, 0.0));
    writer.addReferenceTransformator(true, *tof(100.0, 31000.0, 0.0));
  });
  std::string const onlyPositive = commitState([](CalibrationWriterSqlite& writer) {
    writer.addReferenceTransformator(false, *tof(100.0, 31000.0, 0.0));
  });
  // 4 and 5 are known codes and pass the check for unknown models; what is refused is their use as
  // a reference. Id -1 is the positive reference and Id -2 the negative one.
  sql("UPDATE RefMzCalibration SET ModelType = 4 WHERE Id = -1");
  sql("UPDATE RefMzCalibration SET ModelType = 5 WHERE Id = -2");
  auto const reader = open(key);
  EXPECT_EQ(messageOf<std::runtime_error>([&] { reader->getReferenceMzTrafo(false); }),
            "FTMS04 as reference trafo is not supported.");
  EXPECT_EQ(messageOf<std::runtime_error>([&] { reader->getMzTrafo(1, true, 0.0, 0.0, false); }),
            "FTMS1356 as reference trafo is not supported.");

  // The updates above choose rows by Id and not by state. Without a WHERE clause this sets all
  // rows back to model 1 before the second state is read.
  sql("UPDATE RefMzCalibration SET ModelType = 1");
  auto const positiveOnly = open(onlyPositive);
  // The second round shows that a failed lookup gives the same error again and leaves nothing
  // behind that a later call would take for a reference.
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(messageOf<std::runtime_error>([&] { positiveOnly->getMzTrafo(1, true, 20.0, 20.0, false); }),
              "no reference calibration available for negative polarity");
    EXPECT_EQ(messageOf<std::runtime_error>([&] { positiveOnly->getReferenceMzTrafo(true); }),
              "no reference calibration available for negative polarity");
  }
  EXPECT_EQ(positiveOnly->getMzTrafo(1, false, 20.0, 20.0, false)->DIndexToMass(500.0),
            tof(100.0, 31000.0, 0.0)->DIndexToMass(500.0));
}

// ---------------------------------------------------------------------------------------------
// Information values and lock-mass diagnostics

TEST_F(ReaderTest, InformationValuesByPolarityAndKey) {
  // Three fields are set. Others keep their defaults and are stored as well, which the reads of
  // MzCalibrationMode, MzStandardDeviationPPM and MeasuredTimesOfFlight below rely on.
  EssentialCalibrationInformation info;
  info.calibrationUser = "it's me";
  info.referencePeakMasses = {118.086255, 322.048121, 622.028960};
  info.referenceMassPeakNames = {"a", "", "c'd"};
  std::string const key = commitState([&](CalibrationWriterSqlite& writer) {
    writer.setEssentialCalibrationInformation(false, info);
    writer.addCalibrationInformation(true, "it's negative", "only here");
    writer.addCalibrationInformation(true, "Empty", "");
    // The explicit length keeps the zero byte; a std::string made from the plain literal would end
    // after the a. The value must come back with all three characters.
    writer.addCalibrationInformation(true, "Zero", std::string("a\0b", 3));
  });
  sql("INSERT INTO CalibrationInfo VALUES ((SELECT Id FROM CalibrationState), '+', 'Null', NULL)");
  auto const reader = open(key);

  EXPECT_EQ(reader->getCalibrationInfoString(false, "CalibrationUser"), "it's me");
  EXPECT_EQ(reader->getCalibrationInfoString(false, "MzCalibrationMode"), "0");
  EXPECT_EQ(reader->getCalibrationInfoString(false, "MzStandardDeviationPPM"), "0.000000");
  EXPECT_EQ(reader->getCalibrationInfoString(true, "it's negative"), "only here");
  EXPECT_EQ(reader->getCalibrationInfoString(true, "Empty"), "");
  EXPECT_EQ(reader->getCalibrationInfoString(true, "Zero"), std::string("a\0b", 3));
  auto const masses = reader->getCalibrationInfoBlob(false, "ReferencePeakMasses");
  ASSERT_TRUE(masses);
  EXPECT_EQ(decodeDoubleBlob(masses->data(), masses->size()), info.referencePeakMasses);
  // The optional is compared with a plain vector, so a missing value would fail here too. The
  // expected bytes come from the writer's encoder, so this proves agreement with the writer and
  // not the layout itself.
  EXPECT_EQ(reader->getCalibrationInfoBlob(false, "ReferenceMassPeakNames"), encodeTextList(info.referenceMassPeakNames));
  // An empty list is a zero-length blob, not a missing value.
  EXPECT_EQ(reader->getCalibrationInfoBlob(false, "MeasuredTimesOfFlight"), std::vector<unsigned char>());
  EXPECT_EQ(reader->getCalibrationInfoString(false, "MeasuredTimesOfFlight"), "");

  // No row (also under the other polarity, or another key spelling), or NULL: nothing.
  for (auto const& [negative, name] : std::vector<std::pair<bool, std::string>>{
           {true, "CalibrationUser"}, {false, "it's negative"}, {false, "calibrationuser"}, {false, "Null"}, {false, "x' OR '1'='1"}}) {
    // Polarity and name must both match exactly. Upper and lower case differ, and a name with
    // quotes in it is compared as text like the others.
    EXPECT_FALSE(reader->getCalibrationInfoString(negative, name)) << name;
    EXPECT_FALSE(reader->getCalibrationInfoBlob(negative, name)) << name;
  }

  // The reader stays open while its table goes away. Information values are fetched at the time of
  // the call, so the failure appears here, as an error and not as an empty result.
  sql("DROP TABLE CalibrationInfo");
  EXPECT_THAT(messageOf<CorruptDataError>([&] { reader->getCalibrationInfoString(true, "Empty"); }),
              StartsWith("SQLite error retrieving calibration info Empty / -: "));
  EXPECT_THAT(messageOf<CorruptDataError>([&] { reader->getCalibrationInfoBlob(false, "CalibrationUser"); }),
              HasSubstr("no such table: CalibrationInfo"));
}

TEST(ListBlobs, DoublesDecodeFromTheirLittleEndianBytesAndOnlyWholeOnes) {
  // The list holds values that a plain comparison misjudges: -0.0 equals 0.0 and a NaN equals
  // nothing, hence the comparison as bits. 4.9e-324 is the smallest positive double and would
  // vanish if tiny values were flushed to zero.
  std::vector<double> const values = {0.0, -0.0, 1.5, -2.25e300, 4.9e-324, std::nan("7"), HUGE_VAL};
  std::vector<unsigned char> const bytes = encodeDoubleList(values);
  EXPECT_EQ(bitsOf(decodeDoubleBlob(bytes.data(), bytes.size())), bitsOf(values));
  // Unaligned bytes, and the byte order fixed: 1.0 is 00 .. 00 f0 3f.
  std::vector<unsigned char> const shifted = {0xAA, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
  // Starting one byte into the buffer gives an address that need not suit a double, so the decoder
  // cannot simply read doubles in place. The leading 0xAA must not enter the value.
  EXPECT_EQ(decodeDoubleBlob(shifted.data() + 1, 8), std::vector<double>{1.0});
  EXPECT_TRUE(decodeDoubleBlob(nullptr, 0).empty());
  // None of these lengths is a multiple of 8; 55 is six doubles and seven bytes. The blob is
  // refused as a whole instead of giving its complete doubles.
  for (std::size_t length : {1U, 7U, 9U, 12U, 55U}) {
    std::vector<unsigned char> const odd(length, 0);
    EXPECT_EQ(messageOf<std::runtime_error>([&] { decodeDoubleBlob(odd.data(), odd.size()); }),
              "Blob length not a multiple of double-type size.")
        << length;
  }
}

TEST_F(ReaderTest, LockMassDiagnosticsAsStoredAndBadBlobs) {
  std::string const key = commitState([](CalibrationWriterSqlite& writer) {
    writer.addLockMassDiagnostics({622.028960, 87.5F, {60.0, 61.5, 63.25}, {0.001, -0.0005, 0.0}});
    writer.addLockMassDiagnostics({922.009798, 0.0F, {}, {}});
  });
  // A second state in the same file with an entry of its own. The diagnostics of the first state
  // must still be two entries, not three.
  commitState([](CalibrationWriterSqlite& writer) { writer.addLockMassDiagnostics({1.0, 1.0F, {1.0}, {1.0}}); });
  auto reader = open(key);
  auto const diagnostics = reader->getLockMassCalibrationDiagnostics();
  ASSERT_EQ(diagnostics.size(), 2U);
  EXPECT_EQ(diagnostics[0].lockMass, 622.028960);
  EXPECT_EQ(diagnostics[0].percentFound, 87.5F);
  EXPECT_EQ(diagnostics[0].retentionTimesInSeconds, (std::vector<double>{60.0, 61.5, 63.25}));
  EXPECT_EQ(diagnostics[0].massDeviationInDa, (std::vector<double>{0.001, -0.0005, 0.0}));
  EXPECT_EQ(diagnostics[1].lockMass, 922.009798);
  EXPECT_TRUE(diagnostics[1].retentionTimesInSeconds.empty());
  EXPECT_TRUE(diagnostics[1].massDeviationInDa.empty());

  // The reader opened before sees this change, so the diagnostics are read again on each call.
  // NULL gives an empty list, just like a stored empty one.
  sql("UPDATE LcMsLockMassCalibrationDiagnostic SET MassDeviationInDa = NULL WHERE Id = 2");
  EXPECT_TRUE(reader->getLockMassCalibrationDiagnostics()[1].massDeviationInDa.empty());
  // Twelve zero bytes are one and a half doubles. The first entry is still good, but the call
  // fails as a whole.
  sql("UPDATE LcMsLockMassCalibrationDiagnostic SET RetentionTimesInSeconds = zeroblob(12) WHERE Id = 2");
  EXPECT_EQ(messageOf<std::runtime_error>([&] { reader->getLockMassCalibrationDiagnostics(); }),
            "Blob length not a multiple of double-type size.");
  sql("DROP TABLE LcMsLockMassCalibrationDiagnostic");
  EXPECT_THAT(messageOf<CorruptDataError>([&] { reader->getLockMassCalibrationDiagnostics(); }),
              StartsWith("SQLite error retrieving lock mass calibration diagnostic: "));
}

}  // namespace
}  // namespace calibration_reader_test
