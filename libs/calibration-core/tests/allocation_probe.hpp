#pragma once

// Measures the allocations a piece of code makes on the calling thread: the test program replaces
// the global operator new (with malloc and free underneath) and records, while a probe runs, the
// largest single request.

#include <cstddef>
#include <functional>

namespace qarn::calibration::test {

/// The largest single allocation `f` makes on this thread (0 for none); an exception of `f` is
/// swallowed, as a refused input is what the callers probe.
std::size_t largestAllocationDuring(std::function<void()> const& f);

}  // namespace qarn::calibration::test
