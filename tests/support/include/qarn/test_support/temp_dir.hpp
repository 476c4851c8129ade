#pragma once

#include <boost/filesystem.hpp>

#include <fstream>
#include <iterator>
#include <string>

namespace qarn::test_support {

/// A fresh, uniquely named folder below the temporary folder, removed with everything in it
/// at the end of its scope. Shared by the tests of every component.
class TempDir {
public:
  explicit TempDir(std::string const& prefix = "qarn-test")
      : path_(boost::filesystem::temp_directory_path() / boost::filesystem::unique_path(prefix + "-%%%%-%%%%-%%%%")) {
    boost::filesystem::create_directories(path_);
  }
  ~TempDir() {
    boost::system::error_code ec;
    boost::filesystem::remove_all(path_, ec);
  }
  TempDir(TempDir const&) = delete;
  TempDir& operator=(TempDir const&) = delete;

  boost::filesystem::path const& path() const { return path_; }
  /// The path of `name` inside the folder, as text.
  std::string file(std::string const& name) const { return (path_ / name).string(); }

private:
  boost::filesystem::path path_;
};

/// The whole content of a file, or an empty text when it cannot be read.
inline std::string readFile(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// Replaces the content of a file with `text`.
inline void writeFile(std::string const& path, std::string const& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

}  // namespace qarn::test_support
