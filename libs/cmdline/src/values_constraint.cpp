/*
 * Restricts a string option to a fixed set of values. The values joined by '|', such as "a|b|c",
 * serve as both description and type text, and check accepts exact matches alone, so case and
 * blanks matter. An empty set rejects every value.
 */
#include <cmdline/values_constraint.hpp>

#include <algorithm>

namespace TCLAPS {

ValuesConstraint<std::string>::ValuesConstraint(const std::vector<std::string>& allowed) : allowed_(allowed) {
  for (std::size_t k = 0; k < allowed_.size(); ++k) {
    if (k > 0) typeDescription_ += '|';
    typeDescription_ += allowed_[k];
  }
}

ValuesConstraint<std::string>::~ValuesConstraint() = default;

std::string ValuesConstraint<std::string>::description() const { return typeDescription_; }

std::string ValuesConstraint<std::string>::shortID() const { return typeDescription_; }

bool ValuesConstraint<std::string>::check(const std::string& value) const {
  return std::find(allowed_.begin(), allowed_.end(), value) != allowed_.end();
}

}  // namespace TCLAPS
