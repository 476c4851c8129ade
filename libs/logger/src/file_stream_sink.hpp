#pragma once

#include "console_color_formatter.hpp"
#include "output_mutex.hpp"

#include <qarn/logging/sink.hpp>
#include <qarn/logging/sink_context.hpp>

#include <boost/optional.hpp>

#include <cstdio>

namespace qarn::logging::impl {

/// Every line to one standard C stream, under the console output mutex, flushed at once.
/// Colours lines by level on a terminal when the element has a "layout" child.
class FileStreamSink : public ISink {
public:
  void write(Event const& event) override;

protected:
  FileStreamSink(OutputMutex output, log_conf const& element, FILE* stream);

private:
  OutputMutex output_;
  boost::optional<ConsoleColorFormatter> formatter_;
  FILE* stream_;
};

}  // namespace qarn::logging::impl
