#pragma once

#include <charconv>
#include <cstdint>
#include <map>
#include <string>

namespace synthcommon {

/// Throws std::invalid_argument "option --<option>: <problem>".
[[noreturn]] void badOption(const std::string& option, const std::string& problem);

/// The whole of `text` as a number of type T, or badOption naming `option`.
template <typename T>
T parseInteger(const std::string& option, const std::string& text) {
  T value{};
  const char* last = text.data() + text.size();
  const auto [end, error] = std::from_chars(text.data(), last, value);
  if (text.empty() || error != std::errc() || end != last) {
    badOption(option, "\"" + text + "\" is not a whole number in range");
  }
  return value;
}

/// The whole of `text` as a finite number, or badOption naming `option`.
double parseNumber(const std::string& option, const std::string& text);

/// A count (a whole number from 0 to 2^32-1).
std::uint32_t parseCount(const std::string& option, const std::string& text);

/// The value `text` names among `words`, or badOption listing the words.
template <typename T>
T chooseWord(const std::string& option, const std::string& text, const std::map<std::string, T>& words) {
  const auto it = words.find(text);
  if (it == words.end()) {
    std::string list;
    for (const auto& entry : words) {
      list += (list.empty() ? "" : ", ") + entry.first;
    }
    badOption(option, "\"" + text + "\" is not one of " + list);
  }
  return it->second;
}

}  // namespace synthcommon
