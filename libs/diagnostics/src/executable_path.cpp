/*
 * Looks the path up under a mutex and caches it; a throwing lookup leaves the optional empty, so
 * no failure is cached.
 */
#include "executable_path.hpp"

#include <qarn/sys/locations.hpp>

#include <mutex>
#include <optional>

namespace qarn::diag::details {

std::string executable_path() {
  static std::mutex mutex;
  static std::optional<std::string> known;
  std::lock_guard<std::mutex> lock(mutex);
  if (!known) known = qarn::sys::executablePath().string();
  return *known;
}

}  // namespace qarn::diag::details
