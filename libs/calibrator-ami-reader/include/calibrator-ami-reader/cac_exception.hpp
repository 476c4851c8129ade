#pragma once

#include <qarn/binaryio/version_number.hpp>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace qarn::io::ami_reader {

/// The error of the calibrator file's record readers. Its text is "CACException " + message + " " +
/// file name + " " + line (decimal).
class CACException : public std::runtime_error {
public:
  CACException(std::string const& message, std::string const& fileName, std::int64_t line);

  std::string const& message() const { return message_; }

private:
  std::string message_;
};

}  // namespace qarn::io::ami_reader

/// A record version that its reader does not accept: "CACException Unsupported VersionNumber
/// <major>.<minor>  0" (empty file name, line 0).
class UnsupportedVersionError : public qarn::io::ami_reader::CACException {
public:
  explicit UnsupportedVersionError(qarn::binaryio::VersionNumber const& version);
};
