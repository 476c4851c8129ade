/*
 * Builds the common constraints as shared, immutable objects, so one instance can serve many
 * parameters. The scalar builders return a RangeConstraint, the list builders a
 * VectorOfRangeConstraint.
 */
#include <parameters/bounds.hpp>

#include <parameters/all_of_constraint.hpp>
#include <parameters/range_constraint.hpp>
#include <parameters/vector_of_range_constraint.hpp>

#include <utility>

namespace qarn::mavo::bounds {

std::shared_ptr<IConstraint const> real(double lo, double hi) {
  return std::make_shared<RangeConstraint<double> const>(lo, hi);
}

// Starts at lowest(), the most negative double; min() would be the smallest positive normal one.
std::shared_ptr<IConstraint const> finite() { return real(std::numeric_limits<double>::lowest(), kLargest); }

// Negative zero passes, since it compares equal to 0.0.
std::shared_ptr<IConstraint const> nonNegative() { return real(0.0, kLargest); }

std::shared_ptr<IConstraint const> fraction() { return real(0.0, 1.0); }

std::shared_ptr<IConstraint const> integer(int lo, int hi) {
  return std::make_shared<RangeConstraint<int> const>(lo, hi);
}

std::shared_ptr<IConstraint const> reals(double lo, double hi) {
  return std::make_shared<VectorOfRangeConstraint<double> const>(lo, hi);
}

std::shared_ptr<IConstraint const> floats(float lo, float hi) {
  return std::make_shared<VectorOfRangeConstraint<float> const>(lo, hi);
}

std::shared_ptr<IConstraint const> integers(int lo, int hi) {
  return std::make_shared<VectorOfRangeConstraint<int> const>(lo, hi);
}

// The parts are checked in the order given, and the result shares ownership of them.
std::shared_ptr<IConstraint const> allOf(std::vector<std::shared_ptr<IConstraint const>> parts) {
  return std::make_shared<AllOfConstraint const>(std::move(parts));
}

}  // namespace qarn::mavo::bounds
