#pragma once

#include <exception>
#include <string>

namespace qarn::io::mavo {

/// The event a node raises when the older-format reader fails with `e`: "FileDoesntExist",
/// "FileCannotOpen", "DataCorrupt" (a format error) or "FileCannotWriteCache" (a cache error);
/// null for any other exception, which the caller handles its own way.
char const* olderFormatFailureEvent(std::exception const& e);

/// The text of that event: `file`, the file the node reads; for damaged data of one spectrum (its
/// stored calibration, its line block), the file that holds it and the spectrum ("<file>, spectrum
/// <id>").
std::string olderFormatFailureText(std::exception const& e, std::string const& file);

}  // namespace qarn::io::mavo
