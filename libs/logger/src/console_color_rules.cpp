/*
 * Parses the colour rules of a layout element into a table with one resolved entry per level.
 * read_color_rules first collects the explicit rules, using readLayer for foreground and
 * background, and then replaces what is still "default" with kLevelDefaults, so no caller has to
 * know the defaults. read_formatter locates the layout, checks its class and builds the formatter
 * from it. Invalid input leaves through fail as a std::runtime_error, so no partly filled table is
 * returned.
 */
#include "console_color_rules.hpp"

#include "console_color_formatter.hpp"

#include <qarn/logging/level_translator.hpp>

#include <boost/throw_exception.hpp>

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace qarn::logging::impl {

namespace {

constexpr ColorCode kGreen = 2, kCyan = 3, kRed = 4, kMagenta = 5, kYellow = 6;

struct LevelDefaults {
  ColorCode fg;
  ColorCode bg;
};

// Indexed by level, in the same order as ColorRules; the last entry is red with intensity, 4 | 8 =
// 12.
constexpr LevelDefaults kLevelDefaults[6] = {
    {kGreen, kColorNone}, {kMagenta, kColorNone}, {kCyan, kColorNone},
    {kYellow, kColorNone}, {kRed, kColorNone}, {ColorCode(kRed | kColorIntensity), kColorNone},
};

// Sets `color` from a colour word; false for a word that names no colour.
bool colorFromWord(std::string const& word, ColorCode& color) {
  static constexpr std::pair<std::string_view, ColorCode> table[] = {
      {"none", kColorNone}, {"default", kColorDefault}, {"black", 0}, {"blue", 1},   {"green", 2},
      {"cyan", 3},          {"red", 4},                 {"magenta", 5}, {"yellow", 6}, {"white", 7},
  };
  for (auto const& entry : table) {
    if (word == entry.first) {
      color = entry.second;
      return true;
    }
  }
  return false;
}

// Declared noreturn because callers dereference the checked optional on the next lines.
[[noreturn]] void fail(std::string const& text) { BOOST_THROW_EXCEPTION(std::runtime_error(text)); }

// Applies "xx-color" and "xx-style" of a rule to one layer.
ColorCode readLayer(log_conf const& attrs, char const* colorKey, char const* styleKey, ColorCode levelDefault) {
  ColorCode code = kColorDefault;
  if (auto word = attrs.get_optional<std::string>(colorKey)) {
    if (!colorFromWord(*word, code)) {
      fail(std::string("<rule> element with invalid ") + colorKey + " attribute: '" + *word + "'");
    }
  }
  if (auto style = attrs.get_optional<std::string>(styleKey)) {
    if (*style != "bright" && *style != "none") {
      fail(std::string("<rule> element with invalid ") + styleKey + " attribute: '" + *style + "'");
    }
    // Intensity is stripped first so that the style alone decides it: for the default 12, "none"
    // gives 4 and "bright" gives 4 | 8 = 12 again. A background default of 0x80 with "bright"
    // becomes 0x88, so "none" has to be recognised by its bit, not by equality.
    if (code == kColorDefault) code = ColorCode(levelDefault & ~kColorIntensity);
    if (*style == "bright") code |= kColorIntensity;
  }
  return code;
}

}  // namespace

ColorRules read_color_rules(log_conf const& layout) {
  ColorRules rules{};
  bool seen[6] = {};
  // Outlives the loop because get_child may return a reference to it, for a rule without
  // attributes.
  static log_conf const noAttributes;
  for (auto const& child : layout) {
    if (child.first != "rule") continue;
    auto const& attrs = child.second.get_child("<xmlattr>", noAttributes);
    auto levelText = attrs.get_optional<std::string>("level");
    if (!levelText) fail("<rule> element with missing attribute 'level'");
    auto level = LevelTranslator().get_value(*levelText);
    if (!level) fail("<rule> element with invalid level attribute: '" + *levelText + "'");
    // A repeated level is refused rather than letting the later rule win silently.
    if (seen[*level]) fail("<rule> element with duplicate level '" + *levelText + "' found");
    seen[*level] = true;
    ColorRule rule;
    rule.fg = readLayer(attrs, "fg-color", "fg-style", kLevelDefaults[*level].fg);
    rule.bg = readLayer(attrs, "bg-color", "bg-style", kLevelDefaults[*level].bg);
    if (auto style = attrs.get_optional<std::string>("text-style")) {
      if (*style != "none" && *style != "underline") {
        fail("<rule> element with invalid text-style attribute: '" + *style + "'");
      }
      rule.underline = *style == "underline";
    }
    rules[static_cast<std::size_t>(*level)] = rule;
  }
  for (std::size_t level = 0; level < rules.size(); ++level) {
    // Equality is enough here: readLayer has already replaced the default wherever a style was
    // given, so kColorDefault never carries the intensity bit. Levels without a rule still hold it
    // from ColorRule's initialisers.
    if (rules[level].fg == kColorDefault) rules[level].fg = kLevelDefaults[level].fg;
    if (rules[level].bg == kColorDefault) rules[level].bg = kLevelDefaults[level].bg;
  }
  return rules;
}

boost::optional<ConsoleColorFormatter> read_formatter(log_conf const& element) {
  log_conf const* layout = nullptr;
  for (auto const& child : element) {
    if (child.first == "layout") {
      layout = &child.second;
      break;
    }
  }
  // Having no layout is not an error; the empty result tells the caller that there is no
  // formatter.
  if (!layout) return boost::none;
  auto cls = layout->get_optional<std::string>("<xmlattr>.class");
  if (!cls) fail("<layout> element with missing attribute 'class'");
  if (*cls != "qarn.logging.MultiColorLayout") fail("<layout> element with unknown class attribute: '" + *cls + "'");
  return ConsoleColorFormatter(*layout);
}

}  // namespace qarn::logging::impl
