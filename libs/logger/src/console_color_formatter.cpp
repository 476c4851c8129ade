/*
 * Turns the colour rules of a layout element into ready-made ANSI prefixes and writes log lines
 * with them. read_formatter finds the layout and hands it to the constructor, which validates the
 * rules, fills gaps from the built-in colours and stores one prefix per level in opcodes_. After
 * that the format overloads only read opcodes_: prefixFor decides whether a line is coloured, and
 * a coloured line is prefix, text, reset. Configuration errors therefore surface as exceptions
 * during construction, not while logging.
 */
#include "console_color_formatter.hpp"

#include <qarn/logging/level_translator.hpp>

#include <boost/throw_exception.hpp>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace qarn::logging::impl {

namespace {

// Colour codes of one plane: bits 0-2 colour (1 blue, 2 green, 4 red), 8 bright,
// 64 "use the level's built-in colour", 128 "no sequence".
using Color = std::uint8_t;
constexpr Color kBright = 8;
constexpr Color kDefault = 64;
constexpr Color kNone = 128;
constexpr Color kGreen = 2, kCyan = 3, kRed = 4, kMagenta = 5, kYellow = 6;

enum class TextStyle { none, underline };

struct PlaneDefaults {
  Color fg;
  Color bg;
};

// Indexed by level. The last entry is 4 | 8 = 12, bright red; each background is kNone, so the
// terminal keeps its own unless a rule sets one.
constexpr PlaneDefaults kBuiltIn[6] = {
    {kGreen, kNone}, {kMagenta, kNone}, {kCyan, kNone}, {kYellow, kNone}, {kRed, kNone}, {Color(kRed | kBright), kNone},
};

constexpr char const* kResetSequence = "\x1b[m";  // ansi_eoc

// Sets `color` from a colour word; false for a word that names no colour.
bool colorFromWord(std::string const& word, Color& color) {
  // Words match exactly, including case, and `color` stays untouched when none matches.
  static constexpr std::pair<std::string_view, Color> table[] = {
      {"none", kNone}, {"default", kDefault}, {"black", 0},       {"blue", 1},       {"green", 2},
      {"cyan", 3},     {"red", 4},            {"magenta", 5},     {"yellow", 6},     {"white", 7},
  };
  for (auto const& [w, c] : table) {
    if (word == w) {
      color = c;
      return true;
    }
  }
  return false;
}

// ANSI numbers colours with red as 1 and blue as 4, the reverse of the bits used here, so those
// two bits swap and green stays. Yellow 6 becomes 3, cyan 3 becomes 6.
int ansiNumber(Color c) { return ((c & 4) ? 1 : 0) | (c & 2) | ((c & 1) ? 4 : 0); }

[[noreturn]] void fail(std::string const& text) { BOOST_THROW_EXCEPTION(std::runtime_error(text)); }

// Applies "xx-color" and "xx-style" of a rule to one plane.
Color readPlane(log_conf const& attrs, char const* colorKey, char const* styleKey, Color builtIn) {
  Color code = kDefault;
  if (auto word = attrs.get_optional<std::string>(colorKey)) {
    if (!colorFromWord(*word, code)) {
      fail(std::string("<rule> element with invalid ") + colorKey + " attribute: '" + *word + "'");
    }
  }
  if (auto style = attrs.get_optional<std::string>(styleKey)) {
    if (*style == "bright") {
      // A style without a colour works on the built-in colour, so it has to be resolved here. With
      // the built-in 12, "none" gives 12 & ~8 = 4, plain red. Without a style the code stays
      // kDefault and the constructor later fills in 12, brightness included.
      if (code == kDefault) code = builtIn;
      code |= kBright;
    } else if (*style == "none") {
      if (code == kDefault) code = Color(builtIn & ~kBright);
    } else {
      fail(std::string("<rule> element with invalid ") + styleKey + " attribute: '" + *style + "'");
    }
  }
  return code;
}

void appendPlane(std::string& out, char planeDigit, Color code) {
  // Tested as a bit, not by equality: "none" combined with "bright" gives 128 | 8 = 136 and must
  // still produce nothing.
  if (code & kNone) return;
  out += "\x1b[";
  out += planeDigit;
  out += static_cast<char>('0' + ansiNumber(code));
  // Code 12 on plane '3' yields ESC[31;1m, code 3 yields ESC[36m.
  out += (code & kBright) ? ";1m" : "m";
}

bool isTerminal(FILE* file) {
  int fd = ::fileno(file);
  return fd >= 0 && ::isatty(fd) == 1;
}

}  // namespace

ConsoleColorFormatter::ConsoleColorFormatter(log_conf const& layout) {
  struct Entry {
    Color fg = kDefault;
    Color bg = kDefault;
    TextStyle text = TextStyle::none;
  };
  Entry entries[6];
  bool seen[6] = {};
  // Static because get_child returns a reference to this fallback when a rule has no attributes;
  // such a rule then fails with the message about the missing level.
  static log_conf const noAttributes;
  for (auto const& child : layout) {
    if (child.first != "rule") continue;
    auto const& attrs = child.second.get_child("<xmlattr>", noAttributes);
    auto levelText = attrs.get_optional<std::string>("level");
    if (!levelText) fail("<rule> element with missing attribute 'level'");
    auto level = LevelTranslator().get_value(*levelText);
    if (!level) fail("<rule> element with invalid level attribute: '" + *levelText + "'");
    // Checked on the translated level, so two spellings of one level would count as duplicates as
    // well.
    if (seen[*level]) fail("<rule> element with duplicate level '" + *levelText + "' found");
    seen[*level] = true;
    Entry e;
    e.fg = readPlane(attrs, "fg-color", "fg-style", kBuiltIn[*level].fg);
    e.bg = readPlane(attrs, "bg-color", "bg-style", kBuiltIn[*level].bg);
    if (auto style = attrs.get_optional<std::string>("text-style")) {
      if (*style == "none") e.text = TextStyle::none;
      else if (*style == "underline") e.text = TextStyle::underline;
      else fail("<rule> element with invalid text-style attribute: '" + *style + "'");
    }
    entries[*level] = e;
  }
  // Runs over all levels, not just those with a rule, so a layout without rules still gets the
  // built-in colours.
  for (int level = 0; level < 6; ++level) {
    Entry e = entries[level];
    if (e.fg & kDefault) e.fg = kBuiltIn[level].fg;
    if (e.bg & kDefault) e.bg = kBuiltIn[level].bg;
    std::string p;
    appendPlane(p, '4', e.bg);
    appendPlane(p, '3', e.fg);
    if (e.text == TextStyle::underline) p += "\x1b[4m";
    // The longest prefix is 7 + 7 + 4 = 18 characters (two bright planes and underline), which
    // fits the 19 copied at most. The last byte is never written and stays zero from the member's
    // initialiser, which keeps the text terminated.
    std::strncpy(opcodes_[level].data(), p.c_str(), opcodes_[level].size() - 1);
  }
}

std::string ConsoleColorFormatter::prefix(int level) const {
  if (level < 0 || level > 5) return {};
  return opcodes_[static_cast<std::size_t>(level)].data();
}

// Null means "write the line plain" and covers a non-terminal, a level outside 0 to 5 and an empty
// prefix, so callers never emit a lone reset. The pointer refers into opcodes_ and lives as long
// as the formatter.
char const* ConsoleColorFormatter::prefixFor(int level, bool terminal) const {
  if (!terminal || level < 0 || level > 5) return nullptr;
  char const* p = opcodes_[static_cast<std::size_t>(level)].data();
  return *p ? p : nullptr;
}

void ConsoleColorFormatter::format(Event const& event, std::ostream& stream) const {
  // Streams are compared by address, and the terminal check is repeated for each event, so it
  // follows a descriptor that is redirected later.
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

// Only the first "layout" child counts. An absent layout is a valid "no colouring", while a layout
// of the wrong class throws.
boost::optional<ConsoleColorFormatter> read_formatter(log_conf const& element) {
  log_conf const* layout = nullptr;
  for (auto const& child : element) {
    if (child.first == "layout") {
      layout = &child.second;
      break;
    }
  }
  if (!layout) return boost::none;
  auto cls = layout->get_optional<std::string>("<xmlattr>.class");
  if (!cls) fail("<layout> element with missing attribute 'class'");
  if (*cls != "qarn.logging.MultiColorLayout") fail("<layout> element with unknown class attribute: '" + *cls + "'");
  return ConsoleColorFormatter(*layout);
}

}  // namespace qarn::logging::impl
