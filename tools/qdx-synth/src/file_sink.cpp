/*
 * Writes one binary file through a buffered C stream: the constructor creates or truncates it,
 * write() counts accepted bytes, and close() is the only step that reports flush errors, since the
 * destructor ignores them.
 */
#include "file_sink.hpp"

#include <stdexcept>

namespace qdxsynth::detail {

FileSink::FileSink(const std::filesystem::path& path) : path_(path) {
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    throw std::runtime_error("cannot create " + path.string());
  }
  // Must precede all other stream operations.
  std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
}

FileSink::~FileSink() {
  if (file_ != nullptr) {
    std::fclose(file_);
  }
}

void FileSink::write(std::span<const std::uint8_t> bytes) {
  if (file_ == nullptr) {
    throw std::runtime_error("write to closed file " + path_.string());
  }
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    throw std::runtime_error("cannot write " + path_.string());
  }
  offset_ += bytes.size();
}

void FileSink::close() {
  if (file_ == nullptr) {
    return;
  }
  // Both results are collected before throwing, so the handle is released either way.
  const bool flushed = std::fflush(file_) == 0;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!flushed || !closed) {
    throw std::runtime_error("cannot write " + path_.string());
  }
}

}  // namespace qdxsynth::detail
