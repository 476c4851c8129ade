#pragma once

#include <boost/any.hpp>

#include <string>

namespace qarn::mavo {

/// A check that narrows the admissible values of a parameter.
class IConstraint {
public:
  /// Human-readable text of the constraint, used in messages and listings.
  virtual std::string description() const = 0;
  /// True when `value` satisfies the constraint; throws boost::bad_any_cast for a value of a foreign type.
  virtual bool check(boost::any const& value) const = 0;
  virtual ~IConstraint() = default;
};

}  // namespace qarn::mavo
