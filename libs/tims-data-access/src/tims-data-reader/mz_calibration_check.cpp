#include <tims-data-reader/mz_calibration_check.hpp>

#include <tdf-calibration-reader/tdf_calibration_reader_impl.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/io/calibration/corrupt_data_error.hpp>

#include <sqlite/cppsqlite3_exception.hpp>

#include <sqlite3.h>

#include <cmath>
#include <stdexcept>
#include <limits>
#include <exception>
#include <sstream>
#include <utility>
#include <vector>

namespace qarn::io::tims {

using calibration::CorruptDataError;

namespace {

/// Magnitude above which a calibration field is taken for the culprit of an unusable m/z range.
constexpr double kLargestPlausibleField = 1.0e12;

std::string shown(double value) {
  std::ostringstream text;
  text.precision(17);
  text << value;
  return text.str();
}

/// The numeric fields of one MzCalibration row by name (NULL and text ones left out; the
/// calibration reader reports those itself).
std::vector<std::pair<std::string, double>> numericFields(CppSQLite3DB& db, std::int64_t id) {
  CppSQLite3Statement statement = db.compileStatement("SELECT * FROM MzCalibration WHERE Id = ?");
  statement.bind(1, static_cast<long long>(id));
  CppSQLite3Query query = statement.execQuery();
  std::vector<std::pair<std::string, double>> fields;
  if (query.eof()) return fields;
  for (int k = 0; k < query.numFields(); ++k) {
    const int type = query.fieldDataType(k);
    if (type != SQLITE_FLOAT && type != SQLITE_INTEGER) continue;
    const std::string name = query.fieldName(k);
    if (name == "Id" || name == "ModelType") continue;
    fields.emplace_back(name, query.getFloatField(k));
  }
  return fields;
}

[[noreturn]] void unusableField(std::int64_t id, std::string const& field, double value, std::string const& need) {
  QARN_THROW(CorruptDataError("Field " + field + " of table MzCalibration, row Id " + std::to_string(id) + ", is " +
                              shown(value) + ": " + need));
}

}  // namespace

void checkMzCalibrations(std::shared_ptr<CppSQLite3DB> const& db, std::string const& databasePath, std::uint32_t numBins) {
  if (numBins < 2) {
    QARN_THROW(CorruptDataError("Field Value of table GlobalMetadata, row Key DigitizerNumSamples, gives " +
                                std::to_string(numBins) +
                                " index bins: an m/z calibration needs at least two to map a range of m/z."));
  }
  // Each calibration in use, with the first frame that uses it.
  // A Frames table without the column, a row without a number in it, a calibration row that is
  // missing or of an unknown model: faults the calibration reader reports for the frame that
  // needs the row; this check looks at the values of the rows it can build.
  std::vector<std::pair<std::int64_t, std::int64_t>> used;
  try {
    CppSQLite3Query query = db->execQuery("SELECT MzCalibration, MIN(Id) FROM Frames GROUP BY MzCalibration");
    for (; !query.eof(); query.nextRow()) {
      if (query.fieldDataType(0) != SQLITE_INTEGER) continue;
      used.emplace_back(query.getInt64Field(0), query.getInt64Field(1));
    }
  } catch (const CppSQLite3Exception&) {
    return;
  }
  if (used.empty()) return;
  const tims_calibration::TdfCalibrationReaderImpl tables(db, true, databasePath);
  for (const auto& [id, frame] : used) {
    const auto fields = numericFields(*db, id);
    for (const auto& [name, value] : fields) {
      if (!std::isfinite(value)) unusableField(id, name, value, "a time-of-flight m/z calibration needs finite values.");
      if (name == "DigitizerTimebase" && !(value > 0.0)) {
        unusableField(id, name, value, "the digitizer's time base must be positive.");
      }
    }
    std::unique_ptr<qarn::calibration::ICalibrationTransformator> transformation;
    try {
      transformation = tables.getMzTrafo(frame, true);
    } catch (const std::exception&) {
      continue;  // reported, naming the frame, when the frame is read
    }
    // Constants without a real solution (a negative C1) make the conversion throw: as unusable
    // as a range that is not finite, and named by the same message.
    double first = std::numeric_limits<double>::quiet_NaN();
    double last = first;
    try {
      first = transformation->DIndexToMass(0.0);
      last = transformation->DIndexToMass(static_cast<double>(numBins - 1));
    } catch (const std::logic_error&) {
    }
    const auto usable = [](double mz) { return std::isfinite(mz) && mz >= kLowestUsableMz && mz <= kHighestUsableMz; };
    if (usable(first) && usable(last) && first < last) continue;
    // The fields of implausible magnitude, else every field, are named as what makes the range.
    std::string culprits;
    for (bool strict : {true, false}) {
      for (const auto& [name, value] : fields) {
        if (strict && !(std::fabs(value) > kLargestPlausibleField)) continue;
        culprits += (culprits.empty() ? "" : ", ") + name + " = " + shown(value);
      }
      if (!culprits.empty()) break;
    }
    QARN_THROW(CorruptDataError("Table MzCalibration, row Id " + std::to_string(id) + " (first used by frame " +
                                std::to_string(frame) + "), field" + (culprits.find(',') != std::string::npos ? "s " : " ") +
                                culprits + ": TOF index 0 and index " + std::to_string(numBins - 1) + " map to m/z " +
                                shown(first) + " and " + shown(last) +
                                "; a usable calibration maps them to finite, positive, ascending m/z between 1 and "
                                "100000."));
  }
}

}  // namespace qarn::io::tims
