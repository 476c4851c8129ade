#pragma once

#include <chrono>
#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace qarn::diag {

/// The calling thread's stack at construction time, one text line per frame, innermost first: the
/// first line is the constructor's own frame, the second the function that constructed the trace.
///
/// Construction only records the return addresses (cheap enough for every throw). The lines are
/// made from them when the trace is first read (`lines`, `trace_string`, `to_string`, `<<`):
/// loader lookup plus addr2line for source files and lines (on Windows: the system's dbghelp.dll,
/// which also walks the stack at construction). Copies share the recorded frames and the lines,
/// which are made once, so every copy reads the same text. A capture that fails never throws: its
/// trace holds one line that says why.
class StackTrace {
public:
  /// Frames recorded at most; a deeper stack keeps its innermost frames and is reported on
  /// standard error as presumably truncated.
  static constexpr std::size_t kMaxFrames = 1024;

  StackTrace();

  /// Bounds the time that making the lines of one trace may wait for addr2line (zero, the
  /// default: no bound). A program whose failure message must not wait for the symbolisation of
  /// a large executable sets it at start; frames not symbolised in time keep what the dynamic
  /// loader knows (module, exported names), and one line on standard error says so.
  static void setSymbolisationTimeLimit(std::chrono::milliseconds limit);
  static std::chrono::milliseconds symbolisationTimeLimit();

  /// A copy of line `index`, or an empty string when out of range.
  std::string trace_string(std::size_t index) const;
  /// Number of frames (= lines); does not symbolise.
  std::size_t size() const;
  std::vector<std::string> const& lines() const;

private:
  class Frames;
  std::shared_ptr<Frames> frames_;
};

/// Tag of the stack-trace attachment of exceptions thrown through QARN_THROW.
struct StackTraceTag {};

/// All lines, each followed by "\n"; empty for an empty trace. Found by argument-dependent lookup when
/// boost::diagnostic_information renders the attachment.
std::string to_string(StackTrace const& trace);
/// Writes each line followed by '\n'.
std::ostream& operator<<(std::ostream& os, StackTrace const& trace);

}  // namespace qarn::diag
