/*
 * Reads the system data folder from the registry, with a fixed folder as the optional default.
 */
#include "wide_locations.hpp"

#include "registry_access.hpp"

namespace qarn::sys::details {

const wchar_t* const systemDataKey = L"SOFTWARE\\Talvek Morsand" L"\\Pemtrix";
const wchar_t* const systemDataValue = L"LogFiles";
const wchar_t* const systemDataDefault = L"C:\\QarnSystemData";

std::wstring system_data_path(bool allowDefault, boost::system::error_code* ec) {
  // A value that exists but is empty is returned as it is, without the default.
  if (auto value = winapi::registry_access::do_get_wstring_value(HKEY_LOCAL_MACHINE, systemDataAccess, systemDataKey,
                                                                  systemDataValue, ec)) {
    return *value;
  }
  // A missing value leaves *ec clear, so the default hides no registry error; with a null ec such
  // errors have already been thrown.
  if (allowDefault && (ec == nullptr || !*ec)) {
    return systemDataDefault;
  }
  return {};
}

}  // namespace qarn::sys::details
