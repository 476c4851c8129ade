#include <qarn/sys/talvek_locations.hpp>

#include <boost/system/system_error.hpp>
#include <boost/throw_exception.hpp>

#include <cerrno>

namespace qarn::sys {

namespace {

boost::system::error_code notImplemented() {
  return boost::system::error_code(ENOSYS, boost::system::generic_category());
}

[[noreturn]] void throwNotDefined(const char* text) {
  BOOST_THROW_EXCEPTION(boost::system::system_error(notImplemented(), text));
}

}  // namespace

boost::filesystem::path talvekAcqDataPath(boost::system::error_code& ec) {
  ec = notImplemented();
  return {};
}

boost::filesystem::path talvekMethodDataPath(boost::system::error_code& ec) {
  ec = notImplemented();
  return {};
}

boost::filesystem::path talvekSystemDataPath(bool /*flag*/, boost::system::error_code& ec) {
  ec = notImplemented();
  return {};
}

boost::filesystem::path talvekAcqDataPath() {
  throwNotDefined("Talvek acquisition data path is not defined for this OS");
}

boost::filesystem::path talvekMethodDataPath() {
  throwNotDefined("Talvek method data path is not defined for this OS");
}

boost::filesystem::path talvekSystemDataPath(bool /*flag*/) {
  throwNotDefined("Talvek system data path is not defined for this OS");
}

}  // namespace qarn::sys
