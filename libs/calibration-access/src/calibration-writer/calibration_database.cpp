/*
 * Joins the directory and the fixed file name without touching the disk.
 */
#include <calibration-writer/calibration_database.hpp>

namespace qarn::io::calibration {

std::string getCalibrationFile(boost::filesystem::path const& directory) {
  return (directory / calibrationFileName).string();
}

}  // namespace qarn::io::calibration
