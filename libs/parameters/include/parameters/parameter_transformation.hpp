#pragma once

#include <boost/any.hpp>

#include <functional>
#include <string>

namespace qarn::mavo {

/// One mapping entry: the receiving key (relative to the set holding the mapping) and how the
/// source value is turned into the target value.
struct ParameterTransformation {
  std::string target;
  std::function<boost::any(boost::any const&)> transform;
  bool isIdentity = true;
};

}  // namespace qarn::mavo
