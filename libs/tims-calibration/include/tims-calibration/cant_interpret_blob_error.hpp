#pragma once

#include <stdexcept>
#include <string>

namespace qarn::calibration::tims {

/// Bytes that are not the binary form of a mobility transformation.
class CantInterpretBlobError : public std::runtime_error {
public:
  explicit CantInterpretBlobError(std::string const& message) : std::runtime_error(message) {}
};

}  // namespace qarn::calibration::tims
