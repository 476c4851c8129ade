/*
 * Supplies the calibration writer tests with inputs whose stored values are known in advance, and
 * turns the SQLite file back into text for comparison. The builders make metadata maps, mass,
 * lock-mass and mobility diagnostics and an acquisition description, which a test passes to the
 * writer. Afterwards a read-only connection runs plain SQL, and its helpers for single values,
 * counts and whole states all go through the same row reader. The expected strings in the tests
 * depend on the literals here, so changing a number means changing both.
 */
#include "write_calibration_support.hpp"

#include <calibration-core/factories/tof2_constants_factory.hpp>
#include <calibration-core/factories/tof_constants_factory.hpp>
#include <calibration-core/factories/transformator_factories.hpp>
#include <lcms-calibration/lcms_calibration_tables.hpp>
#include <tims-calibration/linear_voltage_ramp.hpp>
#include <tims-calibration/transformators.hpp>

#include <boost/filesystem/operations.hpp>

#include <charconv>
#include <cstring>
#include <stdexcept>

namespace qarn::mavo_calibration::test {

namespace {

// An empty blob yields just "blob:", since the loop is skipped and the pointer, which SQLite gives
// as null for zero bytes, is not read. 24 bytes yield three numbers; 10 bytes yield "blob:<10
// bytes>".
std::string blobText(void const* data, int length) {
  std::string text = "blob:";
  if (length % 8 != 0) return text + "<" + std::to_string(length) + " bytes>";
  auto const* bytes = static_cast<unsigned char const*>(data);
  for (int i = 0; i < length; i += 8) {
    double value = 0.0;
    // The blob pointer carries no alignment promise for double, hence the copy instead of a cast.
    // The bytes are taken in the machine's own order.
    std::memcpy(&value, bytes + i, 8);
    char buffer[64];
    // to_chars ignores the locale and writes no terminator, so the returned end pointer bounds the
    // text. Ten significant digits need at most 17 characters, as in -1.234567891e-308.
    auto const end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 10).ptr;
    if (i != 0) text += ',';
    text.append(buffer, end);
  }
  return text;
}

}  // namespace

SqlFile::SqlFile(std::string const& path) {
  // Opened read-only, a missing file is an error here; it is not created as an empty database that
  // a later check could mistake for the writer's.
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    // A failed open usually still hands back a handle holding the message. It is copied before the
    // close, and the close must happen here because the destructor does not run when a constructor
    // throws.
    std::string const message = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    throw std::runtime_error("cannot open " + path + ": " + message);
  }
}

SqlFile::~SqlFile() { sqlite3_close(db_); }

Rows SqlFile::rows(std::string const& sql) {
  sqlite3_stmt* statement = nullptr;
  // After a failed prepare the statement stays null, so there is nothing to finalize before
  // throwing.
  if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    throw std::runtime_error(sql + ": " + sqlite3_errmsg(db_));
  }
  Rows rows;
  int step = 0;
  while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int c = 0; c < sqlite3_column_count(statement); ++c) {
      switch (sqlite3_column_type(statement, c)) {
        case SQLITE_NULL:
          row.emplace_back("NULL");
          break;
        case SQLITE_BLOB:
          row.push_back(blobText(sqlite3_column_blob(statement, c), sqlite3_column_bytes(statement, c)));
          break;
        default:
          // SQLite converts numbers to text itself: an integer 5 reads "5", while a real 75 reads
          // "75.0".
          row.emplace_back(reinterpret_cast<char const*>(sqlite3_column_text(statement, c)));
      }
    }
    rows.push_back(std::move(row));
  }
  // Finalized before the check, so that a failed step does not leak the statement. The last step
  // code tells a normal end from an error that cut the rows short.
  sqlite3_finalize(statement);
  if (step != SQLITE_DONE) throw std::runtime_error(sql + ": " + sqlite3_errmsg(db_));
  return rows;
}

// Throws for no row as well as for several, so an integrity check that reports more than one
// problem ends in an exception instead of a partial answer. Further columns are ignored.
std::string SqlFile::value(std::string const& sql) {
  Rows const result = rows(sql);
  if (result.size() != 1 || result[0].empty()) throw std::runtime_error(sql + ": not one row");
  return result[0][0];
}

// The argument is pasted behind FROM, so it may be a bare table name or a name followed by a WHERE
// clause.
long long SqlFile::count(std::string const& fromWhere) { return std::stoll(value("SELECT count(*) FROM " + fromWhere)); }

std::string stateRows(SqlFile& file, long long stateId) {
  std::string const id = std::to_string(stateId);
  std::string text;
  struct Table {
    char const* name;
    // Sort columns for the table: without a fixed order, equal states could give different texts.
    char const* key;
  } const tables[] = {{"CalibrationState", "Id"},
                      {"CalibrationInfo", "KeyPolarity, KeyName"},
                      {"LcMsLockMassCalibrationDiagnostic", "Id"},
                      {"DigitizerConstants", "CalibrationState"},
                      {"RefMzCalibration", "Id"},
                      {"FrameMzCalibration", "Id"},
                      {"TimsCalibration", "Id"},
                      {"FrameMzCalibrationMapping", "FrameId"},
                      {"TimsCalibrationMapping", "FrameId"}};
  for (auto const& table : tables) {
    // The state table identifies a state by its own Id; the other tables refer to it through a
    // CalibrationState column.
    std::string const column = std::string(table.name) == "CalibrationState" ? "Id" : "CalibrationState";
    text += std::string(table.name) + ":\n";
    // Selecting all columns makes a change in any of them show, though doubles inside blobs are
    // compared to ten digits only. A table without rows still contributes its heading.
    for (auto const& row : file.rows("SELECT * FROM " + std::string(table.name) + " WHERE " + column + "=" + id +
                                     " ORDER BY " + table.key)) {
      for (auto const& cell : row) text += cell + "|";
      text += "\n";
    }
  }
  return text;
}

// Everything but c0 is fixed, so two results differ exactly when their c0 does. The factory's
// pointer gives up ownership through release() and the returned pointer takes it over.
qarn::calibration::ICalibrationTransformatorPtr mzTrafo(double c0) {
  return qarn::calibration::ICalibrationTransformatorPtr(
      qarn::calibration::createTransformator(
          qarn::calibration::createCalibrationConstantsFunctionalTOF2(c0, 4e5, 0.002, 0.0, 0.0),
          qarn::calibration::createCalibrationConstantsPhysicalTOF(2000.0, 0.25))
          .release());
}

std::shared_ptr<qarn::calibration::tims::ITransformator> mobilityTrafo(double c0) {
  return qarn::calibration::tims::makeLvrTransformatorLinear(qarn::calibration::tims::LinearVoltageRamp(0, 100, 240.0, 40.0),
                                                             1.5, c0, 300.0, 100.0, 2000.0);
}

// Ids {3, 4} give c0 values 103 and 104, mobility values 0.2003 and 0.2004, and times 4.5 and 6 s.
// Without mobility the mobility pointer is left unset. A repeated id keeps its first entry, as
// emplace does not overwrite.
qarn::io::mavo::CalibrationMetaDataList metadataFor(std::vector<std::uint64_t> const& ids, bool mobility) {
  qarn::io::mavo::CalibrationMetaDataList map;
  std::uint64_t index = 0;
  for (std::uint64_t const id : ids) {
    qarn::io::mavo::ScanMetaData entry;
    entry.readIndex = index++;
    entry.scanId = id;
    entry.rt = static_cast<float>(id) * 1.5F;
    entry.mzTrafo = mzTrafo(100.0 + static_cast<double>(id));
    if (mobility) entry.mobTrafo = mobilityTrafo(0.2 + static_cast<double>(id) * 1e-4);
    map.emplace(id, entry);
  }
  return map;
}

// Both ends are included and a first above last gives an empty list. The last id must be below the
// largest 64-bit value, or the loop condition would hold forever.
std::vector<std::uint64_t> idRange(std::uint64_t first, std::uint64_t last) {
  std::vector<std::uint64_t> ids;
  for (std::uint64_t id = first; id <= last; ++id) ids.push_back(id);
  return ids;
}

// The argument changes nothing but the flag: the lists are filled even for a failed run, so a test
// can tell that the writer goes by the flag and not by the presence of data.
LcmsCalibrationDiagnostics massDiagnostics(bool succeeded) {
  using namespace qarn::algorithm;
  LcmsCalibrationDiagnostics diagnostics;
  auto& c = diagnostics.calibrationCharacteristics;
  c.successfulCalibration = succeeded;
  c.calibrationModel = CalibrationCharacteristicsEnums::CalibrationModel::EnhancedQuadratic;
  c.standardDeviationPpm = 0.8125;
  // Four references but three found peaks: 736.2097 is missing from the lists below, which keeps
  // the reference list and the peak list distinguishable in the file.
  c.referenceMz = {150.0371, 443.1234, 736.2097, 1029.296};
  c.refPeakMz = {150.0371, 443.1234, 1029.296};
  c.oldPeakMz = {150.0374, 443.1243, 1029.298};
  c.newPeakMz = {150.0372, 443.1235, 1029.2961};
  c.largestPeakIntensity = {1e5, 2.5e4, 8e3};
  CharacteristicsPeakTable peaks;
  // The later retention time comes first, so the expected range [12.5, 80.25] needs a real minimum
  // and maximum, not the first and last row.
  peaks.push_back(CharacteristicsPeakTable::row_type(150.0374, 1e5, 80.25));
  peaks.push_back(CharacteristicsPeakTable::row_type(443.1243, 2.5e4, 12.5));
  c.calibrantPeakTables.push_back(peaks);
  return diagnostics;
}

LcmsCalibrationDiagnostics withLockMass(LcmsCalibrationDiagnostics diagnostics, bool succeeded) {
  qarn::algorithm::LockMassDiagnostics lockMass;
  lockMass.set_lock_mz(0, 622.02896);
  lockMass.append_mz(10.0, 622.03);
  // The gap sits between found spectra, so the stored trace must keep its place: four times, with
  // the second deviation not a number.
  lockMass.append_not_found(11.0);
  lockMass.append_mz(12.0, 622.025);
  lockMass.append_mz(13.0, 622.0285);
  lockMass.setSuccessfulCalibration(succeeded);
  diagnostics.lockMassDiagnostics = lockMass;
  return diagnostics;
}

qarn::algorithm::CalibrationCharacteristicsMobility mobilityCharacteristics(bool succeeded) {
  qarn::algorithm::CalibrationCharacteristicsMobility mobility;
  mobility.successfulCalibration = succeeded;
  mobility.standardDeviation = 0.0042;
  mobility.rtBegin = 3.5;
  mobility.rtEnd = 61.0;
  // The second calibrant is marked as not found and has zeros for its measured values; if it were
  // stored, these zeros would show up in the peak lists.
  mobility.calibrants = {{0.7, 322.048, 1, true, 0.71, 0.7005, 5000.0},
                         {0.99, 622.029, 1, false, 0.0, 0.0, 0.0},
                         {1.2, 922.01, 1, true, 1.19, 1.1995, 3000.0}};
  return mobility;
}

// The fraction is recorded before the hook runs, as the hook may not return. If it does return, it
// runs again at later reports that reach the threshold. The default threshold of 2.0 lies above
// the final progress of 1.0.
void WriterCallback::reportProgress(double fraction) const {
  progress.push_back(fraction);
  if (fraction >= pauseAt && onReached) onReached();
}

WriteCalibrationTest::WriteCalibrationTest() {
  // The directory has to exist before a run, because the writer rejects a missing one. The
  // calibration file itself is left for the writer to create.
  boost::filesystem::create_directories(dir.path() / "run7.d");
  directory = (dir.path() / "run7.d").string();
}

qarn::io::mavo::MsInputInfo WriteCalibrationTest::description(qarn::io::DataFormat::type format, std::uint64_t ms,
                                                              std::uint64_t msms, std::string const& polarity) const {
  qarn::io::mavo::MsInputInfo info;
  // Formats other than qdx, including unsupported ones, get the tdf name; the format field, not
  // the file name, tells them apart.
  info.fileName = directory + (format == qarn::io::DataFormat::qdx ? "/analysis.qdx" : "/analysis.tdf");
  info.analysisName = "run7.d";
  info.sampleName = "sample 7";
  info.dataFormat = format;
  info.polarity = polarity;
  info.numberMsSpectra = ms;
  info.numberMsmsSpectra = msms;
  return info;
}

bool WriteCalibrationTest::fileExists() const { return boost::filesystem::exists(calibrationFile()); }

}  // namespace qarn::mavo_calibration::test
