#pragma once

#include <boost/exception/errinfo_file_name.hpp>
#include <boost/exception/error_info.hpp>

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

namespace qarn::io::tims {

/// The file an acquisition error concerns, attached to the exception as error information
/// (boost::errinfo_file_name); the message text stays as it is.
using FilePathInfo = boost::errinfo_file_name;

/// The frame (or spectrum) an acquisition error concerns, attached like FilePathInfo.
using FrameIdInfo = boost::error_info<struct FrameIdInfoTag, std::int64_t>;

/// Call only inside a catch handler. Rethrows the exception in flight with `filePath` attached as
/// FilePathInfo (a path attached earlier is kept). Exceptions of the SQLite wrapper are rethrown
/// as the same type carrying the information; others that cannot carry information (bad_alloc)
/// pass unchanged.
[[noreturn]] void rethrowWithFilePath(const std::string& filePath);

/// Call only inside a catch handler. As rethrowWithFilePath, with `frameId` attached as
/// FrameIdInfo (a frame attached earlier is kept).
[[noreturn]] void rethrowWithFrameId(std::int64_t frameId);

/// Runs `f`; an exception that leaves it carries `filePath` (see rethrowWithFilePath).
template <class F>
decltype(auto) withFilePath(const std::string& filePath, F&& f) {
  try {
    return std::forward<F>(f)();
  } catch (...) {
    rethrowWithFilePath(filePath);
  }
}

/// Runs `f`; an exception that leaves it carries `frameId` (see rethrowWithFrameId).
template <class F>
decltype(auto) withFrameId(std::int64_t frameId, F&& f) {
  try {
    return std::forward<F>(f)();
  } catch (...) {
    rethrowWithFrameId(frameId);
  }
}

/// The file path attached to an exception, or null.
const std::string* attachedFilePath(const std::exception& e);

/// The frame attached to an exception, or null.
const std::int64_t* attachedFrameId(const std::exception& e);

/// Where a read failed, for the information text of an event: the attached file path (else
/// `fallbackPath`), followed by ", frame <id>" when a frame is attached.
std::string failurePlace(const std::exception& e, const std::string& fallbackPath);

}  // namespace qarn::io::tims
