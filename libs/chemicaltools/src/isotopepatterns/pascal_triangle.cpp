/*
 * Builds Pascal's triangle with its binomial coefficients as doubles, and shares one instance that
 * is created on first request. An atomic counter records how many triangles have been built.
 */
#include <chemicaltools/isotopepatterns/pascal_triangle.hpp>

#include <boost/make_shared.hpp>

#include <atomic>

namespace qarn::math::math_detail {

namespace {

std::atomic<std::size_t> builtTriangles{0};

}  // namespace

PascalTriangle::PascalTriangle(std::size_t rows) : rows_(rows) {
  for (std::size_t r = 0; r < rows; ++r) {
    std::vector<double>& row = rows_[r];
    row.assign(r + 1, 1.0);
    // Each inner entry adds its two upper neighbours, so the rows must be built in ascending
    // order. Row 1 3 3 1 gives 1 4 6 4 1, with the ones at the edges coming from the assign.
    for (std::size_t j = 1; j < r; ++j) row[j] = rows_[r - 1][j - 1] + rows_[r - 1][j];
  }
  builtTriangles.fetch_add(1);
}

std::size_t PascalTriangle::constructions() { return builtTriangles.load(); }

boost::shared_ptr<PascalTriangle const> const& PascalTriangleSingleton::getPascalTriangle() {
  // A function-local static is initialised once; threads arriving meanwhile wait for it.
  static boost::shared_ptr<PascalTriangle const> const triangle = boost::make_shared<PascalTriangle const>(rows);
  return triangle;
}

}  // namespace qarn::math::math_detail
