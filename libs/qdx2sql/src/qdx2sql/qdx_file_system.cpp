/*
 * Implements the default file access with Boost.Filesystem for the status and a stream over
 * BufferedFileBuf for reading.
 */
#include "qdx2sql/qdx_file_system.hpp"

#include "qdx2sql/buffered_file_buf.hpp"

#include <boost/filesystem/operations.hpp>

#include <istream>

namespace qarn::io {

boost::filesystem::file_status QdxFileSystem::status(const boost::filesystem::path& path) const {
  return boost::filesystem::status(path);
}

namespace {

/// An input stream that owns its buffered file.
class BufferedFileStream : public std::istream {
 public:
  // The base class is constructed before buffer_, so it starts without a buffer; rdbuf then
  // installs the finished member and clears the badbit that the null buffer had set.
  BufferedFileStream() : std::istream(nullptr) { rdbuf(&buffer_); }
  bool open(const std::string& path) { return buffer_.open(path); }

 private:
  BufferedFileBuf buffer_;
};

}  // namespace

std::unique_ptr<std::istream> QdxFileSystem::openForReading(const boost::filesystem::path& path) const {
  auto in = std::make_unique<BufferedFileStream>();
  if (!in->open(path.string())) return nullptr;
  return in;
}

// Created on the first call and shared from then on, so references kept from default arguments
// stay valid.
const QdxFileSystem& QdxFileSystem::real() {
  static const QdxFileSystem fileSystem;
  return fileSystem;
}

}  // namespace qarn::io
