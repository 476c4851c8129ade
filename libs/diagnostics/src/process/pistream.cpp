/*
 * Reads a descriptor it owns as a std::istream and closes it at most once.
 */
#include <qarn-boost/process/pistream.hpp>

#include <unistd.h>

namespace qarn_boost::process {
inline namespace v1_posix_mfd1024 {

// The base is constructed before buffer_, so it starts with null; rdbuf then attaches the buffer
// and clears badbit.
pistream::pistream(int fd) : std::istream(nullptr), fd_(fd), buffer_(fd) { rdbuf(&buffer_); }

pistream::~pistream() { close(); }

void pistream::close() {
  if (fd_ != -1) {
    ::close(fd_);
    fd_ = -1;
    setstate(std::ios_base::eofbit);
  }
}

}  // namespace v1_posix_mfd1024
}  // namespace qarn_boost::process
