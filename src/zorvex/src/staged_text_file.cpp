#include <zorvex/algos/staged_text_file.hpp>

#include <qarn/diag/throw.hpp>

#include <boost/filesystem/operations.hpp>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <unistd.h>
#include <utility>

namespace qarn::zvx {

StagedTextFile::StagedTextFile(std::string outputName) : file_(std::move(outputName)) {
  fd_ = file_.createExclusively();
}

StagedTextFile::~StagedTextFile() { discard(); }

void StagedTextFile::fail(std::string const& what, int error) {
  std::string const reason = error != 0 ? std::strerror(error) : "unknown error";
  discard();
  QARN_THROW(std::runtime_error("Couldn't " + what + " output file '" + file_.outputName() + "': " + reason));
}

void StagedTextFile::write(std::string_view text) {
  if (fd_ < 0) fail("write", EBADF);
  char const* data = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t const written = ::write(fd_, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      fail("write", errno);
    }
    if (written == 0) fail("write", EIO);
    data += written;
    left -= static_cast<std::size_t>(written);
  }
}

void StagedTextFile::finish() {
  if (finished_) return;
  if (fd_ < 0) fail("finish", EBADF);
  if (::fsync(fd_) != 0) fail("flush", errno);
  int const fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) fail("close", errno);
  finished_ = true;
}

void StagedTextFile::commit() {
  finish();
  try {
    file_.commit();
  } catch (boost::filesystem::filesystem_error const& e) {
    fail("rename the finished temporary file '" + file_.temporaryName() + "' to the", e.code().value());
  }
}

void StagedTextFile::closeDescriptor() noexcept {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

void StagedTextFile::discard() noexcept {
  closeDescriptor();
  file_.discard();
}

}  // namespace qarn::zvx
