#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

namespace qarn::diag {

/// The calling thread's stack at construction time, one text line per frame, innermost first.
class StackTrace {
public:
  StackTrace();

  /// A copy of line `index`, or an empty string when out of range.
  std::string trace_string(std::size_t index) const;
  std::size_t size() const { return lines_.size(); }
  std::vector<std::string> const& lines() const { return lines_; }

private:
  std::vector<std::string> lines_;
};

/// Tag of the stack-trace attachment of exceptions thrown through QARN_THROW.
struct StackTraceTag {};

std::string to_string(StackTrace const& trace);
std::ostream& operator<<(std::ostream& os, StackTrace const& trace);

}  // namespace qarn::diag
