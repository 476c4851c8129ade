#pragma once

#include <cstdint>
#include <streambuf>
#include <string>
#include <vector>

namespace qarn::io {

/// A read-only stream buffer over one file that keeps a window of the file in memory and serves
/// seeks into that window without a system call. The older-format readers seek before almost
/// every block and sub-block; a file stream drops its buffer and calls the system on each seek,
/// which costs more than the reading itself. Reads use positioned reads, so the buffer's own
/// position is the only file position there is.
class BufferedFileBuf : public std::streambuf {
 public:
  static constexpr std::size_t kWindowBytes = 64 * 1024;

  BufferedFileBuf() = default;
  ~BufferedFileBuf() override;
  BufferedFileBuf(const BufferedFileBuf&) = delete;
  BufferedFileBuf& operator=(const BufferedFileBuf&) = delete;

  /// Opens `path` for reading; false when it cannot be opened or its size cannot be read.
  bool open(const std::string& path);

  /// Makes the window hold the file from `start` on, as far as `bytes`, the window and the file
  /// reach, unless it holds that range already; the position of the next character stays. A block
  /// whose parts are then read in any order costs one system call, where reading a later part
  /// first would start the window there and the earlier part would need a second one.
  void hold(std::uint64_t start, std::uint64_t bytes);

 protected:
  int_type underflow() override;
  std::streamsize xsgetn(char* s, std::streamsize n) override;
  pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
  pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

 private:
  /// The file position of the next character.
  std::uint64_t position() const;

  int fd_ = -1;
  std::uint64_t fileSize_ = 0;
  std::vector<char> window_;
  /// The file position of the window's first byte.
  std::uint64_t windowStart_ = 0;
};

}  // namespace qarn::io
