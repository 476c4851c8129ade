#include <qdx2sql/cache_file_creation.hpp>

#include <fcntl.h>

namespace qarn::io::qdx2sql {

int CacheFileCreation::createExclusively(const std::string& path) const {
  return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

const CacheFileCreation& CacheFileCreation::real() {
  static const CacheFileCreation instance;
  return instance;
}

}  // namespace qarn::io::qdx2sql
