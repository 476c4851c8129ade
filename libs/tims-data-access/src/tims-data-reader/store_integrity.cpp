/*
 * Runs SQLite's quick check on a database file and remembers in a process-wide set which file
 * states have passed. One mutex guards the set; both are function-local statics, so their first
 * use from several threads is synchronised.
 */
#include "store_integrity.hpp"

#include <tims-data-reader/file_path_info.hpp>

#include <qarn/diag/throw.hpp>
#include <sqlite/cppsqlite_quick_check.hpp>

#include <sys/stat.h>

#include <mutex>
#include <set>
#include <stdexcept>
#include <tuple>

namespace qarn::io::tims {

namespace {

/// A file as it was checked: path, size and modification time.
using CheckedFile = std::tuple<std::string, long long, long long, long long>;

std::mutex& checkedMutex() {
  static std::mutex mutex;
  return mutex;
}

std::set<CheckedFile>& checkedFiles() {
  static std::set<CheckedFile> files;
  return files;
}

}  // namespace

void checkStoreIntact(CppSQLite3DB& db, const std::string& path) {
  struct stat status {};
  // When stat fails there is no usable key, so the file is checked on every call and never
  // recorded.
  const bool known = ::stat(path.c_str(), &status) == 0;
  const CheckedFile file{path, static_cast<long long>(status.st_size), static_cast<long long>(status.st_mtim.tv_sec),
                         static_cast<long long>(status.st_mtim.tv_nsec)};
  if (known) {
    std::lock_guard<std::mutex> lock(checkedMutex());
    if (checkedFiles().count(file) != 0) return;
  }
  // The lock is not held during this long read: two threads may check the same file at once, and
  // the set ignores the second insert.
  if (const auto damage = cppsqlite::quickCheckDamage(db, path)) {
    QARN_THROW(boost::enable_error_info(std::runtime_error(*damage)) << FilePathInfo(path));
  }
  if (known) {
    std::lock_guard<std::mutex> lock(checkedMutex());
    checkedFiles().insert(file);
  }
}

}  // namespace qarn::io::tims
