#pragma once

#include <cstddef>
#include <cstdio>
#include <map>
#include <string>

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

  explicit VariableReader(std::string const& path);

  /// The value as a base-10 integer by the rules of strtol (leading blanks skipped, the longest
  /// numeric prefix, 0 without digits), its low 32 bits. A missing key throws std::runtime_error
  /// "VariableReader: key not found: " followed by the key.
  int getInt(std::string const& key) const;

  /// The value as a floating-point number by the rules of strtod; a missing key as getInt.
  double getDouble(std::string const& key) const;

  std::map<std::string, std::string> values;
  /// True when the file was opened and read.
  bool fileRead = false;
  /// True when the path names something other than a regular file (nothing was read).
  bool notRegularFile = false;

private:
  std::string const& valueOf(std::string const& key) const;
  void readLines(std::FILE* file);
  void addLine(std::string const& line);
};

}  // namespace qarn::algorithm::timsclustering
