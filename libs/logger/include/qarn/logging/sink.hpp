#pragma once

#include <qarn/logging/event.hpp>
#include <qarn/logging/sink_info.hpp>

namespace qarn::logging::impl {

/// Abstract base of every sink. `write` may be called concurrently; each sink serialises itself.
/// A sink reports failure only by throwing.
class ISink {
public:
  virtual ~ISink() = default;
  virtual void write(Event const& event) = 0;
};

}  // namespace qarn::logging::impl
