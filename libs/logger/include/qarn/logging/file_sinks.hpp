#pragma once

#include <qarn/logging/level.hpp>
#include <qarn/logging/logger.hpp>

#include <string>
#include <vector>

namespace qarn::logging {

/// The files that the logger's own file sinks (rolling file sinks; the sinks behind an
/// asynchronous sink are not looked into) write records of `level` to, in the logger's order.
std::vector<std::string> logFilePaths(Logger const& logger, Level::type level);

/// The files among those of `logFilePaths` that lost a record (one could not be written whole),
/// each as "<path>: <the system's reason>", in the logger's order.
std::vector<std::string> failedLogFiles(Logger const& logger, Level::type level);

/// Writes one record of `level` to a part of the logger's sinks only: to its file sinks (those of
/// `logFilePaths`) when `files` is true, to all its other sinks (the console's) otherwise. Each
/// sink's own threshold holds; a sink that fails to write is skipped. Nothing is written when the
/// logger does not take records of `level`.
void logToSinks(Logger const& logger, Level::type level, std::string const& message, bool files);

/// A record of details that belong in the log file, not on the console (an exception's origin and
/// stack trace): written to the logger's file sinks when it has one for `level`, else to all its
/// sinks (then nothing is hidden).
void logDetail(Logger const& logger, Level::type level, std::string const& message);

}  // namespace qarn::logging
