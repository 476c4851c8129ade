#pragma once

namespace qarn_boost::process {
inline namespace v1_posix_mfd1024 {

/// A running child process, known by its id.
class process {
public:
  explicit process(int id) : id_(id) {}

  int get_id() const { return id_; }
  /// Sends SIGTERM, or SIGKILL when `force` is true. Throws boost::system::system_error "kill(2) failed".
  void terminate(bool force = false) const;

protected:
  int id_;
};

}  // namespace v1_posix_mfd1024
}  // namespace qarn_boost::process
