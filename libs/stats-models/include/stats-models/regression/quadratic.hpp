#pragma once

#include <vector>

namespace qarn::math {

/// Ordinary least-squares parabola y = c0 + c1 * x + c2 * x^2 through the points (x[i], y[i]).
///
/// With n points and the sums Sx, Sy, Sxx, Sxxx, Sxxxx, Sxy, Sxxy: m = n * Sxx - Sx^2,
/// h = n * Sxxxx - Sxx^2, g = (Sxx * Sx - n * Sxxx) / m, f = n * Sxxx - Sxx * Sx and
/// m' = (n * Sxy - Sy * Sx) / m; then c2 = (n * Sxxy - Sy * Sxx - f * m') / (h + g * f),
/// c1 = g * c2 + m' and c0 = (Sy - Sx * c1 - Sxx * c2) / n.
///
/// Errors (with function, file, line and stack trace attached):
/// - lists of different length: std::invalid_argument "quadraticRegression: x.size() != y.size()",
///   the outputs unchanged;
/// - fewer than three points: the outputs become 0, then std::invalid_argument
///   "quadraticRegression: x.size() must be >= 3";
/// - fewer than three different x (tested on the values, as rounding can keep the determinants off
///   0 then), m = 0 or h + g * f = 0: the outputs become 0, a warning
///   "quadraticRegression: coefficients ill-defined." goes to the logger "qarn.math.regression" (so
///   the fact survives callers that swallow the error), then std::runtime_error
///   "quadraticRegression: coefficients ill-defined".
/// A NaN or infinite sum is not caught: the coefficients come out NaN; callers that need finite
/// coefficients check them. Thread-safe.
void quadraticRegression(std::vector<double> const& x, std::vector<double> const& y, double& c0, double& c1, double& c2);

/// The same parabola, fitted on the centred and scaled abscissa u = (x - mean) / spread (spread the
/// largest |x - mean|) and expressed in x afterwards. It keeps its precision where the x values
/// lie close together far from 0, where the sums of quadraticRegression lose most of their digits.
/// Errors, log line and outputs on failure are those of quadraticRegression.
void centredQuadraticRegression(std::vector<double> const& x, std::vector<double> const& y, double& c0, double& c1,
                                double& c2);

}  // namespace qarn::math
