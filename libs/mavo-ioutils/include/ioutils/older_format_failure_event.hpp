#pragma once

#include <exception>

namespace qarn::io::mavo {

/// The event a node raises when the older-format reader fails with `e`: "FileDoesntExist",
/// "FileCannotOpen", "DataCorrupt" (a format error) or "FileCannotWriteCache" (a cache error);
/// null for any other exception, which the caller handles its own way.
char const* olderFormatFailureEvent(std::exception const& e);

}  // namespace qarn::io::mavo
