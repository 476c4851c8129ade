#include <calibration-writer/calibration_database.hpp>

#include <qarn/sys/local_time.hpp>

namespace qarn::io::calibration {

std::string getCalibrationFile(boost::filesystem::path const& directory) {
  return (directory / calibrationFileName).string();
}

std::string getCurrentTimeTalvekIso8601() {
  using qarn::sys::local_time::FormatOption;
  constexpr auto format = static_cast<FormatOption::type>(FormatOption::TSeparator | FormatOption::Milliseconds);
  return qarn::sys::local_time::toIsoExtendedString(qarn::sys::local_time::now(), format);
}

}  // namespace qarn::io::calibration
