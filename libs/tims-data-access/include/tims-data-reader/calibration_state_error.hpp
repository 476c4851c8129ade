#pragma once

#include <stdexcept>

namespace qarn::io::tims {

/// A calibration state that was asked for by its key and cannot be used: the calibration
/// database is missing, cannot be read or holds no state with that key.
class CalibrationStateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace qarn::io::tims
