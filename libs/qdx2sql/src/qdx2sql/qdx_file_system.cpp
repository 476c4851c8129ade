#include "qdx2sql/qdx_file_system.hpp"

#include <boost/filesystem/operations.hpp>

#include <fstream>

namespace qarn::io {

boost::filesystem::file_status QdxFileSystem::status(const boost::filesystem::path& path) const {
  return boost::filesystem::status(path);
}

std::unique_ptr<std::istream> QdxFileSystem::openForReading(const boost::filesystem::path& path) const {
  auto in = std::make_unique<std::ifstream>(path.string(), std::ios::binary);
  if (!in->is_open()) return nullptr;
  return in;
}

const QdxFileSystem& QdxFileSystem::real() {
  static const QdxFileSystem fileSystem;
  return fileSystem;
}

}  // namespace qarn::io
