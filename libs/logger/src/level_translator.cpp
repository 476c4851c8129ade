/*
 * Converts between level words and Level::type through one table indexed by the enum's value, so
 * both directions agree.
 */
#include <qarn/logging/level_translator.hpp>

#include <array>
#include <string_view>

namespace qarn::logging::impl {

namespace {

std::array<std::string_view, 6> const& levelWords() {
  static std::array<std::string_view, 6> const words = {"TRACE", "DEBUG", "INFO", "WARN", "ERROR", "FATAL"};
  return words;
}

}  // namespace

boost::optional<Level::type> LevelTranslator::get_value(std::string const& text) const {
  auto const& words = levelWords();
  for (std::size_t i = 0; i < words.size(); ++i) {
    // The match is exact: "WARN" gives index 3, while "warn" gives none.
    if (text == words[i]) return static_cast<Level::type>(i);
  }
  return boost::none;
}

boost::optional<std::string> LevelTranslator::put_value(Level::type level) const {
  // A negative value turns into a large unsigned one, so this comparison rejects both ends.
  if (static_cast<unsigned>(level) > static_cast<unsigned>(Level::FATAL)) return boost::none;
  return std::string(levelWords()[static_cast<std::size_t>(level)]);
}

}  // namespace qarn::logging::impl
