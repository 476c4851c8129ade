/*
 * Colours records through console attributes instead of escape sequences. The constructor turns
 * each level's rule into a pair of bits to set and bits to keep. Each format call flushes pending
 * text, lets an AttributeScope apply the pair, writes the record, and flushes again before the
 * scope restores the earlier attributes.
 */
#include "console_color_formatter.hpp"

#include <windows.h>

#include <io.h>

#include <cstdio>
#include <iostream>

namespace qarn::logging::impl {

namespace {

constexpr unsigned short kUnderscore = 0x8000;  // COMMON_LVB_UNDERSCORE

/// The console behind a target, or an invalid handle.
struct Console {
  FILE* file = nullptr;
  HANDLE handle = INVALID_HANDLE_VALUE;
};

Console consoleOf(FILE* file) {
  if (file == stdout) return {stdout, ::GetStdHandle(STD_OUTPUT_HANDLE)};
  if (file == stderr) return {stderr, ::GetStdHandle(STD_ERROR_HANDLE)};
  return {};
}

/// Sets the level's attributes for one write and puts the earlier ones back afterwards.
class AttributeScope {
public:
  // Each early return leaves changed_ false, so the destructor restores nothing. This covers
  // targets that are no console, levels outside 0 to 5, and redirected output.
  AttributeScope(Console const& console, int level, ConsoleColorFormatter::level_to_opcode_t const& opcodes)
      : handle_(console.handle) {
    if (console.file == nullptr || handle_ == INVALID_HANDLE_VALUE || level < 0 || level >= 6) return;
    if (!::_isatty(::_fileno(console.file))) return;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(handle_, &info)) return;
    auto const& pair = opcodes[static_cast<std::size_t>(level)];
    // Keeping all bits means the rule changes nothing, so the console is left alone.
    if (pair.second == 0xFFFF) return;
    previous_ = info.wAttributes;
    // The current attributes supply what the rule leaves open. With 0x17 in force and the pair
    // 0x04, 0xFFF8, the result is 0x10 | 0x04 = 0x14: a new foreground on the old background.
    changed_ = ::SetConsoleTextAttribute(handle_, static_cast<WORD>((previous_ & pair.second) | pair.first)) != 0;
  }
  ~AttributeScope() {
    if (changed_) ::SetConsoleTextAttribute(handle_, previous_);
  }
  AttributeScope(AttributeScope const&) = delete;
  AttributeScope& operator=(AttributeScope const&) = delete;
  bool changed() const { return changed_; }

private:
  HANDLE handle_;
  WORD previous_ = 0;
  bool changed_ = false;
};

}  // namespace

// Starts from a pair that changes nothing and clears keep bits only for what a rule names. A rule
// without the intensity bit keeps the console's current intensity: foreground 4 alone gives
// attributes 0x04 and keep 0xFFF8.
ConsoleColorFormatter::level_to_opcode_t create_level_opcodes(ColorRules const& rules) {
  ConsoleColorFormatter::level_to_opcode_t pairs{};
  for (std::size_t level = 0; level < rules.size(); ++level) {
    ColorRule const& rule = rules[level];
    unsigned attributes = 0;
    unsigned keep = 0xFFFF;
    if (!(rule.bg & kColorNone)) {
      attributes = (rule.bg & 0x0Fu) << 4;
      keep = 0xFF0F;
      if (!(rule.bg & kColorIntensity)) keep |= 0x80;
    }
    if (!(rule.fg & kColorNone)) {
      attributes |= rule.fg & 0x0Fu;
      keep &= 0xFFF0;
      if (!(rule.fg & kColorIntensity)) keep |= 0x08;
    }
    if (rule.underline) {
      attributes |= kUnderscore;
      keep &= 0x7FFF;
    }
    pairs[level] = {static_cast<unsigned short>(attributes), static_cast<unsigned short>(keep)};
  }
  return pairs;
}

ConsoleColorFormatter::ConsoleColorFormatter(log_conf const& layout)
    : opcodes_(create_level_opcodes(read_color_rules(layout))) {}

void ConsoleColorFormatter::format(Event const& event, std::ostream& stream) const {
  Console const console = &stream == &std::cout ? consoleOf(stdout) : &stream == &std::cerr ? consoleOf(stderr)
                                                                                               : Console{};
  if (console.file != nullptr) stream.flush();  // earlier text keeps its attributes
  AttributeScope const scope(console, event.level, opcodes_);
  stream.write(event.text.data(), static_cast<std::streamsize>(event.text.size()));
  // Must happen while the scope is alive: text still buffered when the destructor runs would
  // appear in the restored attributes.
  if (scope.changed()) stream.flush();  // this line in the level's attributes
}

void ConsoleColorFormatter::format(Event const& event, FILE* file) const {
  Console const console = consoleOf(file);
  // Pushes out buffered text first, since attributes apply when text reaches the console, not when
  // it is buffered.
  if (console.file != nullptr) std::fflush(file);
  AttributeScope const scope(console, event.level, opcodes_);
  std::fprintf(file, "%s", event.text.c_str());
  if (scope.changed()) std::fflush(file);
}

}  // namespace qarn::logging::impl
