#pragma once

namespace qarn::logging::impl {

using handle_t = void*;

/// The dynamic-loader handle of the module holding the logger code, taken when that module is
/// a shared library (none when the logger is linked into the executable), so the module is never
/// unloaded while a logger exists. On Windows the handle is given back when the object ends; on
/// POSIX it is kept for the rest of the process.
class module_lifetime {
public:
  module_lifetime();
  ~module_lifetime();
  module_lifetime(module_lifetime const&) = delete;
  module_lifetime& operator=(module_lifetime const&) = delete;
  handle_t handle() const { return handle_; }

private:
  handle_t handle_;
};

/// Opens the module that contains the logger code; null when it is the executable itself.
/// Throws std::runtime_error "Could not acquire current module handle" (on Windows also
/// "Could not acquire executable handle").
handle_t aquire_handle();

/// Gives back a handle of `aquire_handle` (null is allowed). Failures are status reports, never
/// exceptions. Does nothing on POSIX, where the handle stays for the process.
void release_handle(handle_t handle) noexcept;

/// An object allocated together with a module handle.
template <class T>
struct lifetime_wrapper {
  module_lifetime lifetime;
  T value;
};

}  // namespace qarn::logging::impl
