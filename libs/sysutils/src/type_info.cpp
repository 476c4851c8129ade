/*
 * Turns the name held by a std::type_info into readable C++ through the demangler of the Itanium
 * C++ ABI, and throws when that fails.
 */
#include <qarn/sys/type_info.hpp>

#include <boost/throw_exception.hpp>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>

namespace qarn::sys {

std::string niceName(const std::type_info& info) {
  const char* mangled = info.name();
  // Types local to one translation unit carry a leading '*' that the demangler does not accept.
  if (*mangled == '*') {
    ++mangled;
  }
  int status = 0;
  // The demangler allocates its result with malloc, so the pointer needs free as its deleter, not
  // delete.
  std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                        &std::free);
  if (status == 0 && demangled) {
    return std::string(demangled.get());
  }
  // Status -1 is the demangler's report of failed allocation; other failures carry their status in
  // the message.
  if (status == -1) {
    boost::throw_exception(std::bad_alloc(), BOOST_CURRENT_LOCATION);
  }
  boost::throw_exception(std::runtime_error("__cxa_demangle failed: " + std::to_string(status)),
                         BOOST_CURRENT_LOCATION);
}

}  // namespace qarn::sys
