/*
 * Joins several constraints into one that passes when all its parts pass, asking them in order and
 * stopping at the first refusal.
 */
#include <parameters/all_of_constraint.hpp>

#include <algorithm>
#include <utility>

namespace qarn::mavo {

AllOfConstraint::AllOfConstraint(std::vector<std::shared_ptr<IConstraint const>> parts)
    : constraints(std::move(parts)) {}

std::string AllOfConstraint::description() const {
  std::string text;
  for (auto const& c : constraints) text += (text.empty() ? "" : " and ") + c->description();
  return text;
}

bool AllOfConstraint::check(boost::any const& value) const {
  // With no parts every value passes.
  return std::all_of(constraints.begin(), constraints.end(), [&value](auto const& c) { return c->check(value); });
}

}  // namespace qarn::mavo
