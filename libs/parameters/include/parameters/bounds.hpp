#pragma once

#include <parameters/constraint.hpp>

#include <limits>
#include <memory>
#include <vector>

// Short forms of the constraints that bound numeric settings. Every numeric setting is bounded
// where it is declared: a finite range keeps NaN and the infinities out, and the bounds keep the
// work a value causes within what a run can afford.
namespace qarn::mavo::bounds {

/// The largest finite double, for settings whose default means "no limit".
inline constexpr double kLargest = std::numeric_limits<double>::max();
inline constexpr int kLargestInt = std::numeric_limits<int>::max();

/// A double in [lo, hi].
std::shared_ptr<IConstraint const> real(double lo, double hi);
/// Any finite double.
std::shared_ptr<IConstraint const> finite();
/// A finite double of at least 0.
std::shared_ptr<IConstraint const> nonNegative();
/// A double in [0, 1].
std::shared_ptr<IConstraint const> fraction();
/// An int in [lo, hi].
std::shared_ptr<IConstraint const> integer(int lo, int hi);
/// A list (or list of lists) of doubles, each in [lo, hi].
std::shared_ptr<IConstraint const> reals(double lo, double hi);
/// A list (or list of lists) of floats, each in [lo, hi].
std::shared_ptr<IConstraint const> floats(float lo, float hi);
/// A list (or list of lists) of ints, each in [lo, hi].
std::shared_ptr<IConstraint const> integers(int lo, int hi);
/// Every one of `parts`.
std::shared_ptr<IConstraint const> allOf(std::vector<std::shared_ptr<IConstraint const>> parts);

}  // namespace qarn::mavo::bounds
