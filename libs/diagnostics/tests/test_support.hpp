#pragma once

#include <qarn/test_support/temp_dir.hpp>

#include <boost/filesystem.hpp>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace qarn::diag::test {

/// A fresh directory removed with everything in it at the end of the scope.
class TempDir : public qarn::test_support::TempDir {
public:
  TempDir() : qarn::test_support::TempDir("qarn-diag") {}
};

inline void write_file(boost::filesystem::path const& file, std::string const& text, bool executable) {
  qarn::test_support::writeFile(file.string(), text);
  ::chmod(file.c_str(), executable ? 0755 : 0644);
}

inline std::string read_file(boost::filesystem::path const& file) { return qarn::test_support::readFile(file.string()); }

inline std::vector<std::string> split_lines(std::string const& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline std::size_t count_of(std::string const& text, std::string const& needle) {
  std::size_t n = 0;
  for (auto pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos + needle.size())) ++n;
  return n;
}

/// True when this process has no child at all, running or unreaped.
inline bool no_children_left() { return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

/// A stand-in for addr2line: a shell script (builtins only: the child gets no PATH) that logs each
/// start (its module argument) to "starts" and answers every address line with two lines.
/// Fixed answers for a few small addresses exercise the protocol; any other address X is answered
/// with "fn_X" and "/fake/X.cpp:42".
class FakeAddr2line {
public:
  FakeAddr2line() {
    write_file(script(),
               "#!/bin/sh\n"
               "echo \"$2\" >> '" + starts_file().string() + "'\n"
               "while read -r addr; do\n"
               "  case \"$addr\" in\n"
               "    10) echo '?''?'; echo '?''?:0' ;;\n"
               "    20) echo 'realFunction'; echo '/src/real.cpp:57' ;;\n"
               "    22) echo 'secondAnswer'; echo '/src/real.cpp:99' ;;\n"
               "    30) echo 'remarked'; echo '/src/a.cpp:120 (discriminator 3)' ;;\n"
               "    40) echo 'noSeparator'; echo 'no separator here' ;;\n"
               "    50) echo 'zero'; echo '/src/zero.cpp:0' ;;\n"
               "    60) exit 0 ;;\n"
               "    70) echo 'half'; exit 0 ;;\n"
               "    80) read -r never ;;\n"
               "    *) echo \"fn_$addr\"; echo \"/fake/$addr.cpp:42\" ;;\n"
               "  esac\n"
               "done\n",
               true);
  }

  boost::filesystem::path script() const { return dir_.path() / "addr2line"; }
  boost::filesystem::path starts_file() const { return dir_.path() / "starts"; }
  /// Module argument of every start so far, in order.
  std::vector<std::string> starts() const { return split_lines(read_file(starts_file())); }

private:
  TempDir dir_;
};

}  // namespace qarn::diag::test
