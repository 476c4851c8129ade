/*
 * Writes the SQLite database of a synthetic acquisition from the finished plan and the truth of
 * the built frames. Tables are created first and then filled by one helper per group of tables,
 * all inside a single transaction. The store kind, the schema version and the place of the scan
 * ranges decide which tables and columns exist, so the CREATE and INSERT statements must test the
 * same options. Rows refer to each other through fixed ids, such as calibration 1 and property
 * groups 1 and 2, which the helpers have to agree on.
 */
#include "store_writer.hpp"

#include <sqlite/cppsqlite3.hpp>

#include <synthcommon/number_text.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tdfsynth::detail {
using synthcommon::CalibrantTruth;
using synthcommon::FeatureTruth;
using synthcommon::FrameTruth;
using synthcommon::PrecursorTruth;
using synthcommon::TofCalibration;

namespace {

// The %f format gives six digits after the point, so 0.5 becomes 0.500000.
std::string sixDecimals(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", value);
  return text;
}

// Creates the tables of either store kind. The shared ones come first, then those whose columns
// depend on the kind.
void createFrameStoreTables(CppSQLite3DB& db, const Plan& plan) {
  const Options& o = plan.options;
  const bool tdf = o.store == StoreKind::FrameStore;
  db.execDML(
      "CREATE TABLE GlobalMetadata (Key TEXT PRIMARY KEY, Value TEXT);"
      "CREATE TABLE PropertyDefinitions (Id INTEGER PRIMARY KEY, PermanentName TEXT NOT NULL, Type INTEGER NOT "
      "NULL, DisplayName TEXT);"
      "CREATE TABLE PropertyGroups (Id INTEGER PRIMARY KEY);"
      "CREATE TABLE GroupProperties (PropertyGroup INTEGER NOT NULL, Property INTEGER NOT NULL, Value NOT NULL, "
      "PRIMARY KEY (PropertyGroup, Property));"
      "CREATE TABLE Segments (Id INTEGER PRIMARY KEY, FirstFrame INTEGER NOT NULL, LastFrame INTEGER NOT NULL, "
      "IsCalibrationSegment BOOLEAN NOT NULL);"
      "CREATE TABLE MzCalibration (Id INTEGER PRIMARY KEY, ModelType INTEGER NOT NULL, DigitizerTimebase REAL NOT "
      "NULL, DigitizerDelay REAL NOT NULL, T1 REAL NOT NULL, T2 REAL NOT NULL, dC1 REAL NOT NULL, dC2 REAL NOT NULL, "
      "C0, C1, C2, C3, C4);"
      "CREATE TABLE CalibrationInfo (KeyPolarity CHAR(1) CHECK (KeyPolarity IN ('+', '-')), KeyName TEXT, Value, "
      "PRIMARY KEY (KeyPolarity, KeyName));");
  if (tdf) {
    db.execDML(
        "CREATE TABLE TimsCalibration (Id INTEGER PRIMARY KEY, ModelType INTEGER NOT NULL, C0, C1, C2, C3, C4, C5, "
        "C6, C7, C8, C9);");
    std::string frames =
        "CREATE TABLE Frames (Id INTEGER PRIMARY KEY, Time REAL NOT NULL, Polarity CHAR(1) CHECK (Polarity IN ('+', "
        "'-')), ScanMode INTEGER NOT NULL, MsMsType INTEGER NOT NULL, TimsId INTEGER, MaxIntensity INTEGER NOT NULL, "
        "SummedIntensities INTEGER NOT NULL, NumScans INTEGER NOT NULL, NumPeaks INTEGER, MzCalibration "
        "INTEGER NOT NULL, T1 REAL NOT NULL, T2 REAL NOT NULL, TimsCalibration INTEGER NOT NULL, PropertyGroup "
        "INTEGER";
    // Below schema version 2 the two time columns do not exist. insertFrames makes the same test,
    // and a mismatch would make its INSERT fail.
    if (o.schemaVersion >= 2) {
      frames += ", AccumulationTime REAL NOT NULL, RampTime REAL NOT NULL";
    }
    db.execDML(frames + ");");
    // The scan range columns go into exactly one of the next two tables. insertMsMs reads the same
    // option to choose its columns.
    const bool inPrecursors = o.scanRangeTable == ScanRangeTable::Precursors;
    db.execDML(std::string("CREATE TABLE Precursors (Id INTEGER PRIMARY KEY, LargestPeakMz REAL NOT NULL, AverageMz "
                           "REAL NOT NULL, MonoisotopicMz REAL, Charge INTEGER, ScanNumber REAL NOT NULL, Intensity "
                           "REAL NOT NULL, Parent INTEGER") +
               (inPrecursors ? ", ScanNumBegin INTEGER NOT NULL, ScanNumEnd INTEGER NOT NULL" : "") + ");");
    // The key over frame and precursor lets one frame hold several precursors and one precursor
    // return in several frames, but not the same pair twice.
    db.execDML(std::string("CREATE TABLE QuelfFrameMsMsInfo (Frame INTEGER NOT NULL, ") +
               (inPrecursors ? "" : "ScanNumBegin INTEGER NOT NULL, ScanNumEnd INTEGER NOT NULL, ") +
               "IsolationMz REAL NOT NULL, IsolationWidth REAL NOT NULL, CollisionEnergy REAL NOT NULL, Precursor "
               "INTEGER, PRIMARY KEY (Frame, Precursor));");
    // Here the frame alone is the key, so a frame can have one precursor at most. insertMsMs fills
    // this table in Auto mode and the two tables above in its other modes; all three are created
    // whatever the mode.
    db.execDML(
        "CREATE TABLE FrameMsMsInfo (Frame INTEGER PRIMARY KEY, Parent INTEGER, TriggerMass REAL NOT NULL, "
        "IsolationWidth REAL NOT NULL, PrecursorCharge INTEGER, CollisionEnergy REAL NOT NULL);");
  } else {
    // Spectra have no scans, so NumScans, TimsCalibration and RampTime are absent.
    // AccumulationTime is present at every schema version, unlike in the other layout.
    db.execDML(
        "CREATE TABLE Frames (Id INTEGER PRIMARY KEY, Time REAL NOT NULL, Polarity CHAR(1) CHECK (Polarity IN ('+', "
        "'-')), ScanMode INTEGER NOT NULL, MsMsType INTEGER NOT NULL, TimsId INTEGER, MaxIntensity INTEGER NOT NULL, "
        "SummedIntensities INTEGER NOT NULL, NumPeaks INTEGER, MzCalibration INTEGER NOT NULL, T1 REAL NOT NULL, T2 "
        "REAL NOT NULL, PropertyGroup INTEGER, AccumulationTime REAL NOT NULL);");
  }
}

// Fills the key/value table and the property tables. maxPeaksPerScan comes from the caller because
// it depends on the built frames and the plan does not hold it.
void insertMetadata(CppSQLite3DB& db, const Plan& plan, std::uint64_t maxPeaksPerScan) {
  const Options& o = plan.options;
  const bool tdf = o.store == StoreKind::FrameStore;
  CppSQLite3Statement insert = db.compileStatement("INSERT INTO GlobalMetadata (Key, Value) VALUES (?, ?)");
  // Key is the primary key of the table, so putting the same key twice breaks the constraint.
  auto put = [&insert](const char* key, const std::string& value) {
    insert.bind(1, key);
    insert.bind(2, value.c_str());
    insert.execDML();
  };
  put("SchemaType", tdf ? "TDF" : "TSF");
  put("SchemaVersionMajor", std::to_string(o.schemaVersion));
  put("SchemaVersionMinor", "0");
  put("Description", "Synthetic acquisition written by tdf-synth (seed " + std::to_string(o.seed) + ")");
  put("AcquisitionSoftware", "tdf-synth");
  put("AcquisitionSoftwareVersion", "1");
  put("AcquisitionDateTime", "2024-01-01T00:00:00.000+00:00");
  put("InstrumentFamily", "9");
  put("InstrumentRevision", "1");
  put("InstrumentName", "synthetic");
  put("SampleName", "synthetic-" + std::to_string(o.seed));
  put("TimsCompressionType", tdf ? std::to_string(o.compressionType) : "3");
  put("PeakListIndexScaleFactor", "1");
  put("DigitizerNumSamples", std::to_string(o.bins));
  put("DenoisingEnabled", "0");
  put("MzAcqRangeLower", synthcommon::numberText(o.mzLow));
  put("MzAcqRangeUpper", synthcommon::numberText(o.mzHigh));
  if (tdf) {
    // The lower limit is taken from the last scan and the upper one from scan 0, since 1/K0 falls
    // as the scan number rises. With 900 scans these are scans 899 and 0. The stored calibration
    // is used, so the limits agree with the TimsCalibration row and not with the true scale.
    put("OneOverK0AcqRangeLower", synthcommon::numberText(plan.storedMobility.scanToOneOverK0(o.scans - 1.0)));
    put("OneOverK0AcqRangeUpper", synthcommon::numberText(plan.storedMobility.scanToOneOverK0(0.0)));
    put("MaxNumPeaksPerScan", std::to_string(maxPeaksPerScan));
  } else {
    put("HasLineSpectra", "1");
    put("HasLineSpectraPeakWidth", o.linePeakWidths ? "1" : "0");
    put("HasProfileSpectra", "1");
  }

  // The two groups differ only in property 1, IMSICC_Active: 0 in group 1 and 1 in group 2.
  // insertFrames selects the group by number, so these ids must not change on their own.
  db.execDML(
      "INSERT INTO PropertyDefinitions (Id, PermanentName, Type, DisplayName) VALUES (1, 'IMSICC_Active', 0, 'ICC "
      "active');"
      "INSERT INTO PropertyDefinitions (Id, PermanentName, Type, DisplayName) VALUES (2, 'Mode_ScanMode', 0, 'Scan "
      "mode');"
      "INSERT INTO PropertyGroups (Id) VALUES (1);"
      "INSERT INTO PropertyGroups (Id) VALUES (2);"
      "INSERT INTO GroupProperties (PropertyGroup, Property, Value) VALUES (1, 1, 0);"
      "INSERT INTO GroupProperties (PropertyGroup, Property, Value) VALUES (1, 2, 9);"
      "INSERT INTO GroupProperties (PropertyGroup, Property, Value) VALUES (2, 1, 1);"
      "INSERT INTO GroupProperties (PropertyGroup, Property, Value) VALUES (2, 2, 9);");
}

// Writes one calibration row per table, with Id 1. The Frames rows name that id as a literal, so
// each frame shares these constants and differs in its own T1 and T2.
void insertCalibrations(CppSQLite3DB& db, const Plan& plan) {
  const TofCalibration& mz = plan.storedMz;
  CppSQLite3Statement m = db.compileStatement(
      "INSERT INTO MzCalibration (Id, ModelType, DigitizerTimebase, DigitizerDelay, T1, T2, dC1, dC2, C0, C1, C2, C3, "
      "C4) VALUES (1, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  // The order follows the placeholders of the statement: timebase, delay, the two reference
  // temperatures, dC1 and dC2, then C0 to C4, where dm takes the place of C4. Parameters count
  // from 1 and the array from 0, hence i + 1. A new value needs a placeholder and a higher loop
  // limit too.
  const double values[] = {mz.timebase,  mz.delay,       mz.referenceT1,       mz.referenceT2,
                           mz.dC1,       mz.dC2,         mz.coefficients.c0,   mz.coefficients.c1,
                           mz.coefficients.c2, mz.coefficients.c3, mz.coefficients.dm};
  for (int i = 0; i < 11; ++i) {
    m.bind(i + 1, values[i]);
  }
  m.execDML();
  // The TimsCalibration table exists only in a frame store, so preparing the next statement would
  // fail for spectra.
  if (plan.options.store != StoreKind::FrameStore) {
    return;
  }
  const MobilityCalibration& mob = plan.storedMobility;
  CppSQLite3Statement t = db.compileStatement(
      "INSERT INTO TimsCalibration (Id, ModelType, C0, C1, C2, C3, C4, C5, C6, C7, C8, C9) VALUES (1, 2, ?, ?, ?, ?, "
      "?, 1, ?, ?, ?, ?)");
  // C5 is the literal 1 in the statement and takes no parameter. Parameters 1 to 5 therefore fill
  // C0 to C4, and parameters 6 to 9 fill C6 to C9.
  t.bind(1, mob.ndelay);
  t.bind(2, mob.ncycles);
  t.bind(3, mob.vstart);
  t.bind(4, mob.vend);
  t.bind(5, mob.transit);
  t.bind(6, mob.c0);
  t.bind(7, mob.c1);
  t.bind(8, mob.vmin);
  t.bind(9, mob.vmax);
  t.execDML();
}

// Writes the calibration entries under the polarity of the acquisition. The table accepts only +
// and - there, and each key name once per polarity. Values are either text or packed lists, which
// is why there are two helpers sharing one statement.
void insertCalibrationInfo(CppSQLite3DB& db, const Plan& plan) {
  const std::string& polarity = plan.options.polarity;
  CppSQLite3Statement insert =
      db.compileStatement("INSERT INTO CalibrationInfo (KeyPolarity, KeyName, Value) VALUES (?, ?, ?)");
  auto text = [&](const char* key, const std::string& value) {
    insert.bind(1, polarity.c_str());
    insert.bind(2, key);
    insert.bind(3, value.c_str());
    insert.execDML();
  };
  auto blob = [&](const char* key, const std::vector<unsigned char>& bytes) {
    insert.bind(1, polarity.c_str());
    insert.bind(2, key);
    insert.bind(3, bytes.data(), static_cast<int>(bytes.size()));
    insert.execDML();
  };
  text("CalibrationDateTime", "2024-01-01T00:00:00.000+00:00");
  text("CalibrationUser", "tdf-synth");
  text("CalibrationSoftware", "tdf-synth");
  text("CalibrationSoftwareVersion", "1");
  text("MzCalibrationMode", "1");
  text("MzStandardDeviationPPM", sixDecimals(0.5));
  std::vector<double> masses;
  std::vector<double> mobilities;
  std::vector<std::string> names;
  // These are the reference values of the ions, not the shifted storedMz and storedOneOverK0. The
  // three lists are filled together so that entry n of each belongs to the same calibrant.
  for (const CalibrantTruth& c : plan.truth.calibrants) {
    masses.push_back(c.mz);
    mobilities.push_back(c.oneOverK0);
    names.push_back(c.name);
  }
  // Without calibrants the list name reads <unknown>, and the name and mass lists below are empty.
  text("ReferenceMassList", masses.empty() ? "<unknown>" : "tdf-synth calibrants");
  blob("ReferenceMassPeakNames", textBlob(names));
  blob("ReferencePeakMasses", doubleBlob(masses));
  if (plan.options.store == StoreKind::FrameStore) {
    text("MobilityCalibrationDateTime", "2024-01-01T00:00:00.000+00:00");
    text("MobilityCalibrationUser", "tdf-synth");
    text("MobilityStandardDeviationPercent", sixDecimals(0.1));
    text("ReferenceMobilityList", mobilities.empty() ? "<unknown>" : "tdf-synth calibrants");
    blob("ReferenceMobilityPeakNames", textBlob(names));
    blob("ReferencePeakMobilities", doubleBlob(mobilities));
  }
}

// Turns runs of frames with the same segment number into rows. Ids 1 to 5 with segments 1, 1, 1,
// 2, 2 give the ranges 1 to 3 and 4 to 5. Without frames no row is written.
void insertSegments(CppSQLite3DB& db, const Plan& plan) {
  CppSQLite3Statement insert = db.compileStatement(
      "INSERT INTO Segments (Id, FirstFrame, LastFrame, IsCalibrationSegment) VALUES (?, ?, ?, ?)");
  // The first range starts at 1 and each later one right after the previous end, which relies on
  // frame ids that start at 1 and have no gaps.
  std::uint32_t first = 1;
  std::uint32_t id = 1;
  const auto& frames = plan.frames;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    // The test for the last frame must stand first: it closes the final run and keeps frames[i +
    // 1] from reading past the end.
    if (i + 1 == frames.size() || frames[i + 1].segment != frames[i].segment) {
      insert.bind(1, id);
      insert.bind(2, first);
      insert.bind(3, frames[i].id);
      // The flag comes from the last frame of the run, so all frames of a segment need the same
      // calibration value.
      insert.bind(4, frames[i].calibration ? 1 : 0);
      insert.execDML();
      ++id;
      first = frames[i].id + 1;
    }
  }
}

// Writes one row per frame. The three lists are matched by position, not by id: entry i of the
// truth, of plan.frames and of numPeaks must describe the same frame, and the latter two need at
// least as many entries as the first.
void insertFrames(CppSQLite3DB& db, const Plan& plan, const std::vector<FrameTruth>& frames,
                  const std::vector<std::optional<std::int64_t>>& numPeaks) {
  const Options& o = plan.options;
  const bool tdf = o.store == StoreKind::FrameStore;
  std::string sql;
  if (tdf) {
    sql = "INSERT INTO Frames (Id, Time, Polarity, ScanMode, MsMsType, TimsId, MaxIntensity, SummedIntensities, "
          "NumScans, NumPeaks, MzCalibration, T1, T2, TimsCalibration, PropertyGroup";
    // The two literal 1s are the ids of the rows in MzCalibration and TimsCalibration. They use up
    // no parameter, so the bind calls below pass over them.
    sql += o.schemaVersion >= 2 ? ", AccumulationTime, RampTime) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, 1, ?, "
                                  "?, ?)"
                                : ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, 1, ?)";
  } else {
    sql = "INSERT INTO Frames (Id, Time, Polarity, ScanMode, MsMsType, TimsId, MaxIntensity, SummedIntensities, "
          "NumPeaks, MzCalibration, T1, T2, PropertyGroup, AccumulationTime) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, "
          "?, ?, ?)";
  }
  CppSQLite3Statement insert = db.compileStatement(sql);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const FrameTruth& f = frames[i];
    const FramePlan& p = plan.frames[i];
    // A running parameter number lets optional columns drop out without renumbering the rest. The
    // bind calls must stay in the column order of the statement chosen above.
    int c = 1;
    insert.bind(c++, f.id);
    insert.bind(c++, f.time);
    insert.bind(c++, o.polarity.c_str());
    insert.bind(c++, p.scanMode);
    insert.bind(c++, f.msmsType);
    // A negative timsId stands for a missing one and is stored as NULL.
    if (f.timsId < 0) {
      insert.bindNull(c++);
    } else {
      insert.bind(c++, f.timsId);
    }
    insert.bind(c++, f.maxIntensity);
    insert.bind(c++, f.summedIntensity);
    if (tdf) {
      insert.bind(c++, o.scans);
    }
    // An empty optional becomes NULL, which differs from a stored count of 0.
    if (numPeaks[i]) {
      insert.bind(c++, *numPeaks[i]);
    } else {
      insert.bindNull(c++);
    }
    insert.bind(c++, f.t1);
    insert.bind(c++, f.t2);
    // Group 2 has IMSICC_Active set to 1, group 1 has it at 0.
    insert.bind(c++, f.iccActive ? 2 : 1);
    // Spectra take the accumulation time at every schema version, frame stores from version 2 on
    // together with the ramp time, just as the tables were created.
    if (!tdf || o.schemaVersion >= 2) {
      insert.bind(c++, o.accumulationTimeMs);
    }
    if (tdf && o.schemaVersion >= 2) {
      insert.bind(c++, o.rampTimeMs);
    }
    insert.execDML();
  }
}

// Writes the precursor tables of a frame store. Auto mode uses one table with a row per precursor;
// the other modes describe the precursors once and then link them to their frames.
void insertMsMs(CppSQLite3DB& db, const Plan& plan) {
  const Options& o = plan.options;
  if (o.store != StoreKind::FrameStore || o.msms == MsMsMode::None) {
    return;
  }
  // Factor from true to stored m/z. It is applied to the average computed below, while the other
  // m/z values come from fields that already hold the stored scale.
  const double stored = 1.0 + o.mzShiftPpm * 1.0e-6;
  if (o.msms == MsMsMode::Auto) {
    CppSQLite3Statement insert = db.compileStatement(
        "INSERT INTO FrameMsMsInfo (Frame, Parent, TriggerMass, IsolationWidth, PrecursorCharge, CollisionEnergy) "
        "VALUES (?, ?, ?, ?, ?, ?)");
    for (const PrecursorTruth& p : plan.truth.precursors) {
      // Only the first frame of the precursor is linked, so its frame list must not be empty. As
      // Frame is the primary key, two precursors may not share that frame.
      insert.bind(1, p.frames.front());
      insert.bind(2, p.parentFrame);
      insert.bind(3, p.storedIsolationMz);
      insert.bind(4, p.isolationWidth);
      insert.bind(5, p.charge);
      insert.bind(6, p.collisionEnergy);
      insert.execDML();
    }
    return;
  }
  const bool inPrecursors = o.scanRangeTable == ScanRangeTable::Precursors;
  CppSQLite3Statement precursor = db.compileStatement(
      inPrecursors ? "INSERT INTO Precursors (Id, LargestPeakMz, AverageMz, MonoisotopicMz, Charge, ScanNumber, "
                     "Intensity, Parent, ScanNumBegin, ScanNumEnd) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
                   : "INSERT INTO Precursors (Id, LargestPeakMz, AverageMz, MonoisotopicMz, Charge, ScanNumber, "
                     "Intensity, Parent) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
  for (std::size_t i = 0; i < plan.truth.precursors.size(); ++i) {
    // The truth and the plan list their precursors in the same order, so i addresses both; the
    // feature index likewise serves truth.features and plan.features.
    const PrecursorTruth& p = plan.truth.precursors[i];
    const FeatureTruth& f = plan.truth.features[plan.precursors[i].feature];
    double average = 0.0;
    // Mean weighted by isotope fraction. The sum is not divided by the total, so it is an average
    // as long as the fractions add up to 1: 500.0 at 0.6 and 500.5 at 0.4 give 500.2, stored at 10
    // ppm as about 500.205.
    for (std::size_t k = 0; k < f.isotopes.mz.size(); ++k) {
      average += f.isotopes.mz[k] * f.isotopes.fraction[k];
    }
    precursor.bind(1, p.id);
    precursor.bind(2, p.storedIsolationMz);
    precursor.bind(3, average * stored);
    precursor.bind(4, p.storedMonoisotopicMz);
    precursor.bind(5, p.charge);
    precursor.bind(6, p.scanNumber);
    // Intensity is the amplitude of the feature, that is, its expected counts divided by the
    // elution normaliser, and not the counts themselves.
    precursor.bind(7, plan.features[plan.precursors[i].feature].amplitude);
    precursor.bind(8, p.parentFrame);
    if (inPrecursors) {
      precursor.bind(9, p.scanNumBegin);
      precursor.bind(10, p.scanNumEnd);
    }
    precursor.execDML();
  }
  CppSQLite3Statement info = db.compileStatement(
      inPrecursors ? "INSERT INTO QuelfFrameMsMsInfo (Frame, IsolationMz, IsolationWidth, CollisionEnergy, Precursor) "
                     "VALUES (?, ?, ?, ?, ?)"
                   : "INSERT INTO QuelfFrameMsMsInfo (Frame, ScanNumBegin, ScanNumEnd, IsolationMz, IsolationWidth, "
                     "CollisionEnergy, Precursor) VALUES (?, ?, ?, ?, ?, ?, ?)");
  // Going through the frames gives a row for each pairing of frame and precursor, so a precursor
  // fragmented in three frames gets three rows. Frames with an empty precursor list add none.
  for (const FramePlan& frame : plan.frames) {
    for (std::uint32_t index : frame.precursors) {
      const PrecursorTruth& p = plan.truth.precursors[index];
      int c = 1;
      info.bind(c++, frame.id);
      // In this layout the scan range is repeated in every frame row of the precursor, as the
      // Precursors table has no columns for it.
      if (!inPrecursors) {
        info.bind(c++, p.scanNumBegin);
        info.bind(c++, p.scanNumEnd);
      }
      info.bind(c++, p.storedIsolationMz);
      info.bind(c++, p.isolationWidth);
      info.bind(c++, p.collisionEnergy);
      info.bind(c++, p.id);
      info.execDML();
    }
  }
}

}  // namespace

// Chooses the value for the NumPeaks column, which can be made to differ from the real number of
// pairs on purpose. An empty result means NULL.
std::optional<std::int64_t> storedNumPeaks(const Options& options, std::uint32_t frameId, std::uint64_t pairs,
                                           std::uint64_t nonZero) {
  const auto all = static_cast<std::int64_t>(pairs);
  switch (options.numPeaksColumn) {
    case NumPeaksColumn::Pairs:
      return all;
    case NumPeaksColumn::NonZero:
      return static_cast<std::int64_t>(nonZero);
    case NumPeaksColumn::Off:
      // Even frame ids get 3 too many and odd ones 3 too few, but not less than 0. Ten pairs
      // become 13 in frame 4 and 7 in frame 5. The subtraction needs the signed copy, since an
      // unsigned count below 3 would wrap around.
      return frameId % 2 == 0 ? all + 3 : std::max<std::int64_t>(all - 3, 0);
    case NumPeaksColumn::Null:
      return std::nullopt;
    case NumPeaksColumn::Zero:
      return 0;
  }
  return all;
}

std::vector<unsigned char> doubleBlob(const std::vector<double>& values) {
  std::vector<unsigned char> bytes(values.size() * sizeof(double));
  // The data pointer of an empty vector may be null, which memcpy must not be given even for zero
  // bytes. Values are copied in the byte order of the machine, 8 bytes for each double.
  if (!values.empty()) {
    std::memcpy(bytes.data(), values.data(), bytes.size());
  }
  return bytes;
}

// Joins the strings with a zero byte after each one, the last included, so that cal-322 and
// cal-622 take 16 bytes. An empty list gives an empty blob.
std::vector<unsigned char> textBlob(const std::vector<std::string>& values) {
  std::vector<unsigned char> bytes;
  for (const std::string& v : values) {
    bytes.insert(bytes.end(), v.begin(), v.end());
    bytes.push_back(0);
  }
  return bytes;
}

// Writes the whole database file. The CREATE statements have no IF NOT EXISTS, so a file that
// already holds these tables makes the call fail.
void writeStoreDatabase(const Plan& plan, const std::vector<FrameTruth>& frames,
                        const std::vector<std::optional<std::int64_t>>& numPeaks, std::uint64_t maxPeaksPerScan,
                        const std::filesystem::path& file) {
  CppSQLite3DB db;
  db.open(file.string(), CppSQLite3DB::OpenMode::ReadWriteCreate);
  // With a single transaction the rows are committed together, which is much faster than one
  // commit per row, and an error before COMMIT leaves none of them in the database.
  db.execDML("BEGIN");
  createFrameStoreTables(db, plan);
  insertMetadata(db, plan, maxPeaksPerScan);
  insertCalibrations(db, plan);
  insertCalibrationInfo(db, plan);
  insertSegments(db, plan);
  insertFrames(db, plan, frames, numPeaks);
  insertMsMs(db, plan);
  db.execDML("COMMIT");
  const std::string& missing = plan.options.damage.missingTable;
  // The table is dropped only after it was filled, so the helpers above need no special case for
  // it.
  if (!missing.empty()) {
    // The name is one of the fixed table names of droppableTables (checked by validate).
    db.execDML("DROP TABLE " + missing);
    // VACUUM cannot run inside a transaction and so has to follow COMMIT. It rebuilds the file
    // without the pages that the dropped table leaves free.
    db.execDML("VACUUM");
  }
  db.close();
}

}  // namespace tdfsynth::detail
