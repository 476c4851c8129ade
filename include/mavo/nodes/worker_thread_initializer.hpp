#pragma once

#include <functional>

namespace qarn::mavo {

/// A function that every thread runs before it first works for a run of a top-level workflow:
/// the run's execution thread and each task-pool worker as it joins the run's arena. It sets up
/// per-thread state that the task pool does not carry over from the thread that configured the
/// program (the OpenMP thread limit, for example). Empty by default.
///
/// Set it before a run starts; a run uses the function that was set when it started.
void setWorkerThreadInitializer(std::function<void()> initializer);

/// The function set by setWorkerThreadInitializer (empty when none was set).
std::function<void()> getWorkerThreadInitializer();

}  // namespace qarn::mavo
