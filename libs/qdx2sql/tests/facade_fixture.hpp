#pragma once

// Opening generated acquisitions through the facade, with the cache-file creation that fails for
// one directory (the superuser can write into every directory, so permissions cannot show it).

#include "cache_fixture.hpp"

#include <qdx2sql/cache_file_creation.hpp>
#include <qdx2sql/qdx2sql.hpp>

#include <boost/filesystem/operations.hpp>

#include <cerrno>
#include <string>
#include <vector>

namespace facade_test {

/// Creation that fails with EACCES for every file in `directory`.
class DirectoryRefusingCreation : public qarn::io::qdx2sql::CacheFileCreation {
 public:
  explicit DirectoryRefusingCreation(std::string directory)
      : directory_(boost::filesystem::canonical(directory).string()) {}
  int createExclusively(const std::string& path) const override {
    if (boost::filesystem::canonical(boost::filesystem::path(path).parent_path()).string() == directory_) {
      errno = EACCES;
      return -1;
    }
    return CacheFileCreation::createExclusively(path);
  }

 private:
  std::string directory_;
};

inline qarn::io::Qdx2Sql::VariablesPrefs minimalPrefs(std::set<std::string> requested = {}) {
  qarn::io::Qdx2Sql::VariablesPrefs prefs;
  prefs.selection = 1;
  prefs.requestedVariables = std::move(requested);
  return prefs;
}

inline qarn::io::Qdx2Sql open(const std::string& path, qarn::io::Qdx2Sql::VariablesPrefs prefs = minimalPrefs(),
                              const qarn::io::qdx2sql::CacheFileCreation& creation =
                                  qarn::io::qdx2sql::CacheFileCreation::real()) {
  return qarn::io::Qdx2Sql(path, {}, std::move(prefs), creation);
}

/// The names of the directory's entries, sorted.
inline std::vector<std::string> entriesOf(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& e : boost::filesystem::directory_iterator(directory)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

/// The lines of the facade's own channel in a captured log.
inline std::string facadeLines(const std::string& log) {
  std::string out;
  std::size_t start = 0;
  while (start < log.size()) {
    std::size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(start, end - start);
    if (line.find("qarn.io.qdx2sql: ") != std::string::npos) out += line + "\n";
    start = end + 1;
  }
  return out;
}

/// The text of the exception `f` throws; "<none>" when it returns.
template <class F>
std::string errorOf(F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<none>";
}

}  // namespace facade_test
