#pragma once

#include <cstdint>
#include <string>

namespace qarn::logging::impl {

/// Limits and defaults of the rolling file sink's configuration, in one place.
struct RollingFileLimits {
  /// "max-file-size": bytes before a roll-over; 0 disables rolling.
  static constexpr std::int64_t defaultMaxFileSize = 1024000;
  /// Smallest non-zero size limit; smaller positive values are raised to it.
  static constexpr std::int64_t minMaxFileSize = 10240;
  /// "max-backups": number of backup files, 1 .. INT32_MAX.
  static constexpr std::int32_t defaultMaxBackups = 10;
  /// Longest file path that placeholder expansion may produce.
  static constexpr std::size_t maxExpandedPathLength = 32767;
};

/// A size text such as "10M", "10 MiB", " 10KiB ", "20971520" in bytes. Anything malformed,
/// overflowing or negative gives the default; minus zero gives 0; 1..10239 give 10240.
std::int64_t parseMaxFileSize(std::string const& text);

/// An optional sign and decimal digits only, within the signed 32-bit range and above 0;
/// anything else gives the default.
std::int32_t parseMaxBackups(std::string const& text);

}  // namespace qarn::logging::impl
