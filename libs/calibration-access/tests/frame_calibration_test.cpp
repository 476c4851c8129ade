// Frame m/z calibrations: gap filling, cloning, the rows of every model, digitizer constants and
// the errors of the frame operations.
#include "writer_test_support.hpp"

#include <cmath>

namespace calibration_writer_test {
namespace {

/// FrameId -> FrameMzCalibrationId of state 1, as "id:calibration" pairs.
std::string mzMapping(Inspector& file) {
  // Each pair is followed by a space, the last one too, so expected strings end in a space. Frame
  // 3 using the calibration of frame 2 reads "3:2 ".
  std::string text;
  for (auto const& row : file.rows("SELECT FrameId, FrameMzCalibrationId FROM FrameMzCalibrationMapping "
                                   "WHERE CalibrationState = 1 ORDER BY FrameId")) {
    text += row[0] + ":" + row[1] + " ";
  }
  return text;
}

// A calibration is stored once, under the number of the frame that brought it; other frames only
// get a mapping row that points to it.
TEST_F(WriterTest, GapsAreFilledFromTheLastOwnFrameAndClonesCompleteTheRun) {
  {
    auto writer = make();
    writer->addFrameTransformator(1, *tof1(100.0, 31000.0, 0.0), true);
    writer->addFrameTransformator(2, *tof1(100.5, 31000.0, 0.0), true);
    // Frame 5 leaves 3 and 4 open, and with fillGaps on they are mapped to the calibration of
    // frame 2, the last one before them.
    writer->addFrameTransformator(5, *tof1(101.0, 31000.0, 0.0), true);
    // The range includes both ends, so frames 6 to 10 get the calibration of frame 5.
    writer->cloneFrameMzTransformator(5, 6, 10);
    writer->commitTransaction();
  }
  Inspector file = inspect();
  EXPECT_EQ(mzMapping(file), "1:1 2:2 3:2 4:2 5:5 6:5 7:5 8:5 9:5 10:5 ");
  // Ids 3 and 4 are missing here because filled frames have no calibration row of their own.
  EXPECT_EQ(file.rows("SELECT Id, C0 FROM FrameMzCalibration ORDER BY Id"), (Rows{{"1", "100.0"}, {"2", "100.5"}, {"5", "101.0"}}));
  EXPECT_EQ(file.value("SELECT HasFrameCalibrators FROM CalibrationState"), "1");
  // Every mapping names a stored calibration.
  EXPECT_EQ(file.count("FrameMzCalibrationMapping m LEFT JOIN FrameMzCalibration c ON c.CalibrationState = "
                       "m.CalibrationState AND c.Id = m.FrameMzCalibrationId WHERE c.Id IS NULL"),
            0);
}

TEST_F(WriterTest, GapFillingNeedsAPriorFrameAndStopsAtFramesReachedByCloning) {
  auto writer = make();
  // Frames 1 and 2 would have to be filled, but no frame has been added yet whose calibration they
  // could take.
  EXPECT_EQ(failure([&] { writer->addFrameTransformator(3, *tof1(100.0, 31000.0, 0.0), true); }),
            "runtime: Cannot fill frame gaps, missing calibrator for prior frame");
  // Frame 1 never fills, nor does a frame added without fillGaps.
  writer->addFrameTransformator(1, *tof1(100.0, 31000.0, 0.0), true);
  // Without fillGaps frames 2 and 3 simply stay without a mapping, and no later call closes that
  // gap.
  writer->addFrameTransformator(4, *tof1(100.5, 31000.0, 0.0), false);
  // Cloning moves the end of the covered run to frame 6. Filling that began right behind frame 4
  // would map 5 and 6 a second time and break the primary key.
  writer->cloneFrameMzTransformator(4, 5, 6);
  // Filling from frame 4 starts behind the cloned frames.
  writer->addFrameTransformator(9, *tof1(101.0, 31000.0, 0.0), true);
  writer->commitTransaction();
  Inspector file = inspect();
  // Frames 7 and 8 were filled from calibration 4, the last own one, not from the cloned frames as
  // such.
  EXPECT_EQ(mzMapping(file), "1:1 4:4 5:4 6:4 7:4 8:4 9:9 ");
}

TEST_F(WriterTest, ACloneFromAFrameWithoutCalibrationFailsAndAnEmptyRangeCopiesNothing) {
  auto writer = make();
  writer->addFrameTransformators(1, *tof1(100.0, 31000.0, 0.0), *mobility(), true);
  // Frame 7 has no mapping to copy. The failure leaves the transaction open and the writer usable,
  // as the calls after it show.
  EXPECT_EQ(failure([&] { writer->cloneFrameMzTransformator(7, 8, 9); }),
            "runtime: Failed to clone frame mz transformator for source frame [7]");
  EXPECT_EQ(failure([&] { writer->cloneMobilityTransformator(7, 8, 9); }),
            "runtime: Failed to clone mobility transformator for source frame [7]");
  // A range whose first frame lies behind its last is empty: the call succeeds and adds no row.
  writer->cloneFrameMzTransformator(1, 3, 2);
  writer->cloneMobilityTransformator(1, 3, 2);
  // A target that has a calibration already is a database error, passed on as it is.
  EXPECT_EQ(failure([&] { writer->cloneFrameMzTransformator(1, 1, 1); }).substr(0, 27), "sqlite: SQLITE_CONSTRAINT[1");
  writer->commitTransaction();
  // Only the mapping of frame 1 is there, so neither the failed clones nor the empty ranges left a
  // row.
  EXPECT_EQ(inspect().count("FrameMzCalibrationMapping"), 1);
  EXPECT_EQ(inspect().count("TimsCalibrationMapping"), 1);
}

TEST_F(WriterTest, AFrameAddedTwiceFailsWithItsNumberAndKeepsTheFirst) {
  auto writer = make();
  // fillGaps is off because frame 1 is missing; with it on, the call would fail for want of a
  // prior frame.
  writer->addFrameTransformator(2, *tof1(100.0, 31000.0, 0.0), false);
  std::string error;
  std::string const log = capturedLog(
      [&] { error = failure([&] { writer->addFrameTransformator(2, *tof1(200.0, 31000.0, 0.0), false); }); });
  // The constraint error of the database is replaced by a message with the frame number, while its
  // SQL text goes to the log.
  EXPECT_EQ(error, "runtime: Transformator already set for id 2");
  EXPECT_NE(log.find("[ERROR] qarn.io.calibration.CalibrationWriterSqlite: CppSQLite error adding frame mz and mobility "
                     "transformators: SQLITE_CONSTRAINT[19]: UNIQUE constraint failed: "),
            std::string::npos)
      << log;
  // The call that adds both calibrations reports a known frame in the same way.
  EXPECT_EQ(failure([&] { writer->addFrameTransformators(2, *tof1(200.0, 31000.0, 0.0), *mobility(), false); }),
            "runtime: Transformator already set for id 2");
  writer->commitTransaction();
  // C0 is still 100.0, so neither refused call replaced the stored calibration, and the commit
  // after them succeeds.
  EXPECT_EQ(inspect().rows("SELECT Id, C0 FROM FrameMzCalibration"), (Rows{{"2", "100.0"}}));
}

TEST_F(WriterTest, OtherFailuresOfFrameOperationsAreLoggedAndPassedOn) {
  auto writer = make();
  std::string error;
  std::string const log =
      capturedLog([&] { error = failure([&] { writer->addFrameTransformator(1, *linear(0.0, 1.0), true); }); });
  // Unlike a frame added twice, this error reaches the caller with its own type and text, and the
  // log repeats the text.
  EXPECT_EQ(error, "invalid: m/z transformator strategy 4 not supported yet.");
  EXPECT_NE(log.find("[ERROR] qarn.io.calibration.CalibrationWriterSqlite: Error adding frame transformator: m/z "
                     "transformator strategy 4 not supported yet."),
            std::string::npos)
      << log;
  // Nothing of the refused calibration is written, nor any gap row before it.
  writer->addFrameTransformator(1, *tof1(100.0, 31000.0, 0.0), true);
  // Frames 2 and 3 are open here, so filling would write two mappings if it ran before the
  // calibration is converted.
  EXPECT_EQ(failure([&] { writer->addFrameTransformator(4, *linear(0.0, 1.0), true); }),
            "invalid: m/z transformator strategy 4 not supported yet.");
  writer->commitTransaction();
  // One mapping, that of frame 1, shows that the conversion fails before any gap row is written.
  EXPECT_EQ(inspect().count("FrameMzCalibrationMapping"), 1);
}

TEST_F(WriterTest, FrameRowsOfEveryModelFillTheirColumnsWithNullTails) {
  {
    auto writer = make();
    writer->addFrameTransformator(1, *tof1(100.0, 31000.0, 0.0), false);
    writer->addFrameTransformator(2, *tof2(100.0, 31000.0, 1e-3, -1e-6, 0.25), false);
    writer->addFrameTransformator(3, *hpc(tof1(100.0, 31000.0, 0.0), 40), false);
    // The last argument switches the decorator off, so this frame must give the same row as frame
    // 1.
    writer->addFrameTransformator(4, *hpc(tof1(100.0, 31000.0, 0.0), 3, false), false);
    writer->addFrameTransformator(5, *trap(0.5, 2.0, 1e-4, 50.0, 10.0), false);
    writer->addFrameTransformator(6, *ftms04(-3.5, 1.5e8, 4, 1, 1e5, 9e5, 1001), false);
    writer->addFrameTransformator(7, *ftms15(2.5e9, -3.5, 1.5e8, 1, 0, 1e5, 9e5, 1001), false);
    writer->commitTransaction();
  }
  Inspector file = inspect();
  // Model 2 with 40 coefficients needs C0 ... C47; the table has exactly these.
  EXPECT_EQ(columnsOf(this->file, "FrameMzCalibration").size(), 3U + 48U);
  // Element 0 is the model type and Ck is element k + 1, written as storage class and value.
  // Callers ask for one column more than the model fills where they want to see that the rest is
  // NULL.
  auto row = [&](int id, int columns) {
    std::string select = "SELECT ModelType";
    for (int k = 0; k < columns; ++k) select += ", typeof(C" + std::to_string(k) + ") || ' ' || quote(C" + std::to_string(k) + ")";
    return file.rows(select + " FROM FrameMzCalibration WHERE Id = " + std::to_string(id))[0];
  };
  // Model 1 fills five columns even when the last two coefficients are zero; C5 is the first NULL.
  EXPECT_EQ(row(1, 6), (std::vector<std::string>{"1", "real 100.0", "real 31000.0", "real 0.0", "real 0.0", "real 0.0", "null NULL"}));
  EXPECT_EQ(row(2, 6), (std::vector<std::string>{"1", "real 100.0", "real 31000.0", "real 0.001", "real -1.0e-06",
                                                 "real 0.25", "null NULL"}));
  std::vector<std::string> const hpcRow = row(3, 48);
  // C0 to C4 hold the inner time-of-flight model, C5 and C6 the values 100.0 and 1500.0, and C7
  // the number of coefficients, 40. These follow from C8 on, so the last one is in C47.
  EXPECT_EQ(std::vector<std::string>(hpcRow.begin(), hpcRow.begin() + 10),
            (std::vector<std::string>{"2", "real 100.0", "real 31000.0", "real 0.0", "real 0.125", "real -0.5",
                                      "real 100.0", "real 1500.0", "integer 40", "real 0.001"}));
  // Element 48 is C47, the last coefficient; only its storage class and sign are checked in the
  // text.
  EXPECT_EQ(hpcRow[48].substr(0, 6), "real -");
  // The value is about -1e-120. It is read as a double and compared exactly, so the decimal text
  // of quote plays no part.
  EXPECT_EQ(file.db.execQuery("SELECT C47 FROM FrameMzCalibration WHERE Id = 3").getFloatField(0), -1e-3 / std::pow(1000.0, 39));
  // An HPC decorator that is switched off stores its inner model.
  EXPECT_EQ(row(4, 6), row(1, 6));
  EXPECT_EQ(row(5, 6), (std::vector<std::string>{"3", "real 0.5", "real 2.0", "real 0.0001", "real 50.0", "real 10.0", "null NULL"}));
  // Counts and flags keep the integer type, since the coefficient columns have no declared type
  // that would convert them. Model 4 fills C0 to C6.
  EXPECT_EQ(row(6, 8), (std::vector<std::string>{"4", "integer 4", "real -3.5", "real 150000000.0", "integer 1",
                                                 "real 100000.0", "real 900000.0", "integer 1001", "null NULL"}));
  // Model 5 stores one value more than model 4, so C7 is filled and C8 is the first NULL.
  EXPECT_EQ(row(7, 9), (std::vector<std::string>{"5", "integer 1", "real 2500000000.0", "real -3.5", "real 150000000.0",
                                                 "integer 0", "real 100000.0", "real 900000.0", "integer 1001", "null NULL"}));
  // Only the time-of-flight frames need digitizer constants.
  EXPECT_EQ(file.rows("SELECT DigitizerTimebase, DigitizerDelay FROM DigitizerConstants"), (Rows{{"0.25", "2000.0"}}));
}

TEST_F(WriterTest, DigitizerConstantsMayDifferInTheLastBitsOnly) {
  // The tolerance is |a - b| <= max(|a|, |b|) * 3 * 2^-52: three steps of a power of two such as 0.25.
  auto ulpsAway = [](double value, int ulps) {
    // Each round moves to the next larger double, so the distance is counted in representable
    // steps rather than as a fraction.
    for (int i = 0; i < ulps; ++i) value = std::nextafter(value, 1e300);
    return value;
  };
  // At 0.25 a step is 2^-54 and the tolerance is 3 * 2^-54, so three steps pass and four do not.
  // At 2000 five steps are 5120 * 2^-52, below the 6000 allowed, and six are 6144 * 2^-52, above
  // it.
  struct Case {
    char const* label;
    double timebase;
    double delay;
    bool accepted;
  } const cases[] = {
      {"equal", 0.25, 2000.0, true},
      {"time base 1 ulp", ulpsAway(0.25, 1), 2000.0, true},
      {"time base 3 ulps", ulpsAway(0.25, 3), 2000.0, true},
      {"time base 4 ulps", ulpsAway(0.25, 4), 2000.0, false},
      // 2000 lies in [1024, 2048): one step is 1024 * 2^-52, the tolerance 6000 * 2^-52.
      {"delay 5 ulps", 0.25, ulpsAway(2000.0, 5), true},
      {"delay 6 ulps", 0.25, ulpsAway(2000.0, 6), false},
      {"delay 1e-9 relative", 0.25, 2000.0 * (1 + 1e-9), false},
  };
  int frame = 1;
  auto writer = make();
  // The first time-of-flight frame fixes the constants that all later ones are compared with.
  writer->addFrameTransformator(frame++, *tof1(100.0, 31000.0, 0.0, 0.25, 2000.0), false);
  for (auto const& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case takes a new frame number, so an error can only come from the constants and not
    // from a frame that exists already. Refused frames leave gaps, hence fillGaps is off.
    int const f = frame++;
    std::string const error =
        failure([&] { writer->addFrameTransformator(f, *tof1(100.0, 31000.0, 0.0, c.timebase, c.delay), false); });
    EXPECT_EQ(error, c.accepted ? "<none>" : "runtime: Digitizer constants must not change!");
  }
  // A reference of other constants is refused as well.
  EXPECT_EQ(failure([&] { writer->addReferenceTransformator(false, *tof1(100.0, 31000.0, 0.0, 0.5, 2000.0)); }),
            "runtime: Digitizer constants must not change!");
  writer->commitTransaction();
  Inspector file = inspect();
  // The first pair stays as stored; values accepted within the tolerance do not replace it, so
  // small differences cannot add up over many frames.
  EXPECT_EQ(file.rows("SELECT quote(DigitizerTimebase), quote(DigitizerDelay) FROM DigitizerConstants"),
            (Rows{{"0.25", "2000.0"}}));
  // Five rows are the first frame and the four accepted cases; refused frames leave none.
  EXPECT_EQ(file.count("FrameMzCalibration"), 5);
}

TEST_F(WriterTest, NaNConstantsAreRefusedRatherThanStoredAsNull) {
  auto writer = make();
  double const nan = std::nan("");
  // NaN compares unequal to everything, itself included, so once stored it could never match the
  // constants of a later frame.
  EXPECT_EQ(failure([&] { writer->addFrameTransformator(1, *tof1(100.0, 31000.0, 0.0, nan, 2000.0), false); }),
            "invalid: Digitizer constants must be numbers, not time base nan and delay 2000.000000");
  // The same frame number works now, so the refused call kept neither a row nor its constants.
  writer->addFrameTransformator(1, *tof1(100.0, 31000.0, 0.0), false);
  // This model needs no digitizer constants, so the NaN gets as far as the table writer, whose own
  // check names the position in the row.
  EXPECT_EQ(failure([&] { writer->addFrameTransformator(2, *trap(nan, 2.0, 0.0, 50.0, 10.0), false); }),
            "invalid: Value 0 of a row of table FrameMzCalibration is NaN, which would be stored as NULL");
}

}  // namespace
}  // namespace calibration_writer_test
