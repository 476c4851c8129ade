#include <qarn/sys/regular_file.hpp>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace qarn::sys {

std::string notARegularFile(std::string const& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    if (errno == ENOENT) return "it does not exist";
    if (errno == ELOOP) return "it is a symbolic-link loop (ELOOP)";
    return std::strerror(errno);
  }
  if (S_ISREG(status.st_mode)) return {};
  if (S_ISDIR(status.st_mode)) return "it is a directory";
  if (S_ISFIFO(status.st_mode)) return "it is a FIFO";
  if (S_ISCHR(status.st_mode)) return "it is a character device";
  if (S_ISBLK(status.st_mode)) return "it is a block device";
  if (S_ISSOCK(status.st_mode)) return "it is a socket";
  return "it is not a regular file";
}

}  // namespace qarn::sys
