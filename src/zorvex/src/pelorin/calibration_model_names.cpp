/*
 * Supplies the names of the calibration models as shared wide-string constants. Each function
 * builds its string on the first call and returns a reference to that same object afterwards, so
 * callers may keep the reference while the program runs, and static initialisers elsewhere can
 * call it without depending on initialisation order.
 */
#include <pelorin/calibration_model_names.hpp>

namespace qarn::pelorin::processing::medivar::common::enumeration::calibration {

std::wstring const& CalibrationModel::enhancedQuadratic() {
  static std::wstring const name(L"enhanced quadratic");
  return name;
}

std::wstring const& CalibrationModel::enhancedCubic() {
  static std::wstring const name(L"enhanced cubic");
  return name;
}

std::wstring const& CalibrationModel::hpc6() {
  static std::wstring const name(L"hpc6");
  return name;
}

std::wstring const& CalibrationModel::hpc7() {
  static std::wstring const name(L"hpc7");
  return name;
}

std::wstring const& CalibrationModel::hpc8() {
  static std::wstring const name(L"hpc8");
  return name;
}

std::wstring const& CalibrationModel::hpc9() {
  static std::wstring const name(L"hpc9");
  return name;
}

std::wstring const& CalibrationModel::hpc10() {
  static std::wstring const name(L"hpc10");
  return name;
}

}  // namespace qarn::pelorin::processing::medivar::common::enumeration::calibration
