#pragma once

#include "console_output.hpp"

#include <qarn/logging/level.hpp>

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

/// How long writeWholeLine waits for its line.
enum class LineWait {
  /// Until the line is written and flushed.
  UntilWritten,
  /// Until the line is written, or until another thread is writing handed-in lines: that thread
  /// then writes it, still in the order of hand-in, before it lets the mutex go. For lines of
  /// the detail levels, whose writing would otherwise hold up threads that log at every step.
  UntilWriting,
};

/// Takes the console output mutex, spinning a while before sleeping on it. Its holder writes
/// and flushes one line and leaves within microseconds, while a caller put to sleep needs the
/// system to wake it and keeps its thread (often a task-pool worker, which others then wait
/// for) off its work far longer; with many threads logging at once the sleeping form cost more
/// than the writing.
boost::unique_lock<boost::mutex> lockOutput(OutputMutex const& output);

/// Writes one whole line to `target` and flushes it, as under lockOutput, and returns once it is
/// out. A thread that finds another one writing hands its line in and waits (spinning a while
/// before sleeping) until that thread or the next one has written it, together with the others
/// handed in meanwhile: the lines keep the order in which they were handed in. With
/// LineWait::UntilWriting it returns as soon as another thread is writing (see LineWait).
void writeWholeLine(OutputMutex const& output, ConsoleOutput::Target target, std::string_view text,
                    LineWait wait = LineWait::UntilWritten);

/// The wait of a sink's line of that level: DEBUG and TRACE lines wait only until another thread
/// is writing (which then writes them); lines from INFO up are out when their statement returns,
/// so that what the program writes to the console itself after them follows them.
inline LineWait lineWaitFor(Level::type level) { return level < Level::INFO ? LineWait::UntilWriting : LineWait::UntilWritten; }

}  // namespace qarn::logging::impl
