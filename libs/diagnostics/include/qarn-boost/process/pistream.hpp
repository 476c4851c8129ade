#pragma once

#include <qarn-boost/process/systembuf.hpp>

#include <istream>

namespace qarn_boost::process {
inline namespace v1_posix_mfd1024 {

/// Input stream over an owned descriptor (the parent's end of a child's output pipe).
class pistream : public std::istream {
public:
  /// Takes ownership of `fd` once constructed; the descriptor is closed on destruction.
  explicit pistream(int fd);
  ~pistream() override;
  pistream(pistream const&) = delete;
  pistream& operator=(pistream const&) = delete;

  int handle() const { return fd_; }
  /// Closes the descriptor now; later reads see end of file.
  void close();

private:
  int fd_;
  systembuf buffer_;
};

}  // namespace v1_posix_mfd1024
}  // namespace qarn_boost::process
