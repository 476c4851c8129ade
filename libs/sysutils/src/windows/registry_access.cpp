#include "registry_access.hpp"

#include "win32_error.hpp"

#include <algorithm>
#include <string>

namespace qarn::sys::winapi {

namespace {

/// Closes an opened registry key on every way out.
class KeyHolder {
public:
  KeyHolder() = default;
  KeyHolder(const KeyHolder&) = delete;
  KeyHolder& operator=(const KeyHolder&) = delete;
  ~KeyHolder() {
    if (key_ != nullptr) {
      ::RegCloseKey(key_);
    }
  }
  HKEY* out() { return &key_; }
  HKEY get() const { return key_; }

private:
  HKEY key_ = nullptr;
};

boost::optional<std::wstring> fail(LONG code, const std::string& text, boost::system::error_code* ec) {
  if (ec != nullptr) {
    *ec = details::win32Error(code);
    return boost::none;
  }
  QARN_THROW_WIN32(code, text);
}

boost::optional<std::wstring> missingOrFail(LONG code, boost::system::error_code* ec) {
  if (code == ERROR_FILE_NOT_FOUND) {
    if (ec != nullptr) {
      ec->clear();
    }
    return boost::none;
  }
  return fail(code, "Registry access error", ec);
}

}  // namespace

boost::optional<std::wstring> registry_access::do_get_wstring_value(HKEY root, REGSAM access, const wchar_t* subKey,
                                                                     const wchar_t* valueName,
                                                                     boost::system::error_code* ec) {
  KeyHolder key;
  LONG rc = ::RegOpenKeyExW(root, subKey, 0, access, key.out());
  if (rc != ERROR_SUCCESS) {
    return missingOrFail(rc, ec);
  }
  DWORD type = 0;
  DWORD bytes = 0;
  rc = ::RegQueryValueExW(key.get(), valueName, nullptr, &type, nullptr, &bytes);
  if (rc != ERROR_SUCCESS && rc != ERROR_INSUFFICIENT_BUFFER && rc != ERROR_MORE_DATA) {
    return missingOrFail(rc, ec);
  }
  if (type != REG_SZ && type != REG_EXPAND_SZ) {
    return fail(ERROR_INVALID_DATA,
                "Unexpected registry type '" + std::to_string(type) + "', expected REG_SZ or REG_EXPAND_SZ", ec);
  }
  const DWORD characters = bytes / sizeof(wchar_t);
  if (characters > maximalCharacters) {
    return fail(ERROR_INVALID_DATA,
                "Registry character length (" + std::to_string(characters) + ") exceeds security threshold of 64kB",
                ec);
  }
  // Room for an odd last byte and one more character: the stored value need not end in NUL.
  std::wstring text(characters + 2, L'\0');
  DWORD room = static_cast<DWORD>(text.size() * sizeof(wchar_t));
  rc = ::RegQueryValueExW(key.get(), valueName, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &room);
  if (rc != ERROR_SUCCESS && rc != ERROR_INSUFFICIENT_BUFFER) {
    return fail(rc, "Registry query error", ec);
  }
  // The value may have changed between the two queries: only text of a string type is returned.
  if (type != REG_SZ && type != REG_EXPAND_SZ) {
    return fail(ERROR_INVALID_DATA,
                "Unexpected registry type '" + std::to_string(type) + "', expected REG_SZ or REG_EXPAND_SZ", ec);
  }
  // The text up to its first NUL, of whole characters only (an odd last byte is no character).
  const std::size_t whole = std::min<std::size_t>(room / sizeof(wchar_t), text.size());
  text.resize(std::min(whole, text.find(L'\0')));
  if (ec != nullptr) {
    ec->clear();
  }
  return text;
}

}  // namespace qarn::sys::winapi
