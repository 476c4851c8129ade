#pragma once

#include "output_mutex.hpp"

#include <qarn/logging/sink.hpp>

namespace qarn::logging::impl {

/// The debugger-output channel: on Windows every line goes to the debugger (OutputDebugStringA,
/// which needs no lock); POSIX has no debugger channel, and lines go plain to standard error
/// under the output mutex. Its configuration element (a "layout" included) is not read.
class DebugOutputSink final : public ISink {
public:
  explicit DebugOutputSink(OutputMutex output);
  void write(Event const& event) override;

private:
  OutputMutex output_;
};

}  // namespace qarn::logging::impl
