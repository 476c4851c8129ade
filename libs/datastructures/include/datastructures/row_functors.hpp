#pragma once

#include <functional>

namespace qarn::algorithm {

/// Maps a row (reference, row value, zoomed item or handle) to a const reference to its `Tag`
/// cell; turns row iterators into column iterators (e.g. with boost::make_transform_iterator).
template <class Attributes, class Tag>
struct GetConstRefFromRow {
  template <class Row>
  auto const& operator()(Row const& row) const {
    return row.template get<Tag>();
  }
};

/// Orders two row handles by `Compare` applied to their `Tag` cells.
template <class RowHandle, class Tag, class Compare = std::less<>>
struct CompareRowsByAttribute {
  bool operator()(RowHandle const& a, RowHandle const& b) const {
    return Compare()(a.template get<Tag>(), b.template get<Tag>());
  }
};

}  // namespace qarn::algorithm
