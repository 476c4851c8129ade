/*
 * Saves a Truth to a SQLite file and loads it back. writeTruth creates the schema and fills the
 * tables in one transaction; loadTruth reads them into the same structures. Lists that belong to a
 * record, its isotopes and frames, live in child tables keyed by the owner's id and are grouped in
 * maps before the owners are read. Both directions address most columns by position, so schema,
 * binds and reads have to change together.
 */
#include <synthcommon/truth_file.hpp>

#include <sqlite/cppsqlite3.hpp>

#include <filesystem>
#include <map>
#include <stdexcept>

namespace synthcommon {
namespace {

// Stored under the Info key TruthFormat; loadTruth drops that key and does not compare the value.
constexpr const char* kFormatVersion = "1";

// Column order is part of the contract: most inserts name no columns, and most reads use SELECT *
// with fixed indices. The primary keys make an insert fail on a repeated id, isotope index or
// precursor and frame pair.
const char* kSchema =
    "CREATE TABLE Info (Key TEXT PRIMARY KEY, Value TEXT NOT NULL);"
    "CREATE TABLE Features (Id INTEGER PRIMARY KEY, Kind TEXT NOT NULL, GroupId INTEGER NOT NULL, MonoisotopicMz REAL "
    "NOT NULL, Charge INTEGER NOT NULL, NeutralMass REAL NOT NULL, RtApex REAL NOT NULL, RtSigma REAL NOT NULL, "
    "OneOverK0Apex REAL NOT NULL, OneOverK0Sigma REAL NOT NULL, ScanApex REAL NOT NULL, Intensity REAL NOT NULL, "
    "ObservedIntensity INTEGER NOT NULL, NumIsotopes INTEGER NOT NULL, SignalToNoise REAL NOT NULL, OwnLineIntensity "
    "INTEGER NOT NULL);"
    "CREATE TABLE FeatureIsotopes (Feature INTEGER NOT NULL, Isotope INTEGER NOT NULL, Mz REAL NOT NULL, Fraction "
    "REAL NOT NULL, PRIMARY KEY (Feature, Isotope));"
    "CREATE TABLE Precursors (Id INTEGER PRIMARY KEY, Feature INTEGER NOT NULL, Mode TEXT NOT NULL, ParentFrame "
    "INTEGER NOT NULL, MonoisotopicMz REAL NOT NULL, StoredMonoisotopicMz REAL NOT NULL, Charge INTEGER NOT NULL, "
    "ScanNumBegin INTEGER NOT NULL, ScanNumEnd INTEGER NOT NULL, ScanNumber REAL NOT NULL, OneOverK0 REAL NOT NULL, "
    "IsolationMz REAL NOT NULL, StoredIsolationMz REAL NOT NULL, IsolationWidth REAL NOT NULL, CollisionEnergy REAL "
    "NOT NULL);"
    "CREATE TABLE PrecursorFrames (Precursor INTEGER NOT NULL, Frame INTEGER NOT NULL, PRIMARY KEY (Precursor, "
    "Frame));"
    "CREATE TABLE Fragments (Id INTEGER PRIMARY KEY, Precursor INTEGER NOT NULL, MonoisotopicMz REAL NOT NULL, Charge "
    "INTEGER NOT NULL, NeutralMass REAL NOT NULL, Intensity REAL NOT NULL, NumIsotopes INTEGER NOT NULL);"
    "CREATE TABLE FragmentIsotopes (Fragment INTEGER NOT NULL, Isotope INTEGER NOT NULL, Mz REAL NOT NULL, Fraction "
    "REAL NOT NULL, PRIMARY KEY (Fragment, Isotope));"
    "CREATE TABLE Calibrants (Id INTEGER PRIMARY KEY, Name TEXT NOT NULL, Mz REAL NOT NULL, Charge INTEGER NOT NULL, "
    "OneOverK0 REAL NOT NULL, Ccs REAL NOT NULL, StoredMz REAL NOT NULL, StoredOneOverK0 REAL NOT NULL, Intensity "
    "REAL NOT NULL, NumIsotopes INTEGER NOT NULL);"
    "CREATE TABLE CalibrantIsotopes (Calibrant INTEGER NOT NULL, Isotope INTEGER NOT NULL, Mz REAL NOT NULL, Fraction "
    "REAL NOT NULL, PRIMARY KEY (Calibrant, Isotope));"
    "CREATE TABLE CalibrationStates (Id INTEGER PRIMARY KEY, Key TEXT NOT NULL, Source TEXT NOT NULL, "
    "HasFrameCalibrators INTEGER NOT NULL, CompleteWithMobility INTEGER NOT NULL, CompleteWithoutMobility INTEGER NOT "
    "NULL, MzShiftPpm REAL NOT NULL, MobilityShiftPercent REAL NOT NULL);"
    "CREATE TABLE Frames (Id INTEGER PRIMARY KEY, Time REAL NOT NULL, MsMsType INTEGER NOT NULL, Segment INTEGER NOT "
    "NULL, IccActive INTEGER NOT NULL, T1 REAL NOT NULL, T2 REAL NOT NULL, TemperatureFactor REAL NOT NULL, TimsId INTEGER, BlockSize INTEGER NOT "
    "NULL, NumPeaks INTEGER NOT NULL, SummedIntensity INTEGER NOT NULL, MaxIntensity INTEGER NOT NULL, NoiseIntensity "
    "INTEGER NOT NULL, FeatureIntensity INTEGER NOT NULL, FragmentIntensity INTEGER NOT NULL, CalibrantIntensity "
    "INTEGER NOT NULL);"
    "CREATE TABLE Damage (Kind TEXT NOT NULL, Frame INTEGER NOT NULL, Detail TEXT NOT NULL);";

// Writes one row per isotope through a statement the caller compiled once. The owner is the id of
// a feature, fragment or calibrant, depending on the table. fraction must be at least as long as
// mz, because both are indexed by k.
void writeEnvelope(CppSQLite3Statement& insert, std::uint32_t owner, const Envelope& e) {
  for (std::size_t k = 0; k < e.mz.size(); ++k) {
    insert.bind(1, owner);
    insert.bind(2, k);
    insert.bind(3, e.mz[k]);
    insert.bind(4, e.fraction[k]);
    insert.execDML();
  }
}

// Collects a whole child table in one pass, which spares a query per owner. The query must return
// owner, m/z and fraction in that order, sorted by isotope within an owner, because the isotope
// number is not read and arrival order becomes the index.
std::map<std::uint32_t, Envelope> readEnvelopes(CppSQLite3DB& db, const char* sql) {
  std::map<std::uint32_t, Envelope> out;
  for (CppSQLite3Query q = db.execQuery(sql); !q.eof(); q.nextRow()) {
    // The first row of an owner creates its envelope; owners without rows get no entry.
    Envelope& e = out[static_cast<std::uint32_t>(q.getInt64Field(0))];
    e.mz.push_back(q.getFloatField(1));
    e.fraction.push_back(q.getFloatField(2));
  }
  return out;
}

}  // namespace

// Searches linearly and returns the first match. The reference points into info, so it becomes
// invalid when that entry is removed or the list reallocates. TruthFormat is not found in a loaded
// truth, because loadTruth strips it.
const std::string& Truth::infoValue(const std::string& key) const {
  for (const auto& [k, v] : info) {
    if (k == key) {
      return v;
    }
  }
  throw std::out_of_range("truth has no Info key " + key);
}

// Replaces the file with the contents of truth. Ids are taken as given, so they must be unique
// within each table before the call.
void writeTruth(const Truth& truth, const std::filesystem::path& file) {
  std::error_code ignored;
  // A missing file is fine here. An old file that could not be removed would make the CREATE TABLE
  // statements fail on its existing tables.
  std::filesystem::remove(file, ignored);
  CppSQLite3DB db;
  db.open(file.string(), CppSQLite3DB::OpenMode::ReadWriteCreate);
  // SQLite's table creation is transactional too, so tables and rows become visible together at
  // COMMIT, and an error before it leaves nothing committed. A single transaction also avoids a
  // disk sync per insert.
  db.execDML("BEGIN");
  db.execDML(kSchema);
  {
    // The braces around each group end the life of its statements before db.close, since SQLite
    // does not fully close a connection that still has live ones.
    CppSQLite3Statement s = db.compileStatement("INSERT INTO Info (Key, Value) VALUES (?, ?)");
    // Key is the primary key, so truth.info must not contain TruthFormat itself. loadTruth removes
    // it, which lets a loaded truth be written again.
    s.bind(1, "TruthFormat");
    s.bind(2, kFormatVersion);
    s.execDML();
    for (const auto& [key, value] : truth.info) {
      s.bind(1, key.c_str());
      s.bind(2, value.c_str());
      s.execDML();
    }
  }
  {
    // Without a column list the number of placeholders must equal the number of columns, 16 here.
    CppSQLite3Statement s = db.compileStatement(
        "INSERT INTO Features VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    CppSQLite3Statement iso = db.compileStatement("INSERT INTO FeatureIsotopes VALUES (?, ?, ?, ?)");
    for (const FeatureTruth& f : truth.features) {
      // Counting up keeps the binds in column order. Parameters start at 1 but result columns at
      // 0, so the id is parameter 1 here and column 0 in loadTruth.
      int c = 1;
      s.bind(c++, f.id);
      s.bind(c++, f.kind.c_str());
      s.bind(c++, f.group);
      s.bind(c++, f.monoisotopicMz);
      s.bind(c++, f.charge);
      s.bind(c++, f.neutralMass);
      s.bind(c++, f.rtApex);
      s.bind(c++, f.rtSigma);
      s.bind(c++, f.oneOverK0Apex);
      s.bind(c++, f.oneOverK0Sigma);
      s.bind(c++, f.scanApex);
      s.bind(c++, f.intensity);
      s.bind(c++, f.observedIntensity);
      // Derived from the envelope rather than stored in the record; loadTruth skips this column
      // and rebuilds the envelope from the isotope rows.
      s.bind(c++, f.isotopes.mz.size());
      s.bind(c++, f.signalToNoise);
      s.bind(c++, f.ownLineIntensity);
      s.execDML();
      writeEnvelope(iso, f.id, f.isotopes);
    }
  }
  {
    CppSQLite3Statement s = db.compileStatement(
        "INSERT INTO Precursors VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    CppSQLite3Statement frames = db.compileStatement("INSERT INTO PrecursorFrames VALUES (?, ?)");
    for (const PrecursorTruth& p : truth.precursors) {
      int c = 1;
      s.bind(c++, p.id);
      s.bind(c++, p.feature);
      s.bind(c++, p.mode.c_str());
      s.bind(c++, p.parentFrame);
      s.bind(c++, p.monoisotopicMz);
      s.bind(c++, p.storedMonoisotopicMz);
      s.bind(c++, p.charge);
      s.bind(c++, p.scanNumBegin);
      s.bind(c++, p.scanNumEnd);
      s.bind(c++, p.scanNumber);
      s.bind(c++, p.oneOverK0);
      s.bind(c++, p.isolationMz);
      s.bind(c++, p.storedIsolationMz);
      s.bind(c++, p.isolationWidth);
      s.bind(c++, p.collisionEnergy);
      s.execDML();
      // One row per frame; a frame listed twice for the same precursor violates the primary key
      // and fails the insert.
      for (std::uint32_t frame : p.frames) {
        frames.bind(1, p.id);
        frames.bind(2, frame);
        frames.execDML();
      }
    }
  }
  {
    CppSQLite3Statement s = db.compileStatement("INSERT INTO Fragments VALUES (?, ?, ?, ?, ?, ?, ?)");
    CppSQLite3Statement iso = db.compileStatement("INSERT INTO FragmentIsotopes VALUES (?, ?, ?, ?)");
    for (const FragmentTruth& f : truth.fragments) {
      // draftFragments sets neither id nor intensity, so both have to be filled in before the
      // fragments get here.
      s.bind(1, f.id);
      s.bind(2, f.precursor);
      s.bind(3, f.monoisotopicMz);
      s.bind(4, f.charge);
      s.bind(5, f.neutralMass);
      s.bind(6, f.intensity);
      s.bind(7, f.isotopes.mz.size());
      s.execDML();
      writeEnvelope(iso, f.id, f.isotopes);
    }
  }
  {
    CppSQLite3Statement s = db.compileStatement("INSERT INTO Calibrants VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    CppSQLite3Statement iso = db.compileStatement("INSERT INTO CalibrantIsotopes VALUES (?, ?, ?, ?)");
    for (const CalibrantTruth& c : truth.calibrants) {
      s.bind(1, c.id);
      s.bind(2, c.name.c_str());
      s.bind(3, c.mz);
      s.bind(4, c.charge);
      s.bind(5, c.oneOverK0);
      s.bind(6, c.ccs);
      s.bind(7, c.storedMz);
      s.bind(8, c.storedOneOverK0);
      s.bind(9, c.intensity);
      // As with features, the count is for readers of the database; loading relies on the isotope
      // rows.
      s.bind(10, c.isotopes.mz.size());
      s.execDML();
      writeEnvelope(iso, c.id, c.isotopes);
    }
  }
  {
    CppSQLite3Statement s = db.compileStatement("INSERT INTO CalibrationStates VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    for (const CalibrationStateTruth& c : truth.calibrationStates) {
      s.bind(1, c.id);
      s.bind(2, c.key.c_str());
      s.bind(3, c.source.c_str());
      // Flags are stored as 0 or 1 and read back with a comparison against 0.
      s.bind(4, c.hasFrameCalibrators ? 1 : 0);
      s.bind(5, c.completeWithMobility ? 1 : 0);
      s.bind(6, c.completeWithoutMobility ? 1 : 0);
      s.bind(7, c.mzShiftPpm);
      s.bind(8, c.mobilityShiftPercent);
      s.execDML();
    }
  }
  {
    CppSQLite3Statement s = db.compileStatement(
        "INSERT INTO Frames VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (const FrameTruth& f : truth.frames) {
      int c = 1;
      s.bind(c++, f.id);
      s.bind(c++, f.time);
      s.bind(c++, f.msmsType);
      s.bind(c++, f.segment);
      s.bind(c++, f.iccActive ? 1 : 0);
      s.bind(c++, f.t1);
      s.bind(c++, f.t2);
      s.bind(c++, f.temperatureFactor);
      // A negative id means none and is stored as NULL. Both branches advance c, otherwise the
      // following values would land one column off.
      if (f.timsId < 0) {
        s.bindNull(c++);
      } else {
        s.bind(c++, f.timsId);
      }
      s.bind(c++, f.blockSize);
      s.bind(c++, f.numPeaks);
      s.bind(c++, f.summedIntensity);
      s.bind(c++, f.maxIntensity);
      s.bind(c++, f.noiseIntensity);
      s.bind(c++, f.featureIntensity);
      s.bind(c++, f.fragmentIntensity);
      s.bind(c++, f.calibrantIntensity);
      s.execDML();
    }
  }
  {
    // Damage has no key, so the same kind and frame may occur more than once.
    CppSQLite3Statement s = db.compileStatement("INSERT INTO Damage VALUES (?, ?, ?)");
    for (const DamageTruth& d : truth.damage) {
      s.bind(1, d.kind.c_str());
      s.bind(2, d.frame);
      s.bind(3, d.detail.c_str());
      s.execDML();
    }
  }
  db.execDML("COMMIT");
  db.close();
}

// Reads a file made by writeTruth. Most tables come back ordered by id rather than in the order in
// which they were written; Info and Damage keep their written order.
Truth loadTruth(const std::filesystem::path& file) {
  // Checked first so that a wrong path gives a clear message instead of a database error.
  if (!std::filesystem::is_regular_file(file)) {
    throw std::runtime_error(file.string() + " is not a truth file (missing)");
  }
  CppSQLite3DB db;
  db.open(file.string(), CppSQLite3DB::OpenMode::ReadOnly);
  // Tells truth files from other SQLite databases. Only these two tables are tested; another
  // missing table surfaces when its query runs.
  if (!db.tableExists("Info") || !db.tableExists("Features")) {
    throw std::runtime_error(file.string() + " is not a truth file (no Info or Features table)");
  }
  Truth t;
  // Info has a text key, so its rowid still follows insertion order and the entries return in the
  // order written.
  for (CppSQLite3Query q = db.execQuery("SELECT Key, Value FROM Info ORDER BY rowid"); !q.eof(); q.nextRow()) {
    std::string key = q.getStringField(0);
    if (key != "TruthFormat") {
      t.info.emplace_back(std::move(key), q.getStringField(1));
    }
  }
  // Reads through 64 bits because SQLite integers are signed; an id above 2147483647 would not fit
  // a 32-bit int.
  auto u32 = [](const CppSQLite3Query& q, int c) { return static_cast<std::uint32_t>(q.getInt64Field(c)); };
  {
    // Loaded before the features, so that each one can pick up its envelope by id.
    auto isotopes = readEnvelopes(db, "SELECT Feature, Mz, Fraction FROM FeatureIsotopes ORDER BY Feature, Isotope");
    CppSQLite3Query q = db.execQuery("SELECT * FROM Features ORDER BY Id");
    // Truth files written before a column existed lack it (SignalToNoise, then OwnLineIntensity):
    // such a value reads as unknown.
    int signalToNoiseColumn = -1;
    int ownLineColumn = -1;
    // The two columns are looked up by name, as their position cannot be assumed; the columns
    // before them are read by fixed index.
    for (int c = 0; c < q.numFields(); ++c) {
      const std::string name = q.fieldName(c);
      if (name == "SignalToNoise") signalToNoiseColumn = c;
      if (name == "OwnLineIntensity") ownLineColumn = c;
    }
    for (; !q.eof(); q.nextRow()) {
      FeatureTruth f;
      f.id = u32(q, 0);
      f.kind = q.getStringField(1);
      f.group = u32(q, 2);
      f.monoisotopicMz = q.getFloatField(3);
      f.charge = q.getIntField(4);
      f.neutralMass = q.getFloatField(5);
      f.rtApex = q.getFloatField(6);
      f.rtSigma = q.getFloatField(7);
      f.oneOverK0Apex = q.getFloatField(8);
      f.oneOverK0Sigma = q.getFloatField(9);
      f.scanApex = q.getFloatField(10);
      f.intensity = q.getFloatField(11);
      f.observedIntensity = static_cast<std::uint64_t>(q.getInt64Field(12));
      // An absent column gives 0, which cannot be told apart from a stored 0.
      f.signalToNoise = signalToNoiseColumn >= 0 ? q.getFloatField(signalToNoiseColumn) : 0.0;
      f.ownLineIntensity = ownLineColumn >= 0 ? static_cast<std::uint64_t>(q.getInt64Field(ownLineColumn)) : 0;
      // Indexing the map yields an empty envelope for a feature that has no isotope rows.
      f.isotopes = isotopes[f.id];
      t.features.push_back(std::move(f));
    }
  }
  {
    // Frames are grouped per precursor in ascending order, so a list written unsorted comes back
    // sorted.
    std::map<std::uint32_t, std::vector<std::uint32_t>> frames;
    for (CppSQLite3Query q = db.execQuery("SELECT Precursor, Frame FROM PrecursorFrames ORDER BY Precursor, Frame");
         !q.eof(); q.nextRow()) {
      frames[u32(q, 0)].push_back(u32(q, 1));
    }
    for (CppSQLite3Query q = db.execQuery("SELECT * FROM Precursors ORDER BY Id"); !q.eof(); q.nextRow()) {
      PrecursorTruth p;
      p.id = u32(q, 0);
      p.feature = u32(q, 1);
      p.mode = q.getStringField(2);
      p.parentFrame = u32(q, 3);
      p.monoisotopicMz = q.getFloatField(4);
      p.storedMonoisotopicMz = q.getFloatField(5);
      p.charge = q.getIntField(6);
      p.scanNumBegin = q.getInt64Field(7);
      p.scanNumEnd = q.getInt64Field(8);
      p.scanNumber = q.getFloatField(9);
      p.oneOverK0 = q.getFloatField(10);
      p.isolationMz = q.getFloatField(11);
      p.storedIsolationMz = q.getFloatField(12);
      p.isolationWidth = q.getFloatField(13);
      p.collisionEnergy = q.getFloatField(14);
      // A precursor without rows in PrecursorFrames gets an empty list.
      p.frames = frames[p.id];
      t.precursors.push_back(std::move(p));
    }
  }
  {
    auto isotopes = readEnvelopes(db, "SELECT Fragment, Mz, Fraction FROM FragmentIsotopes ORDER BY Fragment, Isotope");
    for (CppSQLite3Query q = db.execQuery("SELECT * FROM Fragments ORDER BY Id"); !q.eof(); q.nextRow()) {
      FragmentTruth f;
      f.id = u32(q, 0);
      f.precursor = u32(q, 1);
      f.monoisotopicMz = q.getFloatField(2);
      f.charge = q.getIntField(3);
      f.neutralMass = q.getFloatField(4);
      f.intensity = q.getFloatField(5);
      // Column 6, the isotope count, is left unread; the envelope's size carries it.
      f.isotopes = isotopes[f.id];
      t.fragments.push_back(std::move(f));
    }
  }
  {
    auto isotopes =
        readEnvelopes(db, "SELECT Calibrant, Mz, Fraction FROM CalibrantIsotopes ORDER BY Calibrant, Isotope");
    for (CppSQLite3Query q = db.execQuery("SELECT * FROM Calibrants ORDER BY Id"); !q.eof(); q.nextRow()) {
      CalibrantTruth c;
      c.id = u32(q, 0);
      c.name = q.getStringField(1);
      c.mz = q.getFloatField(2);
      c.charge = q.getIntField(3);
      c.oneOverK0 = q.getFloatField(4);
      c.ccs = q.getFloatField(5);
      c.storedMz = q.getFloatField(6);
      c.storedOneOverK0 = q.getFloatField(7);
      c.intensity = q.getFloatField(8);
      c.isotopes = isotopes[c.id];
      t.calibrants.push_back(std::move(c));
    }
  }
  for (CppSQLite3Query q = db.execQuery("SELECT * FROM CalibrationStates ORDER BY Id"); !q.eof(); q.nextRow()) {
    CalibrationStateTruth s;
    // This id is kept at 64 bits, unlike the ids read through u32.
    s.id = q.getInt64Field(0);
    s.key = q.getStringField(1);
    s.source = q.getStringField(2);
    s.hasFrameCalibrators = q.getIntField(3) != 0;
    s.completeWithMobility = q.getIntField(4) != 0;
    s.completeWithoutMobility = q.getIntField(5) != 0;
    s.mzShiftPpm = q.getFloatField(6);
    s.mobilityShiftPercent = q.getFloatField(7);
    t.calibrationStates.push_back(std::move(s));
  }
  for (CppSQLite3Query q = db.execQuery("SELECT * FROM Frames ORDER BY Id"); !q.eof(); q.nextRow()) {
    FrameTruth f;
    f.id = u32(q, 0);
    f.time = q.getFloatField(1);
    f.msmsType = q.getIntField(2);
    f.segment = u32(q, 3);
    f.iccActive = q.getIntField(4) != 0;
    f.t1 = q.getFloatField(5);
    f.t2 = q.getFloatField(6);
    f.temperatureFactor = q.getFloatField(7);
    // The second argument is the value for NULL, so a frame without an id returns as -1, whatever
    // negative number was written.
    f.timsId = q.getInt64Field(8, -1);
    f.blockSize = static_cast<std::uint64_t>(q.getInt64Field(9));
    f.numPeaks = static_cast<std::uint64_t>(q.getInt64Field(10));
    f.summedIntensity = static_cast<std::uint64_t>(q.getInt64Field(11));
    f.maxIntensity = static_cast<std::uint64_t>(q.getInt64Field(12));
    f.noiseIntensity = static_cast<std::uint64_t>(q.getInt64Field(13));
    f.featureIntensity = static_cast<std::uint64_t>(q.getInt64Field(14));
    f.fragmentIntensity = static_cast<std::uint64_t>(q.getInt64Field(15));
    f.calibrantIntensity = static_cast<std::uint64_t>(q.getInt64Field(16));
    t.frames.push_back(f);
  }
  // Rowid order restores the order in which the entries were inserted.
  for (CppSQLite3Query q = db.execQuery("SELECT Kind, Frame, Detail FROM Damage ORDER BY rowid"); !q.eof();
       q.nextRow()) {
    // The braces fill DamageTruth by position, so its members must stay in the order kind, frame,
    // detail.
    t.damage.push_back({q.getStringField(0), u32(q, 1), q.getStringField(2)});
  }
  return t;
}

}  // namespace synthcommon
