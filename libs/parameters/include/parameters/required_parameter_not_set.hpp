#pragma once

#include <stdexcept>
#include <string>

namespace qarn::mavo {

/// A required parameter has no value when the tree is checked. `what()` is "Parameter '<path>'
/// required but not set. Details: <the parameter's text form>"; the path is its full key (the
/// root's keys start with "."). A std::invalid_argument, as before it had a type of its own.
class RequiredParameterNotSet : public std::invalid_argument {
public:
  RequiredParameterNotSet(std::string const& path, std::string const& parameterText);

  /// The full key of the parameter, as in the message.
  std::string const& path() const { return path_; }

private:
  std::string path_;
};

}  // namespace qarn::mavo
