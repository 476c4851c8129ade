// The calibration database of the acquisition generator, written by an encoder of its own: the
// same tables and columns as the writer's, and a file the writer appends to.
#include "writer_test_support.hpp"

#include <tdfsynth/generator.hpp>

namespace calibration_writer_test {
namespace {

/// The columns of a table without its coefficient columns C0, C1 ...
std::vector<std::string> fixedColumns(std::string const& path, std::string const& table) {
  std::vector<std::string> columns;
  for (std::string const& column : columnsOf(path, table)) {
    if (!(column.size() > 1 && column[0] == 'C' && std::isdigit(static_cast<unsigned char>(column[1])))) {
      columns.push_back(column);
    }
  }
  return columns;
}

class SyntheticAcquisitionTest : public WriterTest {
protected:
  void SetUp() override {
    tdfsynth::Options generation;
    generation.calibrationDatabase = true;
    generation.frames = 6;
    generation.features = 2;
    generation.threads = 1;
    acquisition = (dir.path() / "run.d").string();
    tdfsynth::generate(generation, acquisition);
  }

  std::string acquisition;
};

TEST_F(SyntheticAcquisitionTest, BothEncodersWriteTheSameTablesAndColumns) {
  writeCommittedState();
  std::string const generated = getCalibrationFile(acquisition);
  auto tables = [](std::string const& path) {
    return Inspector(path).rows("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
  };
  ASSERT_EQ(tables(generated), tables(file));
  for (auto const& table : tables(file)) {
    SCOPED_TRACE(table[0]);
    EXPECT_EQ(fixedColumns(generated, table[0]), fixedColumns(file, table[0]));
  }
}

TEST_F(SyntheticAcquisitionTest, TheWriterAppendsAStateToTheGeneratorsFile) {
  std::string const generated = getCalibrationFile(acquisition);
  long long const states = Inspector(generated).count("CalibrationState");
  std::string const before = dump(generated);
  std::string key;
  {
    CalibrationWriterSqlite writer(acquisition, "mavo", options);
    key = writer.getCalibrationStateId();
    writer.setEssentialCalibrationInformation(false, EssentialCalibrationInformation{});
    writer.addReferenceTransformator(false, *tof1(100.0, 31000.0, 0.0));
    writer.addFrameTransformators(1, *tof1(100.0, 31000.0, 0.0), *mobility(), true);
    writer.cloneFrameMzTransformator(1, 2, 6);
    writer.cloneMobilityTransformator(1, 2, 6);
    writer.commitTransaction();
  }
  Inspector file(generated);
  EXPECT_EQ(file.count("CalibrationState"), states + 1);
  std::string const id = file.value("SELECT Id FROM CalibrationState WHERE Key = '" + key + "'");
  EXPECT_EQ(file.count("FrameMzCalibrationMapping WHERE CalibrationState = " + id), 6);
  EXPECT_EQ(file.count("TimsCalibrationMapping WHERE CalibrationState = " + id), 6);
  // The generator's states are as they were.
  for (char const* table : {"CalibrationState", "CalibrationInfo", "DigitizerConstants", "RefMzCalibration",
                            "FrameMzCalibration", "TimsCalibration", "FrameMzCalibrationMapping", "TimsCalibrationMapping"}) {
    std::string const where = std::string(table) == "CalibrationState" ? "Id = " + id : "CalibrationState = " + id;
    file.db.execDML(std::string("DELETE FROM ") + table + " WHERE " + where);
  }
  file.db.execDML("UPDATE sqlite_sequence SET seq = seq - 1 WHERE name = 'CalibrationState'");
  EXPECT_EQ(dump(generated), before);
}

}  // namespace
}  // namespace calibration_writer_test
