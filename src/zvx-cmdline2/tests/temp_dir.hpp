#pragma once

#include <boost/filesystem.hpp>

#include <fstream>
#include <iterator>
#include <string>

namespace zvx_test {

/// A fresh folder under the system's temporary folder, removed with its contents at the end.
class TempDir {
public:
  TempDir() : path_(boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("zvx-entry-%%%%-%%%%-%%%%")) {
    boost::filesystem::create_directories(path_);
  }
  ~TempDir() {
    boost::system::error_code ec;
    boost::filesystem::remove_all(path_, ec);
  }
  TempDir(TempDir const&) = delete;
  TempDir& operator=(TempDir const&) = delete;

  boost::filesystem::path const& path() const { return path_; }
  std::string file(std::string const& name) const { return (path_ / name).string(); }

private:
  boost::filesystem::path path_;
};

inline std::string readFile(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(std::string const& path, std::string const& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

}  // namespace zvx_test
