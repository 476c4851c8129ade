#pragma once

namespace qarn::logging::impl {

using handle_t = void*;

/// The dynamic-loader handle of the module holding the logger code, taken when that module is
/// a shared library (none when the logger is linked into the executable). The handle is kept
/// for the rest of the process, so the module is never unloaded while a logger exists.
class module_lifetime {
public:
  module_lifetime();
  ~module_lifetime() = default;
  handle_t handle() const { return handle_; }

private:
  handle_t handle_;
};

/// Opens the module that contains the logger code; null when it is the executable itself.
/// Throws std::runtime_error "Could not acquire current module handle".
handle_t aquire_handle();

/// An object allocated together with a module handle.
template <class T>
struct lifetime_wrapper {
  module_lifetime lifetime;
  T value;
};

}  // namespace qarn::logging::impl
