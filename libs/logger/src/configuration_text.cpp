/*
 * Loads a configuration file into a bounded buffer and, separately, finds out how deeply the
 * elements of an XML text nest. readConfigurationFile works on one descriptor from open to close:
 * it checks type and size, reads until end of file, and reports each system call failure as an
 * outcome. nestsDeeperThan walks the text once and jumps over each construct with the helpers
 * after and closingAngle. In those helpers npos means that the construct never ends, which stops
 * the scan with false.
 */
#include "configuration_text.hpp"

#include <qarn/sys/configuration_files.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace qarn::logging::impl {

namespace {

// Closes the descriptor on every way out of readConfigurationFile, including an exception from
// growing the buffer. Copying is deleted because two owners would close the same number twice, and
// the second close could hit a descriptor opened meanwhile.
class FileDescriptor {
public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(FileDescriptor const&) = delete;
  FileDescriptor& operator=(FileDescriptor const&) = delete;
  int get() const { return fd_; }

private:
  int fd_;
};

ConfigurationText refused(ConfigurationText::Outcome outcome) {
  ConfigurationText result;
  result.outcome = outcome;
  return result;
}

bool startsWith(std::string_view text, std::size_t at, std::string_view prefix) {
  return text.compare(at, prefix.size(), prefix) == 0;
}

// Position just after `terminator` at or after `from`; npos when it never comes.
std::size_t after(std::string_view text, std::size_t from, std::string_view terminator) {
  std::size_t const at = text.find(terminator, from);
  return at == std::string_view::npos ? at : at + terminator.size();
}

// Position of the '>' that closes a tag or declaration whose text starts at `from`, skipping
// quoted values; with `brackets`, also the '>' inside [ ] (the internal subset of <!DOCTYPE>).
std::size_t closingAngle(std::string_view text, std::size_t from, bool brackets) {
  int depth = 0;
  // Holds the quote character that opened the value, so an apostrophe inside double quotes does
  // not end it.
  char quote = 0;
  for (std::size_t i = from; i < text.size(); ++i) {
    char const c = text[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (brackets && c == '[') {
      ++depth;
    } else if (brackets && c == ']') {
      --depth;
    } else if (c == '>' && depth <= 0) {
      return i;
    }
  }
  return std::string_view::npos;
}

}  // namespace

ConfigurationText readConfigurationFile(std::string const& path) {
  using Outcome = ConfigurationText::Outcome;
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return refused(Outcome::cannotOpen);
  struct stat st {};
  // Asks the open descriptor, not the path, so type and size belong to the very file that is read,
  // even if the path is replaced meanwhile.
  if (::fstat(fd.get(), &st) != 0) return refused(Outcome::readFailed);
  if (!S_ISREG(st.st_mode)) return refused(Outcome::notRegular);
  constexpr std::uintmax_t cap = qarn::sys::maxConfigurationFileSize;
  if (static_cast<std::uintmax_t>(st.st_size) > cap) return refused(Outcome::tooLarge);

  ConfigurationText result;
  result.text.resize(static_cast<std::size_t>(st.st_size));
  std::size_t used = 0;
  for (;;) {
    // Room for one byte more than the cap shows a file that grew past it.
    if (used == result.text.size()) {
      if (used > cap) return refused(Outcome::tooLarge);
      // Growing here also keeps the read size above zero, since a read of zero bytes returns 0 and
      // would pass for end of file. A 10-byte file fills its buffer, gets 4106 bytes of room (or
      // cap + 1 if smaller), reads 0 and is cut back to 10.
      result.text.resize(static_cast<std::size_t>(std::min<std::uintmax_t>(cap + 1, used + 4096)));
    }
    ssize_t const n = ::read(fd.get(), result.text.data() + used, result.text.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return refused(Outcome::readFailed);
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  if (used > cap) return refused(Outcome::tooLarge);
  result.text.resize(used);
  result.outcome = Outcome::read;
  return result;
}

std::string refusalText(ConfigurationText::Outcome outcome) {
  using Outcome = ConfigurationText::Outcome;
  switch (outcome) {
    case Outcome::read: return "read";
    case Outcome::cannotOpen: return "cannot be opened";
    case Outcome::notRegular: return "not a regular file";
    case Outcome::tooLarge: return "larger than " + std::to_string(qarn::sys::maxConfigurationFileSize) + " bytes";
    case Outcome::readFailed: return "read error";
  }
  return "unknown";
}

bool nestsDeeperThan(std::string_view xml, std::size_t limit) {
  std::size_t depth = 0;
  std::size_t i = 0;
  while (i < xml.size()) {
    if (xml[i] != '<') {
      ++i;
      continue;
    }
    // Comments and CDATA must be tested before the plain "<!" branch, which would match them too.
    if (startsWith(xml, i, "<!--")) {
      i = after(xml, i + 4, "-->");
    } else if (startsWith(xml, i, "<![CDATA[")) {
      i = after(xml, i + 9, "]]>");
    } else if (startsWith(xml, i, "<?")) {
      i = after(xml, i + 2, "?>");
    } else if (startsWith(xml, i, "<!")) {
      std::size_t const end = closingAngle(xml, i + 2, true);
      // npos is passed on unchanged because npos + 1 wraps to 0 and would restart the scan at the
      // beginning.
      i = end == std::string_view::npos ? end : end + 1;
    } else if (startsWith(xml, i, "</")) {
      // depth is unsigned, so a stray end tag must not take it below zero.
      if (depth > 0) --depth;
      i = after(xml, i + 2, ">");
    } else {
      // A start tag: one level deeper unless it closes itself ("/>"). Attribute values may
      // hold '>' and '/' inside their quotes.
      if (++depth > limit) return true;
      std::size_t const end = closingAngle(xml, i + 1, false);
      if (end == std::string_view::npos) return false;
      if (xml[end - 1] == '/') --depth;
      i = end + 1;
    }
    if (i == std::string_view::npos) return false;  // unterminated: the XML reader refuses it
  }
  return false;
}

}  // namespace qarn::logging::impl
