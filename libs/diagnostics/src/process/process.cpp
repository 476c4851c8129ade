/*
 * Signals the process id_ with SIGTERM, or SIGKILL when forced, and throws errno as a system_error
 * if kill(2) fails; it does not wait for the process to end.
 */
#include <qarn-boost/process/process.hpp>

#include <boost/system/system_error.hpp>
#include <boost/throw_exception.hpp>

#include <signal.h>

#include <cerrno>

namespace qarn_boost::process {
inline namespace v1_posix_mfd1024 {

void process::terminate(bool force) const {
  if (::kill(id_, force ? SIGKILL : SIGTERM) == -1)
    BOOST_THROW_EXCEPTION(boost::system::system_error(errno, boost::system::system_category(), "kill(2) failed"));
}

}  // namespace v1_posix_mfd1024
}  // namespace qarn_boost::process
