#pragma once

#include "file_stream_sink.hpp"

namespace qarn::logging::impl {

/// Every line to standard error.
/// Colours lines by level on a terminal when the element has a "layout" child.
class StdErrSink final : public FileStreamSink {
public:
  StdErrSink(OutputMutex output, log_conf const& element);
};

}  // namespace qarn::logging::impl
