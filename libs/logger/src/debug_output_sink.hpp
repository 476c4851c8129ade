#pragma once

#include "output_mutex.hpp"

#include <qarn/logging/sink.hpp>

namespace qarn::logging::impl {

/// The debugger-output channel. This platform has no debugger channel: lines go plain to
/// standard error. Its configuration element (a "layout" included) is not read.
class DebugOutputSink final : public ISink {
public:
  explicit DebugOutputSink(OutputMutex output);
  void write(Event const& event) override;

private:
  OutputMutex output_;
};

}  // namespace qarn::logging::impl
