#pragma once

#include <qarn/logging/logger.hpp>

#include <optional>

namespace qarn::io::timsfeature {

/// Settings of a TimsFeatureWriter that production code leaves at their defaults.
struct TimsFeatureWriterOptions {
  /// Busy timeout (ms) of a connection on an existing file; unset keeps the access layer's
  /// 60000 ms. A connection that creates the file sets 1000 ms through the file's pragmas.
  std::optional<int> busyTimeoutMs;
  /// Logger in place of "qarn.io.tims.FeatureWriter.SQLiteHandler".
  std::optional<qarn::logging::Logger> logger;
};

}  // namespace qarn::io::timsfeature
