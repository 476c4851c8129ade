#pragma once

#include <chrono>
#include <stdexcept>

namespace qarn::io::qdx2sql {

/// Thrown by a cache build that a stop ended: the build has removed what it wrote.
class CacheBuildStopped : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Stops the older-format cache builds of the process, for a program that is stopped (SIGINT,
/// SIGTERM) while one runs: a build checks for the stop between the blocks it reads, and a
/// stopped build throws CacheBuildStopped after it has removed its build file and the file's
/// journal, as after any failure. The stop holds for the rest of the process (builds started
/// later stop at their first check).
class CacheBuildStop {
 public:
  /// Marks one build in progress while it lives.
  class ActiveBuild {
   public:
    ActiveBuild();
    ~ActiveBuild();
    ActiveBuild(const ActiveBuild&) = delete;
    ActiveBuild& operator=(const ActiveBuild&) = delete;
  };

  /// Asks every build, running or to come, to stop; then waits, at most `patience`, until none
  /// runs (so that each has removed its files). True when none runs any more.
  static bool stopAndWait(std::chrono::milliseconds patience);
  /// Throws CacheBuildStopped when a stop was asked for.
  static void throwIfStopped();
  /// Takes the stop back (for tests that go on in the same process).
  static void reset();
};

}  // namespace qarn::io::qdx2sql
