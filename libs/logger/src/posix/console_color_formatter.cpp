/*
 * Turns a colour rule per level into an ANSI escape prefix once, in the constructor, and puts that
 * prefix before each record's text when the target is a terminal. Both format overloads first
 * decide whether the target is standard output or standard error on a terminal, then ask prefixFor
 * for the prefix. A null answer selects the plain path, so redirected output carries no escape
 * sequences.
 */
#include "console_color_formatter.hpp"

#include "console_color_rules.hpp"

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace qarn::logging::impl {

namespace {

using Color = ColorCode;
constexpr Color kBright = kColorIntensity;
constexpr Color kNone = kColorNone;

constexpr char const* kResetSequence = "\x1b[m";  // ansi_eoc

// Swaps the lowest and the third bit, because the colour codes keep red in bit 4 and blue in bit 1
// while ANSI does the reverse: code 4 gives 1, code 1 gives 4, code 2 stays 2.
int ansiNumber(Color c) { return ((c & 4) ? 1 : 0) | (c & 2) | ((c & 1) ? 4 : 0); }

void appendPlane(std::string& out, char planeDigit, Color code) {
  if (code & kNone) return;
  out += "\x1b[";
  out += planeDigit;
  out += static_cast<char>('0' + ansiNumber(code));
  out += (code & kBright) ? ";1m" : "m";
}

bool isTerminal(FILE* file) {
  int fd = ::fileno(file);
  return fd >= 0 && ::isatty(fd) == 1;
}

}  // namespace

ConsoleColorFormatter::ConsoleColorFormatter(log_conf const& layout) {
  ColorRules const rules = read_color_rules(layout);
  for (std::size_t level = 0; level < rules.size(); ++level) {
    std::string p;
    appendPlane(p, '4', rules[level].bg);
    appendPlane(p, '3', rules[level].fg);
    if (rules[level].underline) p += "\x1b[4m";
    std::strncpy(opcodes_[level].data(), p.c_str(), opcodes_[level].size() - 1);
  }
}

std::string ConsoleColorFormatter::prefix(int level) const {
  if (level < 0 || level > 5) return {};
  return opcodes_[static_cast<std::size_t>(level)].data();
}

// Null stands for every case without colouring: no terminal, a level outside 0 to 5, or a level
// whose rule produced no sequence. Callers then leave out the reset sequence too.
char const* ConsoleColorFormatter::prefixFor(int level, bool terminal) const {
  if (!terminal || level < 0 || level > 5) return nullptr;
  char const* p = opcodes_[static_cast<std::size_t>(level)].data();
  return *p ? p : nullptr;
}

void ConsoleColorFormatter::format(Event const& event, std::ostream& stream) const {
  bool terminal = (&stream == &std::cout && isTerminal(stdout)) || (&stream == &std::cerr && isTerminal(stderr));
  if (char const* p = prefixFor(event.level, terminal)) {
    stream << p;
    stream.write(event.text.data(), static_cast<std::streamsize>(event.text.size()));
    stream << kResetSequence;
  } else {
    stream.write(event.text.data(), static_cast<std::streamsize>(event.text.size()));
  }
}

void ConsoleColorFormatter::format(Event const& event, FILE* file) const {
  bool terminal = (file == stdout || file == stderr) && isTerminal(file);
  if (char const* p = prefixFor(event.level, terminal)) {
    std::fputs(p, file);
    std::fwrite(event.text.data(), 1, event.text.size(), file);
    std::fputs(kResetSequence, file);
  } else {
    std::fwrite(event.text.data(), 1, event.text.size(), file);
  }
}

}  // namespace qarn::logging::impl
