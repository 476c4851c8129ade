#pragma once

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <vector>

namespace qarn::math::math_detail {

/// Binomial coefficients C(r, j) for rows r = 0 .. rows - 1 as doubles, built by additions
/// (C(r, 0) = C(r, r) = 1, C(r, j) = C(r - 1, j - 1) + C(r - 1, j)). Read-only once built.
class PascalTriangle {
public:
  explicit PascalTriangle(std::size_t rows);

  std::size_t rows() const { return rows_.size(); }
  /// C(r, j); r < rows() and j <= r.
  double operator()(std::size_t r, std::size_t j) const { return rows_[r][j]; }

  /// Number of triangles built in this process so far.
  static std::size_t constructions();

private:
  std::vector<std::vector<double>> rows_;
};

/// The process-wide triangle of 1028 rows (0 .. 1027).
class PascalTriangleSingleton {
public:
  static constexpr std::size_t rows = 1028;

  /// Built on the first call, exactly once even when several threads ask at the same time; the
  /// same table afterwards, to the end of the process.
  static boost::shared_ptr<PascalTriangle const> const& getPascalTriangle();
};

}  // namespace qarn::math::math_detail
