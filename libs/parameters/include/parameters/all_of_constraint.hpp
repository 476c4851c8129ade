#pragma once

#include <parameters/constraint.hpp>

#include <boost/any.hpp>

#include <memory>
#include <string>
#include <vector>

namespace qarn::mavo {

/// Admits the values that every one of its constraints admits; the description joins theirs
/// with " and ".
class AllOfConstraint : public IConstraint {
public:
  explicit AllOfConstraint(std::vector<std::shared_ptr<IConstraint const>> constraints);

  std::string description() const override;
  bool check(boost::any const& value) const override;

  std::vector<std::shared_ptr<IConstraint const>> const& parts() const { return constraints; }

private:
  std::vector<std::shared_ptr<IConstraint const>> constraints;
};

}  // namespace qarn::mavo
