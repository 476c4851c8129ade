#pragma once

#include <datastructures/len_out_of_range.hpp>

#include <qarn/diag/throw.hpp>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>
#include <numeric>
#include <utility>
#include <vector>

namespace qarn::iterators {

/// One index permutation, made once by sorting the positions of a reference range, then applied
/// to any number of ranges of the reference's length so that they all take the reference's sorted
/// order (parallel vectors sorted by one of them).
class IndirectSorter {
public:
  /// The empty permutation; it accepts only empty ranges.
  IndirectSorter() = default;

  /// Sorts the positions 0 .. n-1 of [first, last) by `comp` of the values there. The sort is not
  /// stable: positions of equal values end in no defined order. The range is only read.
  template <std::random_access_iterator It, class Compare>
  IndirectSorter(It first, It last, Compare comp) : permutation_(static_cast<std::size_t>(last - first)) {
    std::iota(permutation_.begin(), permutation_.end(), std::size_t{0});
    std::sort(permutation_.begin(), permutation_.end(),
              [&](std::size_t a, std::size_t b) { return comp(first[a], first[b]); });
  }

  /// As above, ascending by `<`.
  template <std::random_access_iterator It>
  IndirectSorter(It first, It last) : IndirectSorter(first, last, std::less<>()) {}

  /// n, the length of the reference range.
  std::size_t size() const { return permutation_.size(); }

  /// p: sorted position i holds the reference value of position p[i].
  std::vector<std::size_t> const& permutation() const { return permutation_; }

  /// Reorders [first, last) in place so that position i receives the element formerly at p[i],
  /// following the permutation's cycles (each element is moved once). A range whose length is not
  /// n throws the `std::out_of_range` of `create_len_out_of_range` and leaves the range unchanged.
  template <std::random_access_iterator It>
  void sortSameOrder(It first, It last) const {
    auto const length = static_cast<std::size_t>(last - first);
    if (length != permutation_.size()) QARN_THROW(details::create_len_out_of_range(length, permutation_.size()));
    std::vector<bool> placed(length, false);
    for (std::size_t start = 0; start < length; ++start) {
      if (placed[start]) continue;
      placed[start] = true;
      if (permutation_[start] == start) continue;
      std::iter_value_t<It> held = std::move(first[start]);
      std::size_t to = start;
      for (std::size_t from = permutation_[to]; from != start; from = permutation_[to]) {
        first[to] = std::move(first[from]);
        placed[from] = true;
        to = from;
      }
      first[to] = std::move(held);
    }
  }

private:
  std::vector<std::size_t> permutation_;
};

}  // namespace qarn::iterators
