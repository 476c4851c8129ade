/*
 * Builds the what() text as "CACException", message, file name and line number joined by single
 * blanks, while message_ keeps the bare message; an empty file name thus leaves two blanks before
 * the number.
 */
#include <calibrator-ami-reader/cac_exception.hpp>

namespace qarn::io::ami_reader {

CACException::CACException(std::string const& message, std::string const& fileName, std::int64_t line)
    : std::runtime_error("CACException " + message + " " + fileName + " " + std::to_string(line)), message_(message) {}

}  // namespace qarn::io::ami_reader

UnsupportedVersionError::UnsupportedVersionError(qarn::binaryio::VersionNumber const& version)
    : CACException("Unsupported VersionNumber " + std::to_string(version.getMajorNumber()) + "." +
                       std::to_string(version.getMinorNumber()),
                   "", 0) {}
