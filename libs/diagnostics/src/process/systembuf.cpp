#include <qarn-boost/process/systembuf.hpp>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace qarn_boost::process {
inline namespace v1_posix_mfd1024 {
namespace {

// One write with SIGPIPE blocked for the calling thread, so that a reader that has gone away gives
// EPIPE instead of ending the process. A SIGPIPE raised by this write is consumed before the mask is
// restored; one that was already pending stays pending.
ssize_t write_without_sigpipe(int fd, char const* data, std::size_t count) {
  sigset_t pipe_only;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  sigset_t old_mask;
  pthread_sigmask(SIG_BLOCK, &pipe_only, &old_mask);
  sigset_t pending;
  sigemptyset(&pending);
  sigpending(&pending);
  bool const was_pending = sigismember(&pending, SIGPIPE) == 1;

  ssize_t const written = ::write(fd, data, count);
  int const saved_errno = errno;

  if (written == -1 && saved_errno == EPIPE && !was_pending) {
    timespec const no_wait{0, 0};
    while (sigtimedwait(&pipe_only, nullptr, &no_wait) == -1 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  errno = saved_errno;
  return written;
}

}  // namespace

systembuf::systembuf(int fd, std::size_t buffer_size)
    : fd_(fd),
      size_(buffer_size == 0 ? 1 : buffer_size),
      read_buffer_(new char[size_]),
      write_buffer_(new char[size_]) {
  setp(write_buffer_.get(), write_buffer_.get() + size_);
  setg(read_buffer_.get(), read_buffer_.get(), read_buffer_.get());
}

systembuf::~systembuf() = default;

int systembuf::sync() {
  char const* next = pbase();
  std::size_t left = static_cast<std::size_t>(pptr() - pbase());
  while (left > 0) {
    ssize_t const written = write_without_sigpipe(fd_, next, left);
    if (written == -1) {
      if (errno == EINTR) continue;
      break;
    }
    if (written == 0) break;
    next += written;
    left -= static_cast<std::size_t>(written);
  }
  char* const begin = write_buffer_.get();
  if (left > 0) {
    // Keep only what the descriptor has not taken, so a later flush does not repeat bytes.
    std::memmove(begin, next, left);
    setp(begin, begin + size_);
    pbump(static_cast<int>(left));
    return -1;
  }
  setp(begin, begin + size_);
  return 0;
}

systembuf::int_type systembuf::overflow(int_type c) {
  if (sync() == -1) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

systembuf::int_type systembuf::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  char* const begin = read_buffer_.get();
  ssize_t got;
  do {
    got = ::read(fd_, begin, size_);
  } while (got == -1 && errno == EINTR);
  if (got <= 0) return traits_type::eof();
  setg(begin, begin, begin + got);
  return traits_type::to_int_type(*gptr());
}

}  // namespace v1_posix_mfd1024
}  // namespace qarn_boost::process
