#pragma once

#include <windows.h>

#include <boost/optional.hpp>
#include <boost/system/error_code.hpp>

#include <string>

namespace qarn::sys::winapi {

/// Reading of registry string values.
class registry_access {
public:
  /// Values longer than this many characters are refused.
  static constexpr DWORD maximalCharacters = 65536;

  /// The REG_SZ or REG_EXPAND_SZ value `valueName` of the key `subKey` below `root`, opened
  /// with `access`; the text up to its first NUL character, REG_EXPAND_SZ unexpanded. A missing
  /// key or value gives no value and no error. Other failures (another type, more than
  /// `maximalCharacters` characters, a failed open or query) give no value with the error stored
  /// in `*ec` (system category; 13 for the two content errors), or, when `ec` is null, throw
  /// boost::system::system_error. A successful read clears `*ec`.
  static boost::optional<std::wstring> do_get_wstring_value(HKEY root, REGSAM access, const wchar_t* subKey,
                                                            const wchar_t* valueName, boost::system::error_code* ec);
};

}  // namespace qarn::sys::winapi
