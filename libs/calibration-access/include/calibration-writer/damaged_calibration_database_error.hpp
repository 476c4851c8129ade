#pragma once

#include <stdexcept>
#include <string>

class CppSQLite3DB;

namespace qarn::io::calibration {

/// The calibration database fails SQLite's integrity check. Reader and writer refuse it before
/// reading or writing anything, and callers that fall back to the instrument calibration when a
/// calibration database is unusable let this error pass: a malformed database is not a missing one,
/// and a run must neither read states from it nor append one to it.
class DamagedCalibrationDatabaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Throws DamagedCalibrationDatabaseError "<file> is damaged: PRAGMA quick_check: <report>" with the
/// file attached when the database open on `db` fails the check.
void checkCalibrationDatabaseIntact(CppSQLite3DB& db, std::string const& file);

}  // namespace qarn::io::calibration
