/*
 * Ties a child's process id to the parent's ends of its pipes, hands out those streams and waits
 * for the child to end. A stream pointer is null when its descriptor was not piped, and asking for
 * that stream throws instead of dereferencing null.
 */
#include <qarn-boost/process/child.hpp>

#include <boost/system/system_error.hpp>
#include <boost/throw_exception.hpp>

#include <sys/wait.h>

#include <cerrno>
#include <stdexcept>
#include <utility>

namespace qarn_boost::process {
inline namespace v1_posix_mfd1024 {

child::child(int id, std::shared_ptr<postream> in, std::shared_ptr<pistream> out, std::shared_ptr<pistream> err)
    : process(id), stdin_(std::move(in)), stdout_(std::move(out)), stderr_(std::move(err)) {}

postream& child::get_stdin() const {
  if (!stdin_) BOOST_THROW_EXCEPTION(std::logic_error("standard input of the child is not piped"));
  return *stdin_;
}

pistream& child::get_stdout() const {
  if (!stdout_) BOOST_THROW_EXCEPTION(std::logic_error("standard output of the child is not piped"));
  return *stdout_;
}

pistream& child::get_stderr() const {
  if (!stderr_) BOOST_THROW_EXCEPTION(std::logic_error("standard error of the child is not piped"));
  return *stderr_;
}

// A successful wait reaps the child, so its status can be collected once; waiting again normally
// fails with ECHILD and throws.
status child::wait() {
  int raw = 0;
  while (::waitpid(id_, &raw, 0) == -1) {
    // EINTR only means that a signal handler ran, so the wait starts over.
    if (errno != EINTR)
      BOOST_THROW_EXCEPTION(boost::system::system_error(errno, boost::system::system_category(), "waitpid(2) failed"));
  }
  return status(raw);
}

}  // namespace v1_posix_mfd1024
}  // namespace qarn_boost::process
