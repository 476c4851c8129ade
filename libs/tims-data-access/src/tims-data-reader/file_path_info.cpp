#include <tims-data-reader/file_path_info.hpp>

#include <qarn/diag/throw.hpp>
#include <sqlite/cppsqlite3_exception.hpp>

#include <boost/exception/get_error_info.hpp>

namespace qarn::io::tims {

void rethrowWithFilePath(const std::string& filePath) {
  try {
    throw;
  } catch (boost::exception& e) {
    if (boost::get_error_info<FilePathInfo>(e) == nullptr) e << FilePathInfo(filePath);
    throw;
  } catch (const CppSQLite3Exception& e) {
    QARN_THROW(boost::enable_error_info(e) << FilePathInfo(filePath));
  }
}

const std::string* attachedFilePath(const std::exception& e) {
  return boost::get_error_info<FilePathInfo>(e);
}

}  // namespace qarn::io::tims
