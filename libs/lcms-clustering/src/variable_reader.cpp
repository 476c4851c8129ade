/*
 * Loads key=value lines from a regular file once, at construction, and answers lookups from the
 * resulting map. The constructor passes the open file to readLines, which cuts it into lines for
 * addLine; getInt and getDouble convert what valueOf finds. A file that cannot be opened raises no
 * exception there, but a later lookup of a missing key does.
 */
#include <lcms-clustering/detail/variable_reader.hpp>

#include <lcms-clustering/detail/throw_functions.hpp>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qarn::algorithm::timsclustering {

VariableReader::VariableReader(std::string const& path) {
  // O_NONBLOCK keeps the open from waiting on a FIFO without a writer, before fstat can check the
  // file type.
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

int VariableReader::getInt(std::string const& key) const {
  // Text without a leading number yields 0, and "12abc" yields 12.
  return static_cast<int>(std::strtol(valueOf(key).c_str(), nullptr, 10));
}

double VariableReader::getDouble(std::string const& key) const { return std::strtod(valueOf(key).c_str(), nullptr); }

std::string const& VariableReader::valueOf(std::string const& key) const {
  auto const it = values.find(key);
  if (it == values.end()) throwRuntime("VariableReader: key not found: " + key);
  return it->second;
}

void VariableReader::readLines(std::FILE* file) {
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
        // Looks one character ahead, so that a line filling the buffer exactly still counts as
        // complete when a line feed follows.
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

void VariableReader::addLine(std::string const& line) {
  if (!line.empty() && line.front() == '#') return;
  auto const eq = line.find('=');
  if (eq == std::string::npos) return;
  // The first equals sign divides, so "a=b=c" stores "b=c" under "a". A repeated key keeps the
  // last value.
  values[line.substr(0, eq)] = line.substr(eq + 1);
}

}  // namespace qarn::algorithm::timsclustering
