#pragma once

#include "console_color_formatter.hpp"
#include "output_mutex.hpp"

#include <qarn/logging/sink.hpp>
#include <qarn/logging/sink_context.hpp>

#include <boost/optional.hpp>

namespace qarn::logging::impl {

/// TRACE, DEBUG and INFO lines to standard output, WARN and above to standard error.
/// Colours lines by level on a terminal when the element has a "layout" child.
class ConsoleSink final : public ISink {
public:
  ConsoleSink(OutputMutex output, log_conf const& element);
  void write(Event const& event) override;

private:
  OutputMutex output_;
  boost::optional<ConsoleColorFormatter> formatter_;
};

}  // namespace qarn::logging::impl
