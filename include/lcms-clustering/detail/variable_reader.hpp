#pragma once

#include <lcms-clustering/detail/throw_functions.hpp>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qarn::algorithm::timsclustering {

/// The key=value lines of a tuning file.
///
/// Lines end at a line feed and are read into a buffer of 100,000 characters: a line of more
/// than 99,999 characters ends the reading (it and every later line are not used), and every
/// read that takes more than 99,998 characters, its line feed included, writes "buffer too
/// small !!!" to standard output. A line starting with '#' is a comment, a line without '=' is
/// ignored; otherwise the key is the text before the first '=' and the value everything after
/// it, neither trimmed. A later line replaces an earlier one of the same key.
///
/// Only a regular file is read: the path is opened without waiting (a FIFO without writer opens
/// at once) and checked on the open descriptor, so a FIFO, device or folder never blocks the
/// reader and is reported as notRegularFile.
class VariableReader {
public:
  static constexpr std::size_t bufferSize = 100000;

  explicit VariableReader(std::string const& path) {
    int const fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      notRegularFile = true;
      ::close(fd);
      return;
    }
    std::FILE* file = ::fdopen(fd, "r");
    if (file == nullptr) {
      ::close(fd);
      return;
    }
    readLines(file);
    std::fclose(file);
    fileRead = true;
  }

  /// The value as a base-10 integer by the rules of strtol (leading blanks skipped, the longest
  /// numeric prefix, 0 without digits), its low 32 bits. A missing key throws std::runtime_error
  /// "VariableReader: key not found: " followed by the key.
  int getInt(std::string const& key) const {
    return static_cast<int>(std::strtol(valueOf(key).c_str(), nullptr, 10));
  }

  /// The value as a floating-point number by the rules of strtod; a missing key as getInt.
  double getDouble(std::string const& key) const { return std::strtod(valueOf(key).c_str(), nullptr); }

  std::map<std::string, std::string> values;
  /// True when the file was opened and read.
  bool fileRead = false;
  /// True when the path names something other than a regular file (nothing was read).
  bool notRegularFile = false;

private:
  std::string const& valueOf(std::string const& key) const {
    auto const it = values.find(key);
    if (it == values.end()) throwRuntime("VariableReader: key not found: " + key);
    return it->second;
  }

  void readLines(std::FILE* file) {
    std::string line;
    line.reserve(256);
    for (;;) {
      // One read: up to bufferSize - 1 characters, ended by a line feed (taken, not stored),
      // the end of the file, or a full buffer (a failed read).
      line.clear();
      std::size_t taken = 0;
      bool ended = false;
      bool failed = false;
      int c = 0;
      for (;;) {
        c = std::getc(file);
        if (c == EOF) break;
        ++taken;
        if (c == '\n') {
          ended = true;
          break;
        }
        line.push_back(static_cast<char>(c));
        if (line.size() == bufferSize - 1) {
          int const next = std::getc(file);
          if (next == '\n') {
            ++taken;
            ended = true;
          } else if (next != EOF) {
            failed = true;
          }
          break;
        }
      }
      if (taken > bufferSize - 2) std::cout << "buffer too small !!!" << std::endl;
      if (failed || taken == 0) return;
      addLine(line);
      if (!ended) return;
    }
  }

  void addLine(std::string const& line) {
    if (!line.empty() && line.front() == '#') return;
    auto const eq = line.find('=');
    if (eq == std::string::npos) return;
    values[line.substr(0, eq)] = line.substr(eq + 1);
  }
};

}  // namespace qarn::algorithm::timsclustering
