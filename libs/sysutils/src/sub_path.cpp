/*
 * Finds the last place where the elements of one path occur in a row inside another, and returns
 * the path up to that run with an extension joined on.
 */
#include <qarn/sys/filesystem.hpp>

#include <vector>

namespace qarn::sys {

namespace fs = boost::filesystem;

fs::path extendLastSubPathOf(const fs::path& base, const fs::path& subPath, const fs::path& extension) {
  const std::vector<fs::path> baseElements(base.begin(), base.end());
  const std::vector<fs::path> subElements(subPath.begin(), subPath.end());
  // The size check also keeps the unsigned subtraction below from wrapping around.
  if (baseElements.empty() || subElements.empty() || subElements.size() > baseElements.size()) {
    return {};
  }
  // The run that ends latest wins: search from the end towards the start.
  for (std::size_t start = baseElements.size() - subElements.size() + 1; start-- > 0;) {
    bool match = true;
    for (std::size_t i = 0; i < subElements.size() && match; ++i) {
      match = baseElements[start + i].compare(subElements[i]) == 0;
    }
    if (match) {
      fs::path result;
      for (std::size_t i = 0; i < start; ++i) {
        result /= baseElements[i];
      }
      // Base elements behind the run are dropped: base a/b/c/b/d with subPath b and extension x
      // matches at start 3 and gives a/b/c/b/x.
      result /= subPath / extension;
      return result;
    }
  }
  return {};
}

}  // namespace qarn::sys
