#pragma once

#include <boost/thread/mutex.hpp>

namespace qarn::sys::detail {

/// The one process-wide lock around every read, change and walk of the environment made by
/// this library. Constructed on first use, so callers from other static initialisers are safe.
boost::mutex& environmentLock();

}  // namespace qarn::sys::detail
