#pragma once

#include "console_output.hpp"

#include <boost/shared_ptr.hpp>
#include <boost/thread/lock_guard.hpp>
#include <boost/thread/lock_types.hpp>
#include <boost/thread/mutex.hpp>

#include <string_view>

namespace qarn::logging::impl {

/// The one mutex that every console sink holds for a whole line, with the lines handed in to
/// it. Shared, so that it lives as long as the registry or any sink that still writes
/// (statements may run during process exit).
using OutputMutex = boost::shared_ptr<ConsoleOutput>;

/// Takes the console output mutex, spinning a while before sleeping on it. Its holder writes
/// and flushes one line and leaves within microseconds, while a caller put to sleep needs the
/// system to wake it and keeps its thread (often a task-pool worker, which others then wait
/// for) off its work far longer; with many threads logging at once the sleeping form cost more
/// than the writing.
boost::unique_lock<boost::mutex> lockOutput(OutputMutex const& output);

/// Writes one whole line to `target` and flushes it, as under lockOutput, and returns once it is
/// out. A thread that finds another one writing hands its line in and waits (spinning a while
/// before sleeping) until that thread or the next one has written it, together with the others
/// handed in meanwhile: the lines keep the order in which they were handed in.
void writeWholeLine(OutputMutex const& output, ConsoleOutput::Target target, std::string_view text);

}  // namespace qarn::logging::impl
