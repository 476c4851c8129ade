#include <qarn-boost/process/find_executable_in_path.hpp>

#include <boost/filesystem/exception.hpp>
#include <boost/system/error_code.hpp>
#include <boost/throw_exception.hpp>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace qarn_boost::process {
inline namespace v1_posix_mfd1024 {

std::string find_executable_in_path(std::string const& file, std::string path_list, char_encoding /*encoding*/) {
  boost::system::error_code const not_found(ENOENT, boost::system::generic_category());
  if (path_list.empty()) {
    char const* value = std::getenv("PATH");
    if (value == nullptr)
      BOOST_THROW_EXCEPTION(boost::filesystem::filesystem_error("retrieving PATH failed", file, not_found));
    path_list = value;
  }
  std::string::size_type begin = 0;
  while (begin <= path_list.size()) {
    std::string::size_type end = path_list.find(':', begin);
    if (end == std::string::npos) end = path_list.size();
    std::string candidate = path_list.substr(begin, end - begin);
    // Relative and empty entries name the current directory (or a path below it): whoever controls
    // that directory would choose the program, so only absolute entries count.
    if (!candidate.empty() && candidate.front() == '/') {
      if (candidate.back() != '/') candidate += '/';
      candidate += file;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    begin = end + 1;
  }
  BOOST_THROW_EXCEPTION(boost::filesystem::filesystem_error("file not found", file, not_found));
}

}  // namespace v1_posix_mfd1024
}  // namespace qarn_boost::process
