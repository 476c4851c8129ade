#include "sequential-peaklist-reader/column_scans.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace qarn::io::spr_details;

template <class T>
struct Special {
  T value;
  bool unusable;
  /// Whether an ascending column stays ascending with this value at the end.
  bool ascendsLast;
};

template <class T>
std::vector<Special<T>> specials() {
  using L = std::numeric_limits<T>;
  return {{L::quiet_NaN(), true, false},        {-L::quiet_NaN(), true, false}, {L::infinity(), true, true},
          {-L::infinity(), true, false},        {T(-0.0), false, false},        {T(0.0), false, false},
          {L::denorm_min(), false, false},      {-L::denorm_min(), true, false}, {L::max(), false, true},
          {-L::max(), true, false},             {T(-1.5), true, false},         {T(1e30), false, true}};
}

/// An ascending column of positive values (with equal neighbours) of length n.
template <class T>
std::vector<T> ascending(std::size_t n) {
  std::vector<T> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = T(100) + T(i / 2);
  return v;
}

// Lengths around the vector widths (8 doubles, 16 floats) and positions in the body and the tail.
template <class T>
void checkEveryPlacement() {
  for (std::size_t n = 0; n <= 37; ++n) {
    SCOPED_TRACE("length " + std::to_string(n));
    const std::vector<T> base = ascending<T>(n);
    EXPECT_TRUE(columnAscends(base.data(), n));
    EXPECT_FALSE(columnHasUnusable(base.data(), n));
    for (const Special<T>& s : specials<T>()) {
      for (std::size_t p = 0; p < n; ++p) {
        SCOPED_TRACE("value " + std::to_string(s.value) + " at " + std::to_string(p));
        std::vector<T> v = base;
        v[p] = s.value;
        EXPECT_EQ(columnHasUnusable(v.data(), n), s.unusable);
        EXPECT_EQ(columnHasUnusable(v.data(), n), columnHasUnusableByElement(v.data(), n));
        EXPECT_EQ(columnAscends(v.data(), n), columnAscendsByElement(v.data(), n));
        if (p == n - 1 && n > 1) {
          EXPECT_EQ(columnAscends(v.data(), n), s.ascendsLast);
        }
      }
    }
    // A step down anywhere, and one only by the smallest amount.
    for (std::size_t p = 1; p < n; ++p) {
      std::vector<T> v = base;
      v[p] = std::nextafter(v[p - 1], T(0));
      EXPECT_FALSE(columnAscends(v.data(), n)) << "step down at " << p;
      EXPECT_FALSE(columnAscendsByElement(v.data(), n));
    }
  }
}

TEST(ColumnScans, VectorFormsAnswerAsTheElementFormsForDoubles) { checkEveryPlacement<double>(); }

TEST(ColumnScans, VectorFormsAnswerAsTheElementFormsForFloats) { checkEveryPlacement<float>(); }

}  // namespace
