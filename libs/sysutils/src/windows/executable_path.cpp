/*
 * Asks for the path of the process image with a growing buffer until the whole name fits; the
 * source of the name is a parameter, by default GetModuleFileNameW.
 */
#include "wide_locations.hpp"

#include "win32_error.hpp"

#include <limits>
#include <vector>

namespace qarn::sys::details {

namespace {

DWORD processImageName(wchar_t* buffer, DWORD size) { return ::GetModuleFileNameW(nullptr, buffer, size); }

}  // namespace

std::wstring executable_path(DWORD startSize) { return executable_path(startSize, &processImageName); }

std::wstring executable_path(DWORD startSize, ModuleFileName moduleFileName) {
  // A start size of zero would stay zero when doubled.
  std::vector<wchar_t> buffer(startSize > 0 ? startSize : 1);
  for (;;) {
    const DWORD size = static_cast<DWORD>(buffer.size());
    const DWORD length = moduleFileName(buffer.data(), size);
    if (length == 0) {
      QARN_THROW_WIN32(::GetLastError(), "Executable path could not be determined");
    }
    // A length equal to size means the name was cut: 300 characters with a start size of 260 take
    // a second call with 520.
    if (length < size) {
      return std::wstring(buffer.data(), length);
    }
    // Doubling beyond this point would no longer fit in a DWORD.
    if (size > std::numeric_limits<DWORD>::max() / 2) {
      QARN_THROW_WIN32(ERROR_INSUFFICIENT_BUFFER, "Executable path could not be determined");
    }
    buffer.resize(static_cast<std::size_t>(size) * 2);
  }
}

}  // namespace qarn::sys::details
