#pragma once

#include <stdexcept>
#include <string>

namespace qarn::io::calibration {

/// Stored calibration or acquisition data that are missing, unreadable or implausible. Shared by
/// the calibration database readers and the frame store readers; carries its message only.
class CorruptDataError : public std::runtime_error {
 public:
  explicit CorruptDataError(const std::string& message) : std::runtime_error(message) {}
  explicit CorruptDataError(const char* message) : std::runtime_error(message) {}
};

}  // namespace qarn::io::calibration
