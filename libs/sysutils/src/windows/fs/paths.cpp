// The boost::filesystem::path forms of the Windows locations and comparisons over their
// wide-string cores; built with the Boost.Filesystem library of the full Windows build.
#include <qarn/sys/filesystem.hpp>
#include <qarn/sys/locations.hpp>
#include <qarn/sys/talvek_locations.hpp>

#include "../native_compare.hpp"
#include "../wide_locations.hpp"

#include <boost/system/system_error.hpp>
#include <boost/throw_exception.hpp>

#include <cerrno>

namespace qarn::sys {

namespace fs = boost::filesystem;

fs::path executablePath() { return fs::path(details::executable_path()); }

fs::path userHome() { return fs::path(details::user_home()); }

fs::path userDataHome() { return fs::path(details::user_data_home()); }

fs::path talvekSystemDataPath(bool flag, boost::system::error_code& ec) {
  return fs::path(details::system_data_path(flag, &ec));
}

fs::path talvekSystemDataPath(bool flag) { return fs::path(details::system_data_path(flag, nullptr)); }

// Nothing of this system reads the acquisition and method data folders: as on POSIX, they are
// not defined.
fs::path talvekAcqDataPath(boost::system::error_code& ec) {
  ec = boost::system::error_code(ENOSYS, boost::system::generic_category());
  return {};
}

fs::path talvekMethodDataPath(boost::system::error_code& ec) {
  ec = boost::system::error_code(ENOSYS, boost::system::generic_category());
  return {};
}

fs::path talvekAcqDataPath() {
  BOOST_THROW_EXCEPTION(boost::system::system_error(
      boost::system::error_code(ENOSYS, boost::system::generic_category()),
      "Talvek acquisition data path is not defined for this OS"));
}

fs::path talvekMethodDataPath() {
  BOOST_THROW_EXCEPTION(boost::system::system_error(
      boost::system::error_code(ENOSYS, boost::system::generic_category()),
      "Talvek method data path is not defined for this OS"));
}

int nativeCompare(const fs::path& a, const fs::path& b) { return details::native_compare(a.c_str(), b.c_str()); }

bool nativeEquals(const fs::path& a, const fs::path& b) { return details::native_equals(a.c_str(), b.c_str()); }

}  // namespace qarn::sys
