#pragma once

#include <qarn-boost/process/pistream.hpp>
#include <qarn-boost/process/postream.hpp>
#include <qarn-boost/process/process.hpp>
#include <qarn-boost/process/status.hpp>

#include <memory>

namespace qarn_boost::process {
inline namespace v1_posix_mfd1024 {

/// A launched child with the parent's ends of its piped standard streams. Destroying a child only
/// releases the stream handles: stopping (terminate) and reaping (wait) are the caller's task.
class child : public process {
public:
  child(int id, std::shared_ptr<postream> in, std::shared_ptr<pistream> out, std::shared_ptr<pistream> err);

  /// The child's standard input; throws std::logic_error when it was not piped.
  postream& get_stdin() const;
  /// The child's standard output; throws std::logic_error when it was not piped.
  pistream& get_stdout() const;
  /// The child's standard error; throws std::logic_error when it was not piped.
  pistream& get_stderr() const;

  /// Waits for the child to end, repeating the wait when a signal interrupts it.
  /// Throws boost::system::system_error "waitpid(2) failed".
  status wait();

private:
  std::shared_ptr<postream> stdin_;
  std::shared_ptr<pistream> stdout_;
  std::shared_ptr<pistream> stderr_;
};

}  // namespace v1_posix_mfd1024
}  // namespace qarn_boost::process
