#pragma once

#include <cstdint>
#include <variant>
#include <vector>

namespace qarn::io::calibration {

/// One row of a coefficient table: the model code and the values that fill the table's fixed value
/// columns, then C0, C1 ... in order. Integers are stored as INTEGER, doubles as REAL.
struct TrafoData {
  using Value = std::variant<std::int64_t, double>;

  std::int64_t modelType = 0;
  std::vector<Value> values;
};

/// The digitizer constants of a time-of-flight m/z transformation: its physical time base and time
/// delay. All time-of-flight calibrations of one calibration state share them.
struct DigitizerConstants {
  double timebase = 0.0;
  double delay = 0.0;
};

}  // namespace qarn::io::calibration
