#pragma once

#include <vector>

namespace qarn::vxqlegacy {

/// Sorts a vector of indices by the values of a parallel value vector: before the call, the value at
/// position i is the key of the index at position i; the indices of a range are then rearranged in
/// the order of their keys, equal keys keeping ascending index order (in both directions). With the
/// indices 0, 1, 2, ... this yields the ranking (argsort) of the values. Holds no data.
///
/// Instantiated for (unsigned int, float), (unsigned int, double), (unsigned long, float),
/// (unsigned long, double), (unsigned int, unsigned int), (unsigned int, int) and (int, int).
template <class Index, class Value>
class CRanking {
public:
  CRanking() = default;
  ~CRanking() = default;

  /// Sorts the positions start .. start + min(count, n - start) - 1 of `indices` (n its length) by
  /// their keys, ascending or descending. Returns 0 and changes nothing when `values` is not as long
  /// as `indices`; otherwise 1, also when there is nothing to do (no indices, start > n). The value
  /// vector is never changed, so afterwards values[i] no longer belongs to indices[i]. A NaN key sorts
  /// after every other key in both directions.
  int SortIndexByValue(std::vector<Index>& indices, std::vector<Value> const& values, unsigned int count, unsigned int start,
                       bool ascending) const;
};

extern template class CRanking<unsigned int, float>;
extern template class CRanking<unsigned int, double>;
extern template class CRanking<unsigned long, float>;
extern template class CRanking<unsigned long, double>;
extern template class CRanking<unsigned int, unsigned int>;
extern template class CRanking<unsigned int, int>;
extern template class CRanking<int, int>;

}  // namespace qarn::vxqlegacy
