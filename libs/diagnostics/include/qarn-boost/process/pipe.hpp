#pragma once

namespace qarn_boost::process {
inline namespace v1_posix_mfd1024 {

/// The two ends of an anonymous pipe. Each end is -1 once released or closed; destroying the pipe
/// closes the ends it still holds. Both ends are close-on-exec, so programs started by other means
/// never inherit them; a launched child gets its end through dup2, which clears the flag.
class pipe {
public:
  /// Throws boost::system::system_error "pipe(2) failed".
  pipe();
  ~pipe();
  pipe(pipe&& other) noexcept;
  pipe& operator=(pipe&& other) noexcept;
  pipe(pipe const&) = delete;
  pipe& operator=(pipe const&) = delete;

  int read_end() const { return ends_[0]; }
  int write_end() const { return ends_[1]; }
  /// Hands an end over to the caller, who then owns it.
  int release_read();
  int release_write();
  void close_read();
  void close_write();

private:
  int ends_[2] = {-1, -1};
};

}  // namespace v1_posix_mfd1024
}  // namespace qarn_boost::process
