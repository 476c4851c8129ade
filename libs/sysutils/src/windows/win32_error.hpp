#pragma once

#include <boost/system/error_code.hpp>
#include <boost/system/system_error.hpp>
#include <boost/throw_exception.hpp>

#include <cstdint>

namespace qarn::sys::details {

/// A Win32 error code or HRESULT, as it comes, in Boost's system category.
inline boost::system::error_code win32Error(std::int64_t code) {
  return boost::system::error_code(static_cast<int>(code), boost::system::system_category());
}

}  // namespace qarn::sys::details

/// Throws boost::system::system_error with `code` (system category) and `text`, carrying the
/// throwing function, source file and line.
#define QARN_THROW_WIN32(code, text) \
  BOOST_THROW_EXCEPTION(::boost::system::system_error(::qarn::sys::details::win32Error(code), (text)))
