/*
 * Attaches a file path or frame id to the exception being handled and later reads them back to
 * describe where a failure happened. The rethrow functions work only inside a catch handler, since
 * a bare throw without a current exception terminates the program.
 */
#include <tims-data-reader/file_path_info.hpp>

#include <qarn/diag/throw.hpp>
#include <sqlite/cppsqlite3_exception.hpp>

#include <boost/exception/get_error_info.hpp>

namespace qarn::io::tims {

namespace {

/// Rethrows the exception in flight with `info` attached unless one of its kind is there.
template <class Info>
[[noreturn]] void rethrowWith(const Info& info) {
  try {
    throw;
  } catch (boost::exception& e) {
    // Information already present stays, so the innermost context wins.
    if (boost::get_error_info<Info>(e) == nullptr) e << info;
    throw;
  } catch (const CppSQLite3Exception& e) {
    // An SQLite exception that cannot carry information is copied into one that can; other types
    // pass through unchanged.
    QARN_THROW(boost::enable_error_info(e) << info);
  }
}

}  // namespace

void rethrowWithFilePath(const std::string& filePath) { rethrowWith(FilePathInfo(filePath)); }

void rethrowWithFrameId(std::int64_t frameId) { rethrowWith(FrameIdInfo(frameId)); }

const std::string* attachedFilePath(const std::exception& e) {
  return boost::get_error_info<FilePathInfo>(e);
}

const std::int64_t* attachedFrameId(const std::exception& e) { return boost::get_error_info<FrameIdInfo>(e); }

std::string failurePlace(const std::exception& e, const std::string& fallbackPath) {
  const std::string* path = attachedFilePath(e);
  std::string place = path != nullptr ? *path : fallbackPath;
  // Gives, for example, "analysis.tdf, frame 12".
  if (const std::int64_t* frame = attachedFrameId(e)) place += ", frame " + std::to_string(*frame);
  return place;
}

}  // namespace qarn::io::tims
