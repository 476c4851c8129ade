#pragma once

#include <boost/exception/errinfo_file_name.hpp>

#include <string>
#include <utility>

namespace qarn::io::tims {

/// The file an acquisition error concerns, attached to the exception as error information
/// (boost::errinfo_file_name); the message text stays as it is.
using FilePathInfo = boost::errinfo_file_name;

/// Call only inside a catch handler. Rethrows the exception in flight with `filePath` attached as
/// FilePathInfo (a path attached earlier is kept). Exceptions of the SQLite wrapper are rethrown
/// as the same type carrying the information; others that cannot carry information (bad_alloc)
/// pass unchanged.
[[noreturn]] void rethrowWithFilePath(const std::string& filePath);

/// Runs `f`; an exception that leaves it carries `filePath` (see rethrowWithFilePath).
template <class F>
decltype(auto) withFilePath(const std::string& filePath, F&& f) {
  try {
    return std::forward<F>(f)();
  } catch (...) {
    rethrowWithFilePath(filePath);
  }
}

/// The file path attached to an exception, or null.
const std::string* attachedFilePath(const std::exception& e);

}  // namespace qarn::io::tims
