#pragma once

#include <boost/filesystem/file_status.hpp>
#include <boost/filesystem/path.hpp>

#include <istream>
#include <memory>

namespace qarn::io {

/// The two file-system services the older-format readers use: the status of a path and opening
/// a file for binary input. The readers use `real()`; tests hand in failing variants to reach
/// the cases that permissions cannot produce for the superuser.
class QdxFileSystem {
 public:
  virtual ~QdxFileSystem() = default;

  /// The status of `path`; throws the file-system library's error when it cannot be read (for a
  /// reason other than a missing entry).
  virtual boost::filesystem::file_status status(const boost::filesystem::path& path) const;
  /// A stream open on `path` for binary input, or null when the file cannot be opened.
  virtual std::unique_ptr<std::istream> openForReading(const boost::filesystem::path& path) const;

  /// The file system itself.
  static const QdxFileSystem& real();
};

}  // namespace qarn::io
