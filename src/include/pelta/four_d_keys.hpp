#pragma once

#include <boost/any.hpp>

#include <vector>

namespace qarn::zvx::pelta::detail {

/// One 4D key: its value and description and the child keys it sets.
struct FourDKey {
  char const* key;
  boost::any defaultValue;
  char const* description;
  std::vector<char const*> targets;
};

std::vector<FourDKey> const& fourDKeys();

/// Child keys set to a fixed value and hidden.
struct FixedKey {
  char const* key;
  boost::any value;
};

std::vector<FixedKey> const& fixedFourDKeys();

}  // namespace qarn::zvx::pelta::detail
