#pragma once

namespace qarn::zvx {

/// Limits the OpenMP runtime to a number of threads on every thread that runs work, for as long
/// as the object lives: the calling thread at construction, and through the workflow runs'
/// worker-thread initializer each thread that runs node bodies.
///
/// The OpenMP thread limit is a per-thread setting: setting it on the main thread does not reach
/// the task-pool workers that run the node bodies, which would otherwise open a team of one thread
/// per processor inside every parallel region and oversubscribe the machine.
class OpenMpThreadLimit final {
public:
  explicit OpenMpThreadLimit(int threads);
  ~OpenMpThreadLimit();

  OpenMpThreadLimit(OpenMpThreadLimit const&) = delete;
  OpenMpThreadLimit& operator=(OpenMpThreadLimit const&) = delete;
};

}  // namespace qarn::zvx
