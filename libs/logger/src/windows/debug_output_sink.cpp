#include "debug_output_sink.hpp"

#include <windows.h>

namespace qarn::logging::impl {

DebugOutputSink::DebugOutputSink(OutputMutex output) : output_(std::move(output)) {}

// OutputDebugStringA is safe to call from several threads at once: no lock.
void DebugOutputSink::write(Event const& event) { ::OutputDebugStringA(event.text.c_str()); }

}  // namespace qarn::logging::impl
