/*
 * Steps through one file block by block. currentBlock seeks to the walk position, decodes the
 * header there, checks the stored size against the file and records it; adding that size to the
 * walk position leads to the next block. The walk position is kept apart from the stream position,
 * so a caller may read or seek anywhere between two steps. Failed reads, seeks and size checks go
 * through readError, which reports the stream's flags and both positions.
 */
#include "qdx2sql/qdx_blocked_reader.hpp"

#include "qdx2sql/buffered_file_buf.hpp"
#include "qdx2sql/hex_text.hpp"
#include "qdx2sql/qdx_path.hpp"
#include "qdx2sql/resource_header.hpp"

#include <qdx2sql/qdx2sql_errors.hpp>

#include <tims-data-reader/file_path_info.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <array>

namespace qarn::io {

using logging::Level;
using logging::LoggerStream;
using QARN::io::QDX::ResourceHeader;
namespace ResourceType = QARN::io::QDX::ResourceType;

namespace {

/// Bytes of a container's prefix and of the data a walk step leaves out of its size.
constexpr std::uint64_t kContainerPrefixBytes = 12;
// A container stored with size 48 is reported as 24 bytes of data; one stored with exactly 24 is
// reported as 0, which ends a walk.
constexpr std::uint64_t kContainerOverhead = 24;

}  // namespace

QDXBlockedReader::QDXBlockedReader(const boost::filesystem::path& path, const QdxFileSystem& fs)
    : logger_(logging::Logger::getLogger("qarn.io.qdx2sql.qdxblockedreader")) {
  // path_ is still empty while the path is being resolved, so guarded would attach nothing useful;
  // this handler attaches the path as the caller gave it.
  try {
    path_ = checkAndGetQdxPath(path, fs);
  } catch (...) {
    tims::rethrowWithFilePath(path.string());
  }
  guarded([&] {
    in_ = fs.openForReading(path_);
    if (!in_ || !*in_) QARN_THROW(Qdx2SqlCannotOpenFileError("Can't open file: " + path_.string()));
    in_->seekg(0, std::ios::end);
    // Kept signed until checked: tellg returns -1 on failure, which as an unsigned size would
    // defeat the later bounds checks.
    const std::streamoff end = in_->tellg();
    in_->seekg(0, std::ios::beg);
    if (end < 0 || in_->fail()) QARN_THROW(Qdx2SqlCannotOpenFileError("Can't open file: " + path_.string()));
    fileSize_ = static_cast<std::uint64_t>(end);
  });
  // Borrowed, not owned: the buffer lives as long as in_. The cast gives null for another kind of
  // buffer, which turns holdInBuffer into a no-op.
  window_ = dynamic_cast<BufferedFileBuf*>(in_->rdbuf());
}

void QDXBlockedReader::holdInBuffer(std::uint64_t start, std::uint64_t bytes) {
  if (window_) window_->hold(start, bytes);
}

QDXBlockedReader::~QDXBlockedReader() = default;

void QDXBlockedReader::rethrowWithFilePath() const { tims::rethrowWithFilePath(path_.string()); }

void QDXBlockedReader::read(void* buffer, std::uint64_t n) {
  if (n == 0) return;
  // A count this large would change its value in the cast to streamsize, so it is turned into an
  // ordinary read past the end first.
  if (n > static_cast<std::uint64_t>(std::numeric_limits<std::streamsize>::max())) {
    requireRemaining(n);
  }
  in_->read(static_cast<char*>(buffer), static_cast<std::streamsize>(n));
  if (!*in_) readError("reading " + std::to_string(n) + " bytes");
}

// A failed stream tells -1 and is treated as standing at the end, so even one byte is refused. At
// position 90 of a 100-byte file, 10 bytes pass and 11 throw.
void QDXBlockedReader::requireRemaining(std::uint64_t bytes) {
  const std::streamoff at = in_->tellg();
  const std::uint64_t position = at < 0 ? fileSize_ : static_cast<std::uint64_t>(at);
  const std::uint64_t remaining = position < fileSize_ ? fileSize_ - position : 0;
  if (bytes > remaining) {
    // The state a read of these bytes would leave.
    in_->setstate(std::ios::eofbit | std::ios::failbit);
    readError("reading " + std::to_string(bytes) + " bytes");
  }
}

void QDXBlockedReader::SeekFromBeg(std::uint64_t position) {
  in_->clear();
  // The cast below would make such a position negative; setting failbit sends it through the same
  // error as a failed seek.
  if (position > static_cast<std::uint64_t>(std::numeric_limits<std::streamoff>::max())) {
    in_->setstate(std::ios::failbit);
  } else {
    in_->seekg(static_cast<std::streamoff>(position), std::ios::beg);
  }
  if (in_->fail()) readError("seeking to position " + std::to_string(position));
}

void QDXBlockedReader::skip(std::int64_t distance) {
  // Error flags are not cleared here, unlike in SeekFromBeg, so a stream that has already failed
  // throws.
  in_->seekg(static_cast<std::streamoff>(distance), std::ios::cur);
  if (in_->fail()) readError("skipping " + std::to_string(distance) + " bytes");
}

std::uint64_t QDXBlockedReader::tell() {
  const std::streamoff at = in_->tellg();
  if (at < 0) readError("telling the stream position");
  return static_cast<std::uint64_t>(at);
}

std::uint64_t QDXBlockedReader::currentBlock() {
  SeekFromBeg(currentPos_);
  LoggerStream(logger_, Level::TRACE) << "We're now at position 0x" << hexText(currentPos_);
  if (currentPos_ == fileSize_) return 0;

  std::array<std::uint8_t, ResourceHeader::kBytes> bytes{};
  read(bytes.data(), bytes.size());
  const ResourceHeader header = ResourceHeader::decode(bytes.data());
  LoggerStream(logger_, Level::TRACE) << "Resource type = 0x" << hexText(header.type);

  if (header.type == ResourceType::kEndOfSequence) return 0;
  if (header.type == ResourceType::kContainer) {
    std::array<std::uint8_t, 4> word{};
    read(word.data(), word.size());
    // Little-endian, built byte by byte so the host's byte order does not matter: 10 01 00 00
    // (hex) gives 272.
    const std::uint64_t contained = std::uint64_t{word[0]} | std::uint64_t{word[1]} << 8 |
                                    std::uint64_t{word[2]} << 16 | std::uint64_t{word[3]} << 24;
    blockSize_ = contained;
    // Must come before the subtraction in the return, which would wrap to a huge size for a
    // smaller value.
    if (contained < kContainerOverhead) readError("verifying contained_data_size < 0");
    if (contained > fileSize_ - currentPos_) {
      readError("verifying contained_data_size: " + std::to_string(contained) +
                " bytes run past the end of the file (" + std::to_string(fileSize_) + " bytes)");
    }
    static_assert(kContainerPrefixBytes == ResourceHeader::kBytes + 4, "the stream is at the wrapped data");
    // The caller gets the data size, while blockSize_ keeps the full one for advance: for 272 this
    // returns 248 and the walk moves by 272.
    return contained - kContainerOverhead;
  }

  // Puts the stream back on the header, so that whoever handles a plain block can decode it from
  // its first byte.
  skip(-static_cast<std::int64_t>(ResourceHeader::kBytes));
  blockSize_ = header.size;
  // A size of 0 would leave the walk on the same block forever; 8, a bare header, is the smallest
  // size accepted.
  if (header.size < ResourceHeader::kBytes) {
    readError("verifying block size: " + std::to_string(header.size) + " bytes is less than its 8-byte header");
  }
  if (header.size > fileSize_ - currentPos_) {
    readError("verifying block size: " + std::to_string(header.size) + " bytes run past the end of the file (" +
              std::to_string(fileSize_) + " bytes)");
  }
  return header.size;
}

void QDXBlockedReader::readError(const std::string& what) {
  // The flags are copied before tellg is called, because tellg can itself set failbit on a stream
  // that has reached its end.
  const int eof = in_->eof() ? 1 : 0;
  const int fail = in_->fail() ? 1 : 0;
  const int bad = in_->bad() ? 1 : 0;
  const std::streamoff at = in_->tellg();
  const std::string text = "Error while " + what + ": eof=" + std::to_string(eof) + " fail=" + std::to_string(fail) +
                           " bad=" + std::to_string(bad) + " tellg=" + std::to_string(static_cast<long long>(at)) +
                           " current_pos=" + std::to_string(currentPos_);
  QARN_THROW(Qdx2SqlFileFormatError(text));
}

}  // namespace qarn::io
