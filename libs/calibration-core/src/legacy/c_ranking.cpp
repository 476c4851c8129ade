/*
 * Reorders a window of an index list by the values that stand at the same positions. The pairs are
 * sorted in a copy and only the indices are written back, so the values keep their order.
 */
#include <calibration-core/legacy/c_ranking.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <type_traits>
#include <utility>

namespace qarn::vxqlegacy {

namespace {

template <class Value>
bool isNaN(Value v) {
  if constexpr (std::is_floating_point_v<Value>) {
    return std::isnan(v);
  } else {
    (void)v;
    return false;
  }
}

/// Whether key a comes before key b. Descending order compares the values the other way round
/// rather than negating them, which would overflow for the smallest signed integer; NaN comes last.
template <class Value>
bool keyBefore(Value a, Value b, bool ascending) {
  bool const aNaN = isNaN(a);
  bool const bNaN = isNaN(b);
  if (aNaN || bNaN) return !aNaN && bNaN;
  return ascending ? a < b : b < a;
}

}  // namespace

// Returns 0 only when the sizes differ while indices is not empty; having nothing to sort counts
// as success. For indices {7, 8, 9} and values {3, 1, 2}, ascending order gives {8, 9, 7}.
template <class Index, class Value>
int CRanking<Index, Value>::SortIndexByValue(std::vector<Index>& indices, std::vector<Value> const& values,
                                             unsigned int count, unsigned int start, bool ascending) const {
  std::size_t const n = indices.size();
  if (n == 0) return 1;
  if (values.size() != n) return 0;
  if (start > n) return 1;
  // Cuts the window at the end of the list: with n = 5, start = 3 and count = 10, two entries are
  // sorted.
  std::size_t const k = std::min<std::size_t>(count, n - start);

  std::vector<std::pair<Value, Index>> work;
  work.reserve(k);
  for (std::size_t j = 0; j < k; ++j) work.emplace_back(values[start + j], indices[start + j]);
  std::sort(work.begin(), work.end(), [ascending](std::pair<Value, Index> const& a, std::pair<Value, Index> const& b) {
    if (keyBefore(a.first, b.first, ascending)) return true;
    if (keyBefore(b.first, a.first, ascending)) return false;
    // Equal values, and NaNs among themselves, go by rising index in both directions, which makes
    // the result repeatable although std::sort is not stable.
    return a.second < b.second;
  });
  for (std::size_t j = 0; j < k; ++j) indices[start + j] = work[j].second;
  return 1;
}

template class CRanking<unsigned int, float>;
template class CRanking<unsigned int, double>;
template class CRanking<unsigned long, float>;
template class CRanking<unsigned long, double>;
template class CRanking<unsigned int, unsigned int>;
template class CRanking<unsigned int, int>;
template class CRanking<int, int>;

}  // namespace qarn::vxqlegacy
