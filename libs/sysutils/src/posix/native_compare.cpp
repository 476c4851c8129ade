#include <qarn/sys/filesystem.hpp>

namespace qarn::sys {

namespace fs = boost::filesystem;

int nativeCompare(const fs::path& a, const fs::path& b) {
  return a.compare(b);
}

bool nativeEquals(const fs::path& a, const fs::path& b) {
  return nativeCompare(a, b) == 0;
}

}  // namespace qarn::sys
