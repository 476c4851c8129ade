#pragma once

#include <functional>
#include <string>

namespace qarn::diag {

/// Receives the notices of stack-trace capture and symbolisation (a symboliser that gave no answer
/// in time, a module the loader does not know, ...): one text each, without line end.
using TraceNoticeHandler = std::function<void(std::string const&)>;

/// Sends the notices of every thread to `handler` from now on; an empty handler restores the
/// default, which writes each notice as one line to standard error. Returns the handler installed
/// before (empty for the default). A program whose console must stay free of them (they belong
/// with the trace, in a log file) installs its own while it renders a trace.
TraceNoticeHandler setTraceNoticeHandler(TraceNoticeHandler handler);

}  // namespace qarn::diag
