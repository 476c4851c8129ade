#pragma once

#include <string>

namespace qarn::pelorin::processing::medivar::common::enumeration::calibration {

/// The result service's names of calibration models that are not plain camel-case words. Each is
/// a wide text made once, on first use (also when several threads ask at once).
class CalibrationModel {
public:
  /// "enhanced quadratic"
  static std::wstring const& enhancedQuadratic();
  /// "enhanced cubic"
  static std::wstring const& enhancedCubic();
  /// "hpc6" to "hpc10"
  static std::wstring const& hpc6();
  static std::wstring const& hpc7();
  static std::wstring const& hpc8();
  static std::wstring const& hpc9();
  static std::wstring const& hpc10();
};

}  // namespace qarn::pelorin::processing::medivar::common::enumeration::calibration
