#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/thread/lock_guard.hpp>
#include <boost/thread/lock_types.hpp>
#include <boost/thread/mutex.hpp>

namespace qarn::logging::impl {

/// The one mutex that every console sink holds for a whole line. Shared, so that it lives as
/// long as the registry or any sink that still writes (statements may run during process exit).
using OutputMutex = boost::shared_ptr<boost::mutex>;

/// Takes the console output mutex, spinning a while before sleeping on it. Its holder writes
/// and flushes one line and leaves within microseconds, while a caller put to sleep needs the
/// system to wake it and keeps its thread (often a task-pool worker, which others then wait
/// for) off its work far longer; with many threads logging at once the sleeping form cost more
/// than the writing.
boost::unique_lock<boost::mutex> lockOutput(OutputMutex const& output);

}  // namespace qarn::logging::impl
