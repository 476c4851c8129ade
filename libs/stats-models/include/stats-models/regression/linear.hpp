#pragma once

#include <vector>

namespace qarn::math {

/// Ordinary least-squares line y = c0 + c1 * x through the points (x[i], y[i]).
///
/// With n points and D = n * sum(x^2) - (sum x)^2: c0 = (sum(x^2) * sum(y) - sum(x) * sum(xy)) / D and
/// c1 = (n * sum(xy) - sum(x) * sum(y)) / D, and the result is true. With no points, all x equal or
/// D = 0 the line is not defined (all x equal is tested on the values, since rounding may leave D a
/// little off 0 then): c0 and c1 become 0, a warning "linearRegression: coefficients
/// ill-defined." goes to the logger "qarn.math.regression", and the result is false. A NaN or
/// infinite sum is not caught here: the coefficients come out NaN and the result is true, so callers
/// that need finite coefficients check them.
///
/// Lists of different length throw std::runtime_error "linearRegression: x.size() != y.size()"
/// (with function, file, line and stack trace attached). Thread-safe.
bool linearRegression(std::vector<double> const& x, std::vector<double> const& y, double& c0, double& c1);

/// The same least-squares line, solved in centred form: with the means mx and my,
/// c1 = sum((x - mx) (y - my)) / sum((x - mx)^2) and c0 = my - c1 * mx. It keeps its precision where
/// the x values lie close together far from 0 (raw values or masses in a narrow window), where the
/// normal equations of linearRegression lose most of their digits to cancellation. Ill-defined
/// lines (no points, all x equal, a zero sum of squares), the warning, the result and the length
/// check (and its text) are those of linearRegression.
bool centredLinearRegression(std::vector<double> const& x, std::vector<double> const& y, double& c0, double& c1);

}  // namespace qarn::math
