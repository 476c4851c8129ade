#pragma once

namespace qarn_boost::process {
inline namespace v1_posix_mfd1024 {

/// Raw status word reported by waitpid, with the usual decoders.
class status {
public:
  explicit status(int raw) : raw_(raw) {}

  int raw() const { return raw_; }
  bool exited() const;
  /// Exit code; meaningful only when exited().
  int exit_status() const;
  bool signaled() const;
  /// Terminating signal; meaningful only when signaled().
  int term_signal() const;

private:
  int raw_;
};

}  // namespace v1_posix_mfd1024
}  // namespace qarn_boost::process
