#pragma once

#include "addr_offsets.hpp"
#include "processable.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

namespace qarn::diag::details {

/// The addr2line children of one stack walk, at most one per module path (compared byte for byte).
/// Destroying the cache stops and reaps every child.
struct addr2line_cache {
  /// `program`: absolute path of addr2line; empty disables symbolisation.
  explicit addr2line_cache(std::string program) : program(std::move(program)) {}

  std::string program;
  std::unordered_map<std::string, processable> children;
  /// When set, no answer is waited for beyond this time: the first answer that has not come by
  /// then is reported, and every later lookup of the walk returns false at once, silently.
  std::optional<std::chrono::steady_clock::time_point> deadline;
  bool expired = false;
};

/// Asks the addr2line child of `module` (started on first use) for `offsets` and stores the answer in
/// `function`, `file` and `line`. Returns true when a complete answer was read; failures are reported
/// on standard error and leave the outputs as they were.
bool addr2line_lookup(char const* module, addr_offsets offsets, std::string& function, std::string& file,
                      std::uint32_t& line, addr2line_cache& cache);

}  // namespace qarn::diag::details
