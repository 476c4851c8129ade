/*
 * Keeps the module that holds this code loaded for as long as a module_lifetime object exists:
 * construction raises the module's reference count and destruction lowers it again.
 */
#include "module_lifetime.hpp"

#include <qarn/logging/status.hpp>

#include <boost/throw_exception.hpp>

#include <windows.h>

#include <stdexcept>

namespace qarn::logging::impl {

module_lifetime::module_lifetime() : handle_(aquire_handle()) {}

module_lifetime::~module_lifetime() { release_handle(handle_); }

handle_t aquire_handle() {
  HMODULE module = nullptr;
  // The module of this very function, with its reference count raised.
  if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            reinterpret_cast<LPCWSTR>(reinterpret_cast<void const*>(&aquire_handle)), &module)) {
    QARN_LOG_STATUS(Status::ERROR, "Could not acquire current module handle\n");
    BOOST_THROW_EXCEPTION(std::runtime_error("Could not acquire current module handle"));
  }
  HMODULE executable = nullptr;
  // A null name asks for the executable, and the flag leaves its count alone, so there is nothing
  // to release for it.
  if (!::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, nullptr, &executable)) {
    release_handle(module);
    QARN_LOG_STATUS(Status::ERROR, "Could not acquire executable handle\n");
    BOOST_THROW_EXCEPTION(std::runtime_error("Could not acquire executable handle"));
  }
  // Inside the executable itself the raised count is given back at once, and null is returned,
  // which release_handle() passes over.
  if (module == executable) {
    release_handle(module);
    return nullptr;
  }
  return module;
}

void release_handle(handle_t handle) noexcept {
  if (handle != nullptr && !::FreeLibrary(static_cast<HMODULE>(handle))) {
    QARN_LOG_STATUS(Status::ERROR, "Could not release current module handle\n");
  }
}

}  // namespace qarn::logging::impl
