#pragma once

#include <string>

namespace qarn::io::qdx2sql {

/// Creates the file a new cache is built into: exclusively (an existing entry of that name, a
/// link too, is never opened), without following links, mode 0600. Creating it is also the test
/// whether a directory can take a cache. The placement uses `real()`; tests hand in a variant that
/// fails for one directory, which permissions cannot do for the superuser.
class CacheFileCreation {
 public:
  virtual ~CacheFileCreation() = default;

  /// An open descriptor on the new empty file, or -1 with errno set (EEXIST when the name is
  /// taken).
  virtual int createExclusively(const std::string& path) const;

  /// The file system itself.
  static const CacheFileCreation& real();
};

}  // namespace qarn::io::qdx2sql
