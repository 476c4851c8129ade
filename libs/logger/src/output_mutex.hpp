#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/thread/lock_guard.hpp>
#include <boost/thread/mutex.hpp>

namespace qarn::logging::impl {

/// The one mutex that every console sink holds for a whole line. Shared, so that it lives as
/// long as the registry or any sink that still writes (statements may run during process exit).
using OutputMutex = boost::shared_ptr<boost::mutex>;

}  // namespace qarn::logging::impl
