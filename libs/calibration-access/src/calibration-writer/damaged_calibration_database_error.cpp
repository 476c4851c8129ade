/*
 * Turns the damage text that the quick check reports, if there is one, into an exception built
 * from it, with the file's name attached as Boost error info.
 */
#include <calibration-writer/damaged_calibration_database_error.hpp>

#include <qarn/diag/throw.hpp>
#include <sqlite/cppsqlite_quick_check.hpp>

#include <boost/exception/errinfo_file_name.hpp>
#include <boost/exception/info.hpp>

namespace qarn::io::calibration {

void checkCalibrationDatabaseIntact(CppSQLite3DB& db, std::string const& file) {
  if (std::optional<std::string> const damage = qarn::cppsqlite::quickCheckDamage(db, file)) {
    QARN_THROW(boost::enable_error_info(DamagedCalibrationDatabaseError(*damage)) << boost::errinfo_file_name(file));
  }
}

}  // namespace qarn::io::calibration
