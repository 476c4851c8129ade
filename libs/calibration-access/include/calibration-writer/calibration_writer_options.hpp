#pragma once

#include <optional>

namespace qarn::io::calibration {

/// Settings of a CalibrationWriterSqlite that production code leaves at their defaults.
struct CalibrationWriterOptions {
  /// How long (ms) the writer waits for another connection's write lock before it gives up. Unset:
  /// 1000 ms on a file the writer gives its schema, the access layer's 60000 ms otherwise.
  std::optional<int> busyTimeoutMs;
};

}  // namespace qarn::io::calibration
