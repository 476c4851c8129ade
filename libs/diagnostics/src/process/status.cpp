/*
 * Decodes a raw wait status with the sys/wait.h macros; exit_status() is meaningful only when
 * exited() is true, term_signal() only when signaled() is.
 */
#include <qarn-boost/process/status.hpp>

#include <sys/wait.h>

namespace qarn_boost::process {
inline namespace v1_posix_mfd1024 {

bool status::exited() const { return WIFEXITED(raw_); }
int status::exit_status() const { return WEXITSTATUS(raw_); }
bool status::signaled() const { return WIFSIGNALED(raw_); }
int status::term_signal() const { return WTERMSIG(raw_); }

}  // namespace v1_posix_mfd1024
}  // namespace qarn_boost::process
