/*
 * Creates the calibration SQLite file of a synthetic acquisition and fills it with one set of rows
 * per planted calibration state. The schema is committed first; a second transaction adds the
 * further coefficient columns, and only then are the insert statements compiled, because they name
 * those columns. Each state takes the plan's true m/z and mobility calibration, shifts it by the
 * state's own error and stores the result. The third, fourth and fifth states are special: they
 * lack a frame, lack mobility rows or hold a reference of the other polarity.
 */
#include "store_writer.hpp"

#include <sqlite/cppsqlite3.hpp>

#include <cstdio>
#include <string>

namespace tdfsynth::detail {
namespace {

// The script opens and commits its own transaction, so it has to run while none is open. The
// coefficient tables declare just C0, without a type; addCoefficientColumns supplies the rest.
// CalibrationInfo is keyed by state, polarity and key name, so a key can be stored once per state
// and polarity.
const char* kCreationScript =
    "BEGIN;"
    "CREATE TABLE GlobalMetadata (Key TEXT PRIMARY KEY, Value TEXT);"
    "INSERT INTO GlobalMetadata VALUES ('SchemaType', 'CALIBRATION_SQLITE');"
    "INSERT INTO GlobalMetadata VALUES ('SchemaVersionMajor', '1');"
    "INSERT INTO GlobalMetadata VALUES ('SchemaVersionMinor', '0');"
    "CREATE TABLE CalibrationState (Id INTEGER PRIMARY KEY AUTOINCREMENT, Key TEXT NOT NULL, DateTime DATETIME NOT "
    "NULL, Source TEXT NOT NULL, PositiveReferenceCalibratorId INTEGER, NegativeReferenceCalibratorId INTEGER, "
    "HasFrameCalibrators INTEGER NOT NULL CHECK (HasFrameCalibrators IN (0, 1)));"
    "CREATE UNIQUE INDEX calibrationstate_key ON CalibrationState (Key);"
    "CREATE TABLE CalibrationInfo (CalibrationState INTEGER NOT NULL, KeyPolarity CHAR(1) NOT NULL CHECK "
    "(KeyPolarity IN ('+', '-')), KeyName TEXT, Value TEXT, PRIMARY KEY (CalibrationState, KeyPolarity, KeyName), "
    "FOREIGN KEY (CalibrationState) REFERENCES CalibrationState(Id)) WITHOUT ROWID;"
    "CREATE TABLE LcMsLockMassCalibrationDiagnostic (CalibrationState INTEGER NOT NULL, Id INTEGER NOT NULL, LockMass "
    "REAL NOT NULL, PercentFound REAL NOT NULL, RetentionTimesInSeconds BLOB, MassDeviationInDa BLOB, PRIMARY KEY "
    "(CalibrationState, Id), FOREIGN KEY (CalibrationState) REFERENCES CalibrationState(Id)) WITHOUT ROWID;"
    "CREATE TABLE DigitizerConstants (CalibrationState INTEGER PRIMARY KEY, DigitizerTimebase REAL NOT NULL, "
    "DigitizerDelay REAL NOT NULL, FOREIGN KEY (CalibrationState) REFERENCES CalibrationState(Id));"
    "CREATE TABLE RefMzCalibration (CalibrationState INTEGER NOT NULL, Id INTEGER NOT NULL, ModelType INTEGER NOT "
    "NULL, T1 REAL NOT NULL, T2 REAL NOT NULL, dC1 REAL NOT NULL, dC2 REAL NOT NULL, C0, PRIMARY KEY "
    "(CalibrationState, Id), FOREIGN KEY (CalibrationState) REFERENCES CalibrationState(Id), FOREIGN KEY "
    "(CalibrationState) REFERENCES DigitizerConstants(CalibrationState)) WITHOUT ROWID;"
    "CREATE TABLE FrameMzCalibration (CalibrationState INTEGER NOT NULL, Id INTEGER NOT NULL, ModelType INTEGER NOT "
    "NULL, C0, PRIMARY KEY (CalibrationState, Id), FOREIGN KEY (CalibrationState) REFERENCES CalibrationState(Id), "
    "FOREIGN KEY (CalibrationState) REFERENCES DigitizerConstants(CalibrationState)) WITHOUT ROWID;"
    "CREATE TABLE TimsCalibration (CalibrationState INTEGER NOT NULL, Id INTEGER NOT NULL, ModelType INTEGER NOT "
    "NULL, C0, PRIMARY KEY (CalibrationState, Id), FOREIGN KEY (CalibrationState) REFERENCES CalibrationState(Id)) "
    "WITHOUT ROWID;"
    "CREATE TABLE FrameMzCalibrationMapping (CalibrationState INTEGER NOT NULL, FrameId INTEGER NOT NULL, "
    "FrameMzCalibrationId INTEGER NOT NULL, PRIMARY KEY (CalibrationState, FrameId), FOREIGN KEY (CalibrationState, "
    "FrameMzCalibrationId) REFERENCES FrameMzCalibration(CalibrationState, Id)) WITHOUT ROWID;"
    "CREATE TABLE TimsCalibrationMapping (CalibrationState INTEGER NOT NULL, FrameId INTEGER NOT NULL, "
    "TimsCalibrationId INTEGER NOT NULL, PRIMARY KEY (CalibrationState, FrameId), FOREIGN KEY (CalibrationState, "
    "TimsCalibrationId) REFERENCES TimsCalibration(CalibrationState, Id)) WITHOUT ROWID;"
    "COMMIT;";

// count is the total number of coefficients including C0, which the script already made: a count
// of 5 adds C1 to C4. The table name is joined into the text because SQLite cannot bind an
// identifier as a parameter.
void addCoefficientColumns(CppSQLite3DB& db, const char* table, int count) {
  for (int k = 1; k < count; ++k) {
    db.execDML(std::string("ALTER TABLE ") + table + " ADD COLUMN C" + std::to_string(k));
  }
}

// Holds one compiled insert per table, reused for every state. The member initialisers use db, so
// it must stay declared before the statements, and the added C columns must exist when an object
// is made.
struct StateWriter {
  CppSQLite3DB& db;
  const Plan& plan;
  CppSQLite3Statement state = db.compileStatement(
      "INSERT INTO CalibrationState (Id, Key, DateTime, Source, PositiveReferenceCalibratorId, "
      "NegativeReferenceCalibratorId, HasFrameCalibrators) VALUES (?, ?, ?, ?, ?, ?, ?)");
  CppSQLite3Statement digitizer = db.compileStatement(
      "INSERT INTO DigitizerConstants (CalibrationState, DigitizerTimebase, DigitizerDelay) VALUES (?, ?, ?)");
  CppSQLite3Statement reference = db.compileStatement(
      "INSERT INTO RefMzCalibration (CalibrationState, Id, ModelType, T1, T2, dC1, dC2, C0, C1, C2, C3, C4) VALUES "
      "(?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  CppSQLite3Statement frameMz = db.compileStatement(
      "INSERT INTO FrameMzCalibration (CalibrationState, Id, ModelType, C0, C1, C2, C3, C4) VALUES (?, ?, 1, ?, ?, ?, "
      "?, ?)");
  CppSQLite3Statement frameMapping = db.compileStatement(
      "INSERT INTO FrameMzCalibrationMapping (CalibrationState, FrameId, FrameMzCalibrationId) VALUES (?, ?, ?)");
  // Id 1, ModelType 2 and C5 = 1 are literals and take no parameter number, so parameters 2 to 6
  // fill C0 to C4 and parameters 7 to 10 fill C6 to C9.
  CppSQLite3Statement tims = db.compileStatement(
      "INSERT INTO TimsCalibration (CalibrationState, Id, ModelType, C0, C1, C2, C3, C4, C5, C6, C7, C8, C9) VALUES "
      "(?, 1, 2, ?, ?, ?, ?, ?, 1, ?, ?, ?, ?)");
  CppSQLite3Statement timsMapping = db.compileStatement(
      "INSERT INTO TimsCalibrationMapping (CalibrationState, FrameId, TimsCalibrationId) VALUES (?, ?, 1)");
  CppSQLite3Statement info = db.compileStatement(
      "INSERT INTO CalibrationInfo (CalibrationState, KeyPolarity, KeyName, Value) VALUES (?, ?, ?, ?)");

  void write(const synthcommon::CalibrationStateTruth& s, std::size_t index) {
    const bool positive = plan.polaritySign > 0;
    // State 5 holds a reference of the opposite polarity only.
    const bool ownPolarity = index != 4;
    const bool referencePositive = ownPolarity ? positive : !positive;
    // The id is stored in CalibrationState and again as the Id of the RefMzCalibration row, so
    // both places must use the same value.
    const std::int64_t referenceId = referencePositive ? -1 : -2;
    // Both shifts become fractions: 5 ppm gives 5e-6, and 2 percent in the next line gives 0.02.
    const synthcommon::TofCalibration mz = plan.trueMz.scaled(s.mzShiftPpm * 1.0e-6);
    const MobilityCalibration mobility = plan.trueMobility.scaled(s.mobilityShiftPercent / 100.0);
    const auto frames = static_cast<std::uint32_t>(plan.frames.size());
    // The third state leaves the last frame without mappings, 9 of 10 for example. A single frame
    // is kept, so the count does not fall to 0 there.
    const std::uint32_t mappedFrames = (index == 2 && frames > 1) ? frames - 1 : frames;

    char dateTime[40];
    std::snprintf(dateTime, sizeof dateTime, "2024-01-%02dT10:00:00.000+00:00", static_cast<int>(index + 1));
    state.bind(1, s.id);
    state.bind(2, s.key.c_str());
    state.bind(3, dateTime);
    state.bind(4, s.source.c_str());
    // Exactly one of the two reference columns is filled. The other is bound to NULL explicitly
    // because the statement is reused and SQLite keeps earlier bindings across a reset.
    if (referencePositive) {
      state.bind(5, referenceId);
      state.bindNull(6);
    } else {
      state.bindNull(5);
      state.bind(6, referenceId);
    }
    state.bind(7, s.hasFrameCalibrators ? 1 : 0);
    state.execDML();

    digitizer.bind(1, s.id);
    digitizer.bind(2, mz.timebase);
    digitizer.bind(3, mz.delay);
    digitizer.execDML();

    reference.bind(1, s.id);
    reference.bind(2, referenceId);
    // The order must follow the columns T1, T2, dC1, dC2, C0 to C4, which are parameters 3 to 11;
    // dm ends up in C4.
    const double refValues[] = {mz.referenceT1,      mz.referenceT2,      mz.dC1,
                                mz.dC2,              mz.coefficients.c0,  mz.coefficients.c1,
                                mz.coefficients.c2,  mz.coefficients.c3,  mz.coefficients.dm};
    for (int i = 0; i < 9; ++i) {
      reference.bind(3 + i, refValues[i]);
    }
    reference.execDML();

    if (s.hasFrameCalibrators) {
      // Each mapped frame gets a calibration row of its own, and the frame id doubles as the
      // calibration id. The mapping row therefore holds the same number twice.
      for (std::uint32_t f = 0; f < mappedFrames; ++f) {
        const FramePlan& frame = plan.frames[f];
        const synthcommon::TofCoefficients k = mz.compensated(frame.g);
        frameMz.bind(1, s.id);
        frameMz.bind(2, frame.id);
        frameMz.bind(3, k.c0);
        frameMz.bind(4, k.c1);
        frameMz.bind(5, k.c2);
        frameMz.bind(6, k.c3);
        frameMz.bind(7, k.dm);
        frameMz.execDML();
        frameMapping.bind(1, s.id);
        frameMapping.bind(2, frame.id);
        frameMapping.bind(3, frame.id);
        frameMapping.execDML();
      }
    }

    // A spectra store gets no mobility rows, and neither does the fourth state of a frame store.
    // Otherwise the mapped frames share the single row with Id 1, unlike the per-frame m/z rows.
    const bool mobilityRows = plan.options.store == StoreKind::FrameStore && index != 3;
    if (mobilityRows) {
      tims.bind(1, s.id);
      tims.bind(2, mobility.ndelay);
      tims.bind(3, mobility.ncycles);
      tims.bind(4, mobility.vstart);
      tims.bind(5, mobility.vend);
      tims.bind(6, mobility.transit);
      tims.bind(7, mobility.c0);
      tims.bind(8, mobility.c1);
      tims.bind(9, mobility.vmin);
      tims.bind(10, mobility.vmax);
      tims.execDML();
      for (std::uint32_t f = 0; f < mappedFrames; ++f) {
        timsMapping.bind(1, s.id);
        timsMapping.bind(2, plan.frames[f].id);
        timsMapping.execDML();
      }
    }

    // The polarity follows the reference and not the acquisition, so the fifth state of a positive
    // plan files its details under "-".
    const std::string polarity = referencePositive ? "+" : "-";
    auto text = [&](const char* key, const std::string& value) {
      info.bind(1, s.id);
      info.bind(2, polarity.c_str());
      info.bind(3, key);
      info.bind(4, value.c_str());
      info.execDML();
    };
    text("CalibrationDateTime", dateTime);
    text("CalibrationUser", "tdf-synth");
    text("CalibrationSoftware", s.source);
    text("CalibrationSoftwareVersion", "1");
    text("MzCalibrationMode", "1");
    std::vector<double> masses;
    for (const synthcommon::CalibrantTruth& c : plan.truth.calibrants) {
      masses.push_back(c.mz);
    }
    // The masses are bound as a blob, which SQLite stores unchanged even though the Value column
    // is declared TEXT.
    const auto blob = doubleBlob(masses);
    info.bind(1, s.id);
    info.bind(2, polarity.c_str());
    info.bind(3, "ReferencePeakMasses");
    info.bind(4, blob.data(), static_cast<int>(blob.size()));
    info.execDML();
  }
};

}  // namespace

// The file must not hold these tables yet, since a plain CREATE TABLE fails on an existing one.
// The encoding is set first because SQLite fixes it once the database has content, and WAL comes
// before BEGIN because the journal mode cannot be switched to it inside a transaction.
void writeCalibrationDatabase(const Plan& plan, const std::filesystem::path& file) {
  CppSQLite3DB db;
  db.open(file.string(), CppSQLite3DB::OpenMode::ReadWriteCreate);
  db.execDML("PRAGMA encoding = \"UTF-8\"");
  db.execDML("PRAGMA busy_timeout=1000");
  db.execDML("PRAGMA journal_mode=WAL");
  db.execDML(kCreationScript);
  // Columns and rows share one transaction, so a failure before COMMIT leaves no partly written
  // states behind.
  db.execDML("BEGIN");
  addCoefficientColumns(db, "RefMzCalibration", 5);
  addCoefficientColumns(db, "FrameMzCalibration", 5);
  addCoefficientColumns(db, "TimsCalibration", 10);
  {
    // The inner scope destroys the compiled statements before COMMIT and close; a statement still
    // open can keep SQLite from closing the connection.
    StateWriter writer{db, plan};
    for (std::size_t i = 0; i < plan.truth.calibrationStates.size(); ++i) {
      writer.write(plan.truth.calibrationStates[i], i);
    }
  }
  db.execDML("COMMIT");
  db.close();
}

}  // namespace tdfsynth::detail
