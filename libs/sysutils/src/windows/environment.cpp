#include <qarn/sys/environment.hpp>

#include "../environment_lock.hpp"
#include "../strict_utf8.hpp"

#include <boost/locale/encoding_utf.hpp>
#include <boost/thread/lock_guard.hpp>
#include <boost/throw_exception.hpp>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace qarn::sys::utf8 {

boost::optional<std::string> getenvvar(const std::string& name) {
  boost::lock_guard<boost::mutex> guard(detail::environmentLock());
  std::wstring wideName;
  wideName.reserve(name.size() + 1);
  // A NUL inside the name would make _wgetenv read the variable named by the text before it.
  if (!details::strict_utf8_to_utf16(name.data(), name.data() + name.size(), wideName) ||
      wideName.find(L'\0') != std::wstring::npos) {
    BOOST_THROW_EXCEPTION(std::runtime_error("Reading the environment variable \"" + name + "\" failed"));
  }
  const wchar_t* value = ::_wgetenv(wideName.c_str());
  if (value == nullptr) {
    return boost::none;
  }
  return boost::locale::conv::utf_to_utf<char>(value, boost::locale::conv::stop);
}

}  // namespace qarn::sys::utf8
