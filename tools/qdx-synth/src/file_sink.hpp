#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>

namespace qdxsynth::detail {

/// A binary output file written front to back, with its current size and checked writes.
class FileSink {
 public:
  explicit FileSink(const std::filesystem::path& path);
  ~FileSink();
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;

  /// Appends bytes; throws std::runtime_error naming the file when the write fails.
  void write(std::span<const std::uint8_t> bytes);
  std::uint64_t offset() const { return offset_; }
  /// Flushes and closes; throws when that fails.
  void close();

 private:
  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
  std::uint64_t offset_ = 0;
};

}  // namespace qdxsynth::detail
