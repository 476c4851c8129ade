#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qarn::diag::details {

/// Turns captured return addresses into the text lines of a stack trace: the dynamic loader gives
/// module, load address and exported symbol; addr2line (one child per module, ended when the walk
/// ends) gives source file, line and the names the loader does not know.
class FrameWalker {
public:
  using ExecutablePathLookup = std::function<std::string()>;

  /// `addr2line`: absolute path of the program, empty to use the loader's answers only.
  /// `executable`: where the path of the running executable comes from.
  /// `timeLimit`: how long one walk may wait for addr2line's answers in all (zero: no limit);
  /// the frames left when it is spent keep the loader's answers.
  FrameWalker(std::string addr2line, ExecutablePathLookup executable,
              std::chrono::milliseconds timeLimit = std::chrono::milliseconds::zero());

  /// One line per address, in order. Problems go to standard error; nothing is thrown for them.
  std::vector<std::string> walk(void* const* frames, std::size_t count) const;

private:
  std::string addr2line_;
  ExecutablePathLookup executable_;
  std::chrono::milliseconds timeLimit_;
};

/// The frame-line text: "<address>: <function> + 0x<offset> at line <line> in <file> in <module>",
/// with "???" for what is unknown (" + 0x ???" for a zero offset).
std::string format_frame(void const* address, std::string const& function, std::uint64_t offset, std::uint32_t line,
                         std::string const& file, std::string const& module);

}  // namespace qarn::diag::details
