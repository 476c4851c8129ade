// Mobility calibrations: shared rows for equal calibrations, the bounded cache, all-frame
// calibrations and the errors of the mobility operations.
#include "writer_test_support.hpp"

#include "calibration-writer/calibration_writer_sqlite_impl.hpp"

#include <tims-calibration/transformator_blob.hpp>
#include <tims-calibration/transformators.hpp>

namespace calibration_writer_test {
namespace {

// Lists the mappings as "frame:calibration " in frame order, with a space after the last one too.
// It does not filter by state, so it suits files with a single state.
std::string mobilityMapping(Inspector& file) {
  std::string text;
  for (auto const& row : file.rows("SELECT FrameId, TimsCalibrationId FROM TimsCalibrationMapping ORDER BY FrameId")) {
    text += row[0] + ":" + row[1] + " ";
  }
  return text;
}

/// Mapping rows whose calibration row does not exist.
long long danglingMobilityMappings(Inspector& file) {
  // The left join leaves c.Id NULL where no calibration matches. State and Id are compared
  // together because an Id alone does not name a row.
  return file.count("TimsCalibrationMapping m LEFT JOIN TimsCalibration c ON c.CalibrationState = m.CalibrationState "
                    "AND c.Id = m.TimsCalibrationId WHERE c.Id IS NULL");
}

TEST_F(WriterTest, EqualMobilityCalibrationsShareOneRow) {
  {
    auto writer = make();
    // Frames 4 and 5 go back to earlier values, so a comparison with just the previous frame would
    // not be enough: 0.2 must find Id 1 again and 0.3 Id 2.
    double const c0s[] = {0.2, 0.2, 0.3, 0.2, 0.3};
    for (int frame = 1; frame <= 5; ++frame) {
      writer->addFrameTransformators(frame, *tof1(100.0, 31000.0, 0.0), *mobility(c0s[frame - 1]), true);
    }
    writer->commitTransaction();
  }
  Inspector file = inspect();
  EXPECT_EQ(mobilityMapping(file), "1:1 2:1 3:2 4:1 5:2 ");
  // The value passed to mobility() appears in C6, the one column besides the Id in which the rows
  // differ. quote() shows a text in quotes, so it tells the number 0 from the text '0'.
  EXPECT_EQ(file.rows("SELECT Id, ModelType, quote(C0), quote(C1), C2, C3, C4, quote(C5), C6, C7, C8, C9 FROM "
                      "TimsCalibration ORDER BY Id"),
            (Rows{{"1", "2", "0", "100", "240.0", "40.0", "1.5", "1", "0.2", "300.0", "100.0", "2000.0"},
                  {"2", "2", "0", "100", "240.0", "40.0", "1.5", "1", "0.3", "300.0", "100.0", "2000.0"}}));
}

TEST_F(WriterTest, TheSixtyFifthDistinctCalibrationEmptiesTheCacheAndIdsGoOnCounting) {
  {
    auto writer = make();
    // Gives 65 different values, 0.201 to 0.265, which take the Ids 1 to 65 in frame order.
    for (int frame = 1; frame <= 65; ++frame) {
      writer->addMobilityTransformatorForFrame(frame, *mobility(0.2 + 0.001 * frame), true);
    }
    // Forgotten by the emptying: a new Id and a new row. Still known: the 65th.
    writer->addMobilityTransformatorForFrame(66, *mobility(0.2 + 0.001 * 1), true);
    // Uses the same expression as the loop, so the double is equal bit for bit and the calibration
    // is found again under Id 65.
    writer->addMobilityTransformatorForFrame(67, *mobility(0.2 + 0.001 * 65), true);
    writer->commitTransaction();
  }
  Inspector file = inspect();
  // 66 rows with Ids from 1 to 66: emptying the cache neither restarts the count nor removes
  // stored rows.
  EXPECT_EQ(file.value("SELECT count(*) || ' ' || min(Id) || ' ' || max(Id) FROM TimsCalibration"), "66 1 66");
  EXPECT_EQ(file.rows("SELECT FrameId, TimsCalibrationId FROM TimsCalibrationMapping WHERE FrameId IN (1, 65, 66, 67) ORDER BY FrameId"),
            (Rows{{"1", "1"}, {"65", "65"}, {"66", "66"}, {"67", "65"}}));
  EXPECT_EQ(danglingMobilityMappings(file), 0);
}

TEST_F(WriterTest, MobilityGapsAreFilledFromTheLastMobilityFrame) {
  auto writer = make();
  // Frame 1 would be a gap with nothing before it to copy. The refused call leaves frames 1 and 2
  // free for the calls below.
  EXPECT_EQ(failure([&] { writer->addMobilityTransformatorForFrame(2, *mobility(), true); }),
            "runtime: Cannot fill frame gaps, missing calibrator for prior frame");
  writer->addMobilityTransformatorForFrame(1, *mobility(0.2), true);
  // Frames 2 and 3 take over the calibration of frame 1, not the new one.
  writer->addMobilityTransformatorForFrame(4, *mobility(0.3), true);
  // Copies the mapping of frame 4 to the frames 5 to 6, both included.
  writer->cloneMobilityTransformator(4, 5, 6);
  writer->commitTransaction();
  Inspector file = inspect();
  EXPECT_EQ(mobilityMapping(file), "1:1 2:1 3:1 4:2 5:2 6:2 ");
  // Mobility calls alone write no m/z mappings and leave the state's flag for frame calibrators at
  // 0.
  EXPECT_EQ(file.count("FrameMzCalibrationMapping"), 0);
  EXPECT_EQ(file.value("SELECT HasFrameCalibrators FROM CalibrationState"), "0");
}

TEST_F(WriterTest, OneMobilityCalibrationForAllFrames) {
  auto writer = make();
  // Maps the frames 1 to 4 to one calibration row.
  writer->addMobilityTransformatorForAllFrames(*mobility(0.2), 4);
  // It does not look at earlier mappings: frames 1 to 4 exist now.
  std::string error;
  // failure() runs inside capturedLog(), so one call yields both the translated error and the
  // SQLite error that was logged.
  std::string const log = capturedLog([&] { error = failure([&] { writer->addMobilityTransformatorForAllFrames(*mobility(0.3), 4); }); });
  EXPECT_EQ(error, "runtime: Mobility transformator already set for an Id in (1, 4)");
  EXPECT_NE(log.find("[ERROR] qarn.io.calibration.CalibrationWriterSqlite: CppSQLite error adding mobility transformator: "
                     "SQLITE_CONSTRAINT[19]"),
            std::string::npos)
      << log;
  // Even an equal calibration is refused for a frame that already has a mapping.
  EXPECT_EQ(failure([&] { writer->addMobilityTransformatorForFrame(3, *mobility(0.2), false); }),
            "runtime: Transformator already set for id 3");
  // Later frames fill from frame 4.
  writer->addMobilityTransformatorForFrame(6, *mobility(0.2), true);
  writer->commitTransaction();
  Inspector file = inspect();
  // Frame 5 is filled from frame 4, and frame 6 finds the equal calibration under Id 1. The
  // refused calls changed no mapping.
  EXPECT_EQ(mobilityMapping(file), "1:1 2:1 3:1 4:1 5:1 6:1 ");
  EXPECT_EQ(danglingMobilityMappings(file), 0);
}

TEST_F(WriterTest, MobilityCalibrationsWithoutABlobFormAreLoggedAndRefused) {
  auto writer = make();
  auto const linearInScans = qarn::calibration::tims::makeScanNumberLinearTransformator(1.6, -0.001);
  std::string error;
  std::string const log =
      capturedLog([&] { error = failure([&] { writer->addMobilityTransformatorForFrame(1, *linearInScans, true); }); });
  // Compares just the nine characters of the error's kind, leaving the wording after it open.
  EXPECT_EQ(error.substr(0, 9), "invalid: ");
  EXPECT_NE(log.find("[ERROR] qarn.io.calibration.CalibrationWriterSqlite: Error adding mobility transformator: "),
            std::string::npos)
      << log;
  // The m/z half of a frame is not written when its mobility half cannot be stored.
  EXPECT_EQ(failure([&] { writer->addFrameTransformators(1, *tof1(100.0, 31000.0, 0.0), *linearInScans, true); }).substr(0, 9),
            "invalid: ");
  writer->commitTransaction();
  // Checked after a commit, so an m/z row left in the transaction would be counted here.
  EXPECT_EQ(inspect().count("FrameMzCalibrationMapping"), 0);
}

TEST_F(WriterTest, ABlobThatDoesNotReadBackGetsNeitherIdNorRow) {
  auto writer = make();
  // The broken blob has to be handed over directly, since the writer's own calls take a
  // transformator and not its bytes.
  CalibrationWriterSqliteImpl& impl = CalibrationWriterSqliteTestPeer::impl(*writer);
  std::vector<unsigned char> broken = qarn::calibration::tims::serializeToBlob(*mobility(0.2));
  // Cuts the blob short so that it can no longer be read back.
  broken.resize(10);
  EXPECT_EQ(failure([&] { impl.addMobilityTransformator(1, broken, true); }).substr(0, 9), "runtime: ");
  // The same bytes once more: had the first attempt remembered them, this one would find an Id
  // instead of failing.
  EXPECT_EQ(failure([&] { impl.addMobilityTransformator(1, broken, true); }).substr(0, 9), "runtime: ");
  // Id 1 shows that the two failures used up no Id, and that frame 1 was still free.
  EXPECT_EQ(impl.addMobilityTransformator(1, qarn::calibration::tims::serializeToBlob(*mobility(0.2)), true), 1);
  writer->commitTransaction();
  EXPECT_EQ(inspect().count("TimsCalibration"), 1);
}

}  // namespace
}  // namespace calibration_writer_test
