#pragma once

#include <cstddef>
#include <memory>
#include <streambuf>

namespace qarn_boost::process {
inline namespace v1_posix_mfd1024 {

/// Stream buffer over a POSIX descriptor (not owned), with one read and one write buffer allocated
/// at construction.
///
/// Writing sends every pending byte, continuing after short writes and interrupted calls; bytes
/// already accepted by the descriptor are never sent twice. A write to a pipe whose reader has gone
/// fails with EPIPE instead of raising SIGPIPE. Reading retries interrupted calls; end of file and
/// other errors read as end of file.
class systembuf : public std::streambuf {
public:
  static constexpr std::size_t default_buffer_size = 8192;

  explicit systembuf(int fd, std::size_t buffer_size = default_buffer_size);
  ~systembuf() override;
  systembuf(systembuf const&) = delete;
  systembuf& operator=(systembuf const&) = delete;

protected:
  /// Writes all pending bytes; -1 on failure, with only the unsent bytes left pending.
  int sync() override;
  int_type underflow() override;
  int_type overflow(int_type c) override;

private:
  int fd_;
  std::size_t size_;
  std::unique_ptr<char[]> read_buffer_;
  std::unique_ptr<char[]> write_buffer_;
};

}  // namespace v1_posix_mfd1024
}  // namespace qarn_boost::process
