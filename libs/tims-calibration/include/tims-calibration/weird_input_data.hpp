#pragma once

#include <stdexcept>
#include <string>

namespace qarn::calibration::tims {

/// Calibrant data that admit no sensible mobility fit.
class WeirdInputData : public std::runtime_error {
public:
  explicit WeirdInputData(std::string const& message) : std::runtime_error(message) {}
};

}  // namespace qarn::calibration::tims
