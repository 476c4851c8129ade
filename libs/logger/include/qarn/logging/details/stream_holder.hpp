#pragma once

#include <new>
#include <sstream>

namespace qarn::logging::details {

/// In-place storage for a statement's string stream, built only on first insertion.
class stream_holder {
public:
  stream_holder() = default;
  stream_holder(stream_holder const&) = delete;
  stream_holder& operator=(stream_holder const&) = delete;
  ~stream_holder() { reset(); }

  /// Destroys a built stream, then constructs a fresh empty one.
  void emplace() {
    reset();
    new (&storage_) std::ostringstream();
    built_ = true;
  }
  bool built() const { return built_; }
  std::ostringstream& stream() { return *std::launder(reinterpret_cast<std::ostringstream*>(&storage_)); }
  void reset() {
    if (built_) {
      stream().~basic_ostringstream();
      built_ = false;
    }
  }

private:
  bool built_ = false;
  alignas(std::ostringstream) unsigned char storage_[sizeof(std::ostringstream)];
};

}  // namespace qarn::logging::details
