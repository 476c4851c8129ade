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
/// The largest m/z a setting may name (a calibrant, a lock mass, a range end): far above any
/// instrument's range, yet a window around it stays affordable.
inline constexpr double kLargestMz = 1e5;
/// The widest mass tolerance a setting may give, in Da or in ppm alike.
inline constexpr double kWidestMassTolerance = 1000.0;
/// The range of a mass resolution (m/z over peak width) a setting may give: a peak finder's
/// windows grow as the resolution falls.
inline constexpr double kLowestResolution = 100.0;
inline constexpr double kHighestResolution = 1e8;
/// The largest collision cross section (square angstrom) and charge a calibrant list may hold.
inline constexpr double kLargestCcs = 1e5;
inline constexpr int kLargestCharge = 1000;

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
