#include "qdx2sql/buffered_file_buf.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace qarn::io {

BufferedFileBuf::~BufferedFileBuf() {
  if (fd_ >= 0) ::close(fd_);
}

bool BufferedFileBuf::open(const std::string& path) {
  // Without blocking: a FIFO put in the file's place after it was looked at must not hang the
  // open; anything but a regular file is refused here.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  fileSize_ = static_cast<std::uint64_t>(st.st_size);
  window_.resize(kWindowBytes);
  windowStart_ = 0;
  setg(window_.data(), window_.data(), window_.data());
  return true;
}

std::uint64_t BufferedFileBuf::position() const { return windowStart_ + static_cast<std::uint64_t>(gptr() - eback()); }

BufferedFileBuf::int_type BufferedFileBuf::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (fd_ < 0) return traits_type::eof();
  const std::uint64_t at = position();
  if (at >= fileSize_ || at > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return traits_type::eof();
  ssize_t n = -1;
  do {
    n = ::pread(fd_, window_.data(), window_.size(), static_cast<off_t>(at));
  } while (n < 0 && errno == EINTR);
  windowStart_ = at;
  if (n <= 0) {
    setg(window_.data(), window_.data(), window_.data());
    return traits_type::eof();
  }
  setg(window_.data(), window_.data(), window_.data() + n);
  return traits_type::to_int_type(*gptr());
}

void BufferedFileBuf::hold(std::uint64_t start, std::uint64_t bytes) {
  if (fd_ < 0 || start >= fileSize_ || start > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return;
  const std::uint64_t wanted = std::min<std::uint64_t>({bytes, window_.size(), fileSize_ - start});
  const auto held = static_cast<std::uint64_t>(egptr() - eback());
  if (start >= windowStart_ && start - windowStart_ + wanted <= held) return;
  const std::uint64_t at = position();
  ssize_t n = -1;
  do {
    n = ::pread(fd_, window_.data(), window_.size(), static_cast<off_t>(start));
  } while (n < 0 && errno == EINTR);
  if (n > 0 && at >= start && at - start <= static_cast<std::uint64_t>(n)) {
    windowStart_ = start;
    setg(window_.data(), window_.data() + (at - start), window_.data() + n);
    return;
  }
  // Nothing read, or the position lies outside what was read: an empty window there, as a seek
  // leaves it; the next read fills it.
  windowStart_ = at;
  setg(window_.data(), window_.data(), window_.data());
}

std::streamsize BufferedFileBuf::xsgetn(char* s, std::streamsize n) {
  std::streamsize done = 0;
  while (done < n) {
    if (gptr() == egptr() && traits_type::eq_int_type(underflow(), traits_type::eof())) break;
    const std::streamsize chunk = std::min<std::streamsize>(n - done, egptr() - gptr());
    std::memcpy(s + done, gptr(), static_cast<std::size_t>(chunk));
    gbump(static_cast<int>(chunk));
    done += chunk;
  }
  return done;
}

BufferedFileBuf::pos_type BufferedFileBuf::seekoff(off_type off, std::ios_base::seekdir dir,
                                                   std::ios_base::openmode which) {
  if (fd_ < 0 || (which & std::ios_base::in) == 0) return pos_type(off_type(-1));
  off_type base = 0;
  if (dir == std::ios_base::cur) {
    base = static_cast<off_type>(position());
  } else if (dir == std::ios_base::end) {
    base = static_cast<off_type>(fileSize_);
  }
  // Both are at most the file's size plus a window, far inside the range; only `off` is free.
  if (off > 0 ? base > std::numeric_limits<off_type>::max() - off : base + off < 0) return pos_type(off_type(-1));
  const off_type target = base + off;
  return seekpos(pos_type(target), which);
}

BufferedFileBuf::pos_type BufferedFileBuf::seekpos(pos_type pos, std::ios_base::openmode which) {
  const off_type p = pos;
  if (fd_ < 0 || (which & std::ios_base::in) == 0 || p < 0) return pos_type(off_type(-1));
  const auto target = static_cast<std::uint64_t>(p);
  const auto held = static_cast<std::uint64_t>(egptr() - eback());
  if (target >= windowStart_ && target <= windowStart_ + held) {
    // Inside the window (its end included): no system call.
    setg(eback(), eback() + (target - windowStart_), egptr());
  } else {
    windowStart_ = target;
    setg(window_.data(), window_.data(), window_.data());
  }
  return pos;
}

}  // namespace qarn::io
