// The calibration database of the acquisition generator, written by an encoder of its own: the
// same tables and columns as the writer's, a file the writer appends to, and states the reader
// reads.
#include "reader_test_support.hpp"
#include "writer_test_support.hpp"

#include <tdfsynth/generator.hpp>
#include <tdfsynth/synthesizer.hpp>

namespace calibration_writer_test {
namespace {

/// The columns of a table without its coefficient columns C0, C1 ...
std::vector<std::string> fixedColumns(std::string const& path, std::string const& table) {
  std::vector<std::string> columns;
  for (std::string const& column : columnsOf(path, table)) {
    // Coefficient columns are left out because their number depends on the models written. C0 and
    // C47 are dropped, while CalibrationState stays since its second character is no digit. The
    // cast is needed because isdigit is undefined for negative char values.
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
    // The append test relies on this count: it sets frame 1 and clones it to frames 2 to 6.
    generation.frames = 6;
    generation.features = 2;
    generation.threads = 1;
    acquisition = (dir.path() / "run.d").string();
    tdfsynth::generate(generation, acquisition);
  }

  std::string acquisition;
};

TEST_F(SyntheticAcquisitionTest, BothEncodersWriteTheSameTablesAndColumns) {
  // The writer's own file has to exist first, as it is the one the generated file is compared
  // with.
  writeCommittedState();
  std::string const generated = getCalibrationFile(acquisition);
  auto tables = [](std::string const& path) {
    // Tables that SQLite keeps for itself, such as sqlite_sequence, are excluded.
    return Inspector(path).rows("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
  };
  // This must be an assertion that stops the test, because the loop looks up every table of one
  // file in the other.
  ASSERT_EQ(tables(generated), tables(file));
  for (auto const& table : tables(file)) {
    SCOPED_TRACE(table[0]);
    EXPECT_EQ(fixedColumns(generated, table[0]), fixedColumns(file, table[0]));
  }
}

// The proof works backwards: dump the file, append a state, delete just the rows of that state,
// and expect the first dump again.
TEST_F(SyntheticAcquisitionTest, TheWriterAppendsAStateToTheGeneratorsFile) {
  std::string const generated = getCalibrationFile(acquisition);
  long long const states = Inspector(generated).count("CalibrationState");
  std::string const before = dump(generated);
  std::string key;
  {
    CalibrationWriterSqlite writer(acquisition, "mavo", options);
    // The key is kept because the numeric Id is given by the database and has to be looked up by
    // it afterwards.
    key = writer.getCalibrationStateId();
    writer.setEssentialCalibrationInformation(false, EssentialCalibrationInformation{});
    writer.addReferenceTransformator(false, *tof1(100.0, 31000.0, 0.0));
    writer.addFrameTransformators(1, *tof1(100.0, 31000.0, 0.0), *mobility(), true);
    // With frame 1 set directly, the clones to 2 through 6 bring each mapping table to the 6 rows
    // counted below.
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
    // The state table is matched by its own Id, the others by their CalibrationState column. The
    // lock-mass table is not in the list because this writer added no diagnostics.
    std::string const where = std::string(table) == "CalibrationState" ? "Id = " + id : "CalibrationState = " + id;
    file.db.execDML(std::string("DELETE FROM ") + table + " WHERE " + where);
  }
  // Deleting a row does not lower SQLite's AUTOINCREMENT counter, so it is set back by the one
  // state that was added; otherwise the dumps would differ.
  file.db.execDML("UPDATE sqlite_sequence SET seq = seq - 1 WHERE name = 'CalibrationState'");
  EXPECT_EQ(dump(generated), before);
}

}  // namespace
}  // namespace calibration_writer_test

// The generator's states read back: every frame's m/z and 1/K0 as the generator's own
// calibration model gives them, and each incomplete state failing where it lacks rows.
namespace calibration_reader_test {
namespace {

// Two polarities, five states and six frames are checked against the generator's model. Incomplete
// states must fail with the exact message for what they lack, and still deliver the other kind of
// calibration where it exists.
TEST(GeneratedStatesReadBack, MzAndMobilityOfEveryFrameFollowTheGeneratorsCalibrations) {
  qarn::test_support::TempDir dir{"qarn-reader-synth"};
  // Positive first-generation and negative second-generation time of flight.
  for (std::string const polarity : {"+", "-"}) {
    SCOPED_TRACE(polarity);
    bool const negative = polarity == "-";
    tdfsynth::Options options;
    options.calibrationDatabase = true;
    options.frames = 6;
    options.features = 2;
    options.threads = 1;
    options.polarity = polarity;
    options.mzModel = negative ? tdfsynth::MzModel::Tof2 : tdfsynth::MzModel::Tof1;
    std::string const acquisition = (dir.path() / (negative ? "neg.d" : "pos.d")).string();
    synthcommon::Truth const truth = tdfsynth::generate(options, acquisition).truth;
    // Built from the same options as the generated file, the plan supplies expected values without
    // going through the reader.
    tdfsynth::Synthesizer const plan(options);
    // The checks below pick out states by position, so another number of states must stop the test
    // here.
    ASSERT_EQ(truth.calibrationStates.size(), 5U);
    std::uint32_t const frames = options.frames;

    for (std::size_t s = 0; s < truth.calibrationStates.size(); ++s) {
      synthcommon::CalibrationStateTruth const& state = truth.calibrationStates[s];
      SCOPED_TRACE(state.key);
      auto const reader =
          CalibrationReaderSqlite::getCalibrationReaderSqlite(acquisition, CalibrationStateSelector::useByUUID(state.key));
      ASSERT_NE(reader, nullptr);
      EXPECT_EQ(reader->hasFrameMzTrafos(), state.hasFrameCalibrators);
      // Shifts become fractions before scaling: 5 ppm gives 5e-6, and a mobility shift of 2
      // percent gives 0.02.
      synthcommon::TofCalibration const mz = plan.trueMzCalibration().scaled(state.mzShiftPpm * 1e-6);
      tdfsynth::MobilityCalibration const mobility = plan.trueMobilityCalibration().scaled(state.mobilityShiftPercent / 100.0);
      for (synthcommon::FrameTruth const& frame : truth.frames) {
        SCOPED_TRACE(frame.id);
        // s counts from zero, so s == 2 is the third state, and the frame left out is the last
        // one, 6.
        bool const unmapped = s == 2 && frame.id == frames;  // the generator leaves it out of state 3
        // The comparisons run inside the guarded call, after the transformation was obtained. A
        // refused frame therefore skips them and leaves just its error text to check.
        std::string const mzError = failure([&] {
          auto const t = reader->getMzTrafo(frame.id, negative, frame.t1, frame.t2, false);
          for (double index : {5000.0, 60000.5, 150000.0}) {
            double const expected = mz.indexToMass(index, frame.temperatureFactor);
            // The tolerance is relative for m/z, 1e-7 at mass 1000, whereas the mobility check
            // below uses a fixed 1e-12.
            EXPECT_NEAR(t->DIndexToMass(index), expected, expected * 1e-10) << index;
          }
        });
        // The fifth state has no reference calibration, so m/z fails for every frame although its
        // mobility can still be read.
        if (s == 4) {
          EXPECT_EQ(mzError, std::string("runtime: no reference calibration available for ") +
                                 (negative ? "negative" : "positive") + " polarity");
        } else if (unmapped) {
          EXPECT_EQ(mzError, "runtime: No m/z trafo for id [" + std::to_string(frame.id) + "] available");
        } else {
          EXPECT_EQ(mzError, "<none>");
        }
        std::string const mobilityError = failure([&] {
          auto const t = reader->getMobTrafo(frame.id);
          for (double scan : {0.0, 100.5, 400.0}) {
            EXPECT_NEAR(t->scanNumberToOneOverK0(scan), mobility.scanToOneOverK0(scan), 1e-12) << scan;
          }
        });
        // The fourth state has no mobility mapping for any frame but full m/z calibrations; in the
        // third, the unmapped frame lacks both.
        if (s == 3 || unmapped) {
          EXPECT_EQ(mobilityError, "runtime: Missing TimsCalibrator mapping for Frame [" + std::to_string(frame.id) + "]");
        } else {
          EXPECT_EQ(mobilityError, "<none>");
        }
      }
      // A missing entry comes back as an empty optional and not as an exception.
      EXPECT_EQ(reader->getCalibrationInfoString(negative, "CalibrationUser"), s == 4 ? std::nullopt : std::optional<std::string>("tdf-synth"));
    }
  }
}

}  // namespace
}  // namespace calibration_reader_test
