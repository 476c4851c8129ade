#pragma once

#include <functional>
#include <optional>

namespace qarn::io::calibration {

/// Settings of a CalibrationWriterSqlite that production code leaves at their defaults.
struct CalibrationWriterOptions {
  /// How long (ms) the writer waits for another connection's write lock before it gives up. Unset:
  /// 1000 ms on a file the writer gives its schema, the access layer's 60000 ms otherwise.
  std::optional<int> busyTimeoutMs;
  /// Asked while the writer waits for that lock (every 100 ms): true ends the wait at once with a
  /// failure, so that a stopped run does not wait out the time-out. None: the wait is not cut short.
  std::function<bool()> stopRequested = {};
};

}  // namespace qarn::io::calibration
