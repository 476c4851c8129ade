/*
 * Deletes the registered files, then the directory, when destroyed while armed. Files go first
 * because remove fails on a filled directory; errors are swallowed since a destructor must not
 * throw.
 */
#include <synthcommon/generation_cleanup.hpp>

namespace synthcommon {
namespace fs = std::filesystem;

GenerationCleanup::~GenerationCleanup() {
  if (!armed_) {
    return;
  }
  std::error_code ignored;
  for (const auto& f : files_) {
    fs::remove(f, ignored);
  }
  if (!directory_.empty()) {
    fs::remove(directory_, ignored);  // only when empty
  }
}

void GenerationCleanup::file(fs::path p) { files_.push_back(std::move(p)); }

void GenerationCleanup::directory(fs::path p) { directory_ = std::move(p); }

}  // namespace synthcommon
