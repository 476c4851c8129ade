#pragma once

#include <qarn/logging/level.hpp>

#include <boost/optional.hpp>

#include <string>

namespace qarn::logging::impl {

/// Property-tree translator between level words ("TRACE" ... "FATAL", exact, upper case)
/// and `Level::type`.
struct LevelTranslator {
  using internal_type = std::string;
  using external_type = Level::type;

  /// The level of an exact level word; empty for any other text.
  boost::optional<Level::type> get_value(std::string const& text) const;
  /// The word of a level 0..5; empty for any other value.
  boost::optional<std::string> put_value(Level::type level) const;
};

}  // namespace qarn::logging::impl
