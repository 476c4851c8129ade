#pragma once

#include "qdx2sql/qdx_file_system.hpp"

#include <qarn/logging/logger.hpp>

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <istream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace qarn::io {

class BufferedFileBuf;

/// The reader through which every block of an older-format file is read: a binary input stream
/// on one file with a walk position, checked reads and seeks, and error reports that give the
/// stream's state.
///
/// Sizes taken from the file are checked against the bytes the file holds before anything is
/// allocated for them (`readValues`), and the walk rejects block sizes that would not advance it
/// or that run past the end of the file, so every walk ends on any input. A seek clears the
/// stream's error state first, so a reader stays usable after a failed read.
///
/// Errors are Qdx2SqlFileFormatError; the file is attached to them by `guarded`, which the
/// walks and the readers of blocks by position call once per file operation.
class QDXBlockedReader {
 public:
  /// Resolves `path` with checkAndGetQdxPath and opens the file; a file that cannot be opened
  /// throws Qdx2SqlCannotOpenFileError "Can't open file: <path>".
  explicit QDXBlockedReader(const boost::filesystem::path& path, const QdxFileSystem& fs = QdxFileSystem::real());
  ~QDXBlockedReader();
  QDXBlockedReader(const QDXBlockedReader&) = delete;
  QDXBlockedReader& operator=(const QDXBlockedReader&) = delete;

  /// Reads exactly n bytes at the stream position.
  void read(void* buffer, std::uint64_t n);
  /// Replaces `out` by `count` values of T read at the stream position; a count whose bytes the
  /// rest of the file does not hold fails as a read past the end, before anything is allocated.
  template <class T>
  void readValues(std::vector<T>& out, std::uint64_t count);
  /// Asks the stream's buffer, when it keeps a window of the file (the real file system's does), to
  /// hold the `bytes` from `start` on (BufferedFileBuf::hold); the stream position stays. Other
  /// streams ignore it.
  void holdInBuffer(std::uint64_t start, std::uint64_t bytes);
  /// Moves the stream to an absolute position, clearing its error state first.
  void SeekFromBeg(std::uint64_t position);
  /// Moves the stream by a signed distance from its position.
  void skip(std::int64_t distance);
  /// The stream position.
  std::uint64_t tell();

  /// One step of a block walk from the walk position: 0 at the end of the walk (end of file,
  /// end block, or a container holding nothing), else the size of the current block's data with
  /// the stream at the block's start (plain block) or at the wrapped data (container).
  std::uint64_t currentBlock();

  /// Throws Qdx2SqlFileFormatError "Error while <what>: eof=.. fail=.. bad=.. tellg=..
  /// current_pos=..".
  [[noreturn]] void readError(const std::string& what);

  std::uint64_t currentPos() const { return currentPos_; }
  void setCurrentPos(std::uint64_t position) { currentPos_ = position; }
  std::uint64_t currentBlockSize() const { return blockSize_; }
  /// Moves the walk position behind the current block.
  void advance() { currentPos_ += blockSize_; }

  std::uint64_t fileSize() const { return fileSize_; }
  const boost::filesystem::path& path() const { return path_; }

  /// Runs f; an exception that leaves it carries this reader's file path.
  template <class F>
  decltype(auto) guarded(F&& f) const {
    try {
      return std::forward<F>(f)();
    } catch (...) {
      rethrowWithFilePath();
    }
  }
  /// Call only inside a catch handler: rethrows the exception in flight with the file attached.
  [[noreturn]] void rethrowWithFilePath() const;

 private:
  /// Fails as a read of `bytes` past the end when fewer bytes follow the stream position.
  void requireRemaining(std::uint64_t bytes);

  logging::Logger logger_;
  boost::filesystem::path path_;
  std::unique_ptr<std::istream> in_;
  /// The stream's buffer when it is a BufferedFileBuf, else null.
  BufferedFileBuf* window_ = nullptr;
  std::uint64_t fileSize_ = 0;
  std::uint64_t currentPos_ = 0;
  std::uint64_t blockSize_ = 0;
};

template <class T>
void QDXBlockedReader::readValues(std::vector<T>& out, std::uint64_t count) {
  const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max() / sizeof(T);
  const std::uint64_t bytes = count > limit ? std::numeric_limits<std::uint64_t>::max() : count * sizeof(T);
  requireRemaining(bytes);
  out.resize(static_cast<std::size_t>(count));
  read(out.data(), bytes);
}

}  // namespace qarn::io
