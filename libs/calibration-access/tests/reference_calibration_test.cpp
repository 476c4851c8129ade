// Reference m/z calibrations of a state, one per polarity.
#include "writer_test_support.hpp"

namespace calibration_writer_test {
namespace {

// Temperatures go to T1 and T2 and factors to dC1 and dC2, with 0.0 in the unused places.
// Reference Ids count down from -1, and both time-of-flight references share one digitizer row.
TEST_F(WriterTest, ReferenceRowsCarryTheirTemperatureColumnsAndTheStateNamesThem) {
  {
    auto writer = make();
    // The first argument is the negative-polarity flag: the false call returns -1, found below in
    // PositiveReferenceCalibratorId, and the true call returns -2, found in
    // NegativeReferenceCalibratorId.
    EXPECT_EQ(writer->addReferenceTransformator(false, *tof1Compensated(100.0, 31000.0, 0.0, {25.5}, {0.75})), -1);
    EXPECT_EQ(writer->addReferenceTransformator(true, *tof1(100.0, 31000.0, 0.0)), -2);
    writer->commitTransaction();
  }
  Inspector file = inspect();
  EXPECT_EQ(file.rows("SELECT Id, ModelType, T1, T2, dC1, dC2, C0, C1, C2, C3, C4 FROM RefMzCalibration ORDER BY Id"),
            (Rows{{"-2", "1", "0.0", "0.0", "0.0", "0.0", "100.0", "31000.0", "0.0", "0.0", "0.0"},
                  {"-1", "1", "25.5", "0.0", "0.75", "0.0", "100.0", "31000.0", "0.0", "0.0", "0.0"}}));
  // HasFrameCalibrators stays 0 because references alone do not count as frame calibrations.
  EXPECT_EQ(file.rows("SELECT PositiveReferenceCalibratorId, NegativeReferenceCalibratorId, HasFrameCalibrators FROM "
                      "CalibrationState"),
            (Rows{{"-1", "-2", "0"}}));
  EXPECT_EQ(file.count("DigitizerConstants"), 1);
}

// An ion trap has no temperature compensation, so its five values run straight through T1, T2,
// dC1, dC2 and C0: 0.5, 2.0, 0.0001, 50 and 10.
TEST_F(WriterTest, IonTrapReferenceFillsTheTemperatureColumnsWithItsValues) {
  {
    auto writer = make();
    writer->addReferenceTransformator(false, *trap(0.5, 2.0, 1e-4, 50.0, 10.0));
    writer->commitTransaction();
  }
  Inspector file = inspect();
  EXPECT_EQ(file.rows("SELECT ModelType, T1, T2, dC1, dC2, quote(C0) FROM RefMzCalibration"),
            (Rows{{"3", "0.5", "2.0", "0.0001", "50.0", "10.0"}}));
  // One coefficient column is enough: Id, CalibrationState, ModelType, the four temperature
  // columns and C0 make 8. The local Inspector hides the fixture's path of the same name, hence
  // this->file.
  EXPECT_EQ(columnsOf(this->file, "RefMzCalibration").size(), 8U);
  EXPECT_EQ(file.count("DigitizerConstants"), 0);
}

// Refusals are both thrown and logged. One writer serves all the cases, so a refused reference
// must leave the polarity free for the valid one added after the loop.
TEST_F(WriterTest, ReferenceErrors) {
  struct Case {
    char const* label;
    MzTrafo reference;
    char const* error;
  } const cases[] = {
      {"FTMS", ftms04(-3.5, 1.5e8, 4, 1, 1e5, 9e5, 1001), "runtime: ICR as reference trafo is not supported."},
      {"three temperatures", tof1Compensated(100.0, 31000.0, 0.0, {20.0, 25.0, 30.0}, {0.1, 0.2, 0.3}),
       "runtime: Temperature-compensated trafo can't have more than two temperatures."},
      {"fewer factors than temperatures", tof1Compensated(100.0, 31000.0, 0.0, {20.0, 25.0}, {0.1}),
       "runtime: Reference trafo must have as many coeffs as temperatures."},
      {"TOF2 with HPC", hpc(tof2(100.0, 31000.0, 0.0, 0.0, 0.5), 3), "runtime: TOF2+HPC not supported."},
      {"linear", linear(0.0, 1.0), "invalid: m/z transformator strategy 4 not supported yet."},
  };
  auto writer = make();
  for (auto const& c : cases) {
    SCOPED_TRACE(c.label);
    std::string error;
    // failure catches the exception inside the captured call, so one run yields both the error
    // text and the log.
    std::string const log = capturedLog([&] { error = failure([&] { writer->addReferenceTransformator(false, *c.reference); }); });
    EXPECT_EQ(error, c.error);
    // The log lacks the exception-kind prefix, so the expected text starts after the first space:
    // "runtime: ICR as ..." becomes "ICR as ...".
    EXPECT_NE(log.find(std::string("[ERROR] qarn.io.calibration.CalibrationWriterSqlite: Error adding reference transformator: ") +
                       (std::string(c.error).substr(std::string(c.error).find(' ') + 1))),
              std::string::npos)
        << log;
  }
  writer->addReferenceTransformator(false, *tof1(100.0, 31000.0, 0.0));
  std::string error;
  // A second reference for the same polarity runs into an SQLite constraint. The caller gets a
  // plain message, while the SQLite code appears in the log.
  std::string const log = capturedLog([&] { error = failure([&] { writer->addReferenceTransformator(false, *tof1(100.0, 31000.0, 0.0)); }); });
  EXPECT_EQ(error, "runtime: Transformator already set for this polarity");
  EXPECT_NE(log.find("[ERROR] qarn.io.calibration.CalibrationWriterSqlite: CppSQLite error adding reference transformator: "
                     "SQLITE_CONSTRAINT[19]"),
            std::string::npos)
      << log;
}

TEST_F(WriterTest, AStateRowChangedBehindTheWriterIsNoticed) {
  auto writer = make();
  // Another hand on the connection removes the state row inside the writer's transaction.
  CalibrationWriterSqliteTestPeer::connection(*writer).execDML("DELETE FROM CalibrationState");
  // The writer updates its state row and checks how many rows changed. With the row deleted the
  // count is 0, and the call fails instead of leaving a calibration that no state names.
  EXPECT_EQ(failure([&] { writer->addReferenceTransformator(false, *tof1(100.0, 31000.0, 0.0)); }),
            "runtime: Modified an unexpected number of rows: 0");
  EXPECT_EQ(failure([&] { writer->addFrameTransformator(1, *tof1(100.0, 31000.0, 0.0), true); }),
            "runtime: Modified an unexpected number of rows: 0");
}

}  // namespace
}  // namespace calibration_writer_test
