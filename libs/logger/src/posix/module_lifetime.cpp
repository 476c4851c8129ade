/*
 * Takes an extra reference on the shared object that holds the logger code, so that it cannot be
 * unloaded while the process runs. Releasing is deliberately empty, so the reference taken in the
 * constructor is never given back.
 */
#include "module_lifetime.hpp"

#include "sys_helpers.hpp"

#include <qarn/logging/status.hpp>

#include <boost/throw_exception.hpp>

#include <dlfcn.h>
#include <sys/stat.h>

#include <stdexcept>

namespace qarn::logging::impl {

module_lifetime::module_lifetime() : handle_(aquire_handle()) {}

module_lifetime::~module_lifetime() { release_handle(handle_); }

// The module stays loaded for the rest of the process: statements may still run during exit.
void release_handle(handle_t) noexcept {}

handle_t aquire_handle() {
  std::string module = sysdep::modulePath();
  if (!module.empty()) {
    struct stat exeStat {};
    struct stat moduleStat {};
    bool exeOk = ::stat(sysdep::cachedExecutablePath().c_str(), &exeStat) == 0;
    if (!exeOk) QARN_LOG_STATUS(Status::ERROR, "stat executable\n");
    bool moduleOk = exeOk && ::stat(module.c_str(), &moduleStat) == 0;
    if (exeOk && !moduleOk) QARN_LOG_STATUS(Status::ERROR, "stat module\n");
    // Same device and inode means the logger is linked into the executable itself, which cannot be
    // unloaded, so no handle is needed. When either stat fails, the code goes on to dlopen.
    if (exeOk && moduleOk && exeStat.st_dev == moduleStat.st_dev && exeStat.st_ino == moduleStat.st_ino) return nullptr;
  }
  handle_t handle = ::dlopen(module.empty() ? nullptr : module.c_str(), RTLD_LAZY);
  if (!handle) {
    QARN_LOG_STATUS(Status::ERROR, "Could not acquire current module handle\n");
    BOOST_THROW_EXCEPTION(std::runtime_error("Could not acquire current module handle"));
  }
  return handle;
}

}  // namespace qarn::logging::impl
