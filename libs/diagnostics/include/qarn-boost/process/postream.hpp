#pragma once

#include <qarn-boost/process/systembuf.hpp>

#include <ostream>

namespace qarn_boost::process {
inline namespace v1_posix_mfd1024 {

/// Output stream over an owned descriptor (the parent's end of a child's input pipe). Destruction
/// closes the descriptor without writing what is still buffered: writers flush.
class postream : public std::ostream {
public:
  /// Takes ownership of `fd` once constructed.
  explicit postream(int fd);
  ~postream() override;
  postream(postream const&) = delete;
  postream& operator=(postream const&) = delete;

  int handle() const { return fd_; }
  /// Closes the descriptor now (the child sees end of file); unflushed bytes are dropped.
  void close();

private:
  int fd_;
  systembuf buffer_;
};

}  // namespace v1_posix_mfd1024
}  // namespace qarn_boost::process
