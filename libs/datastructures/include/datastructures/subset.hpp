#pragma once

#include <datastructures/attribute.hpp>
#include <datastructures/box_contains.hpp>
#include <datastructures/table_c.hpp>
#include <datastructures/table_row.hpp>

#include <cstddef>
#include <utility>

namespace qarn::algorithm::subset {

/// Subset kind: a row belongs to the subset when it lies inside the box.
struct SubsetContains {};

namespace subset_detail {
/// std::runtime_error "Trying to call operator() default-constructed itemInside.".
[[noreturn]] void throwNoBox();
}  // namespace subset_detail

/// Whether a row (reference, row value or zoomed item) lies in a query box: every attribute of the
/// box that the row has must lie in its closed interval (NaN never does). Box attributes the row
/// lacks are ignored. Made without a box, the predicate throws when asked.
template <class BoundingBoxType, class SubsetTag = SubsetContains>
class itemInside {
public:
  itemInside() = default;
  explicit itemInside(BoundingBoxType const& box) : box_(&box) {}

  template <class Row>
  bool operator()(Row const& row) const {
    if (box_ == nullptr) subset_detail::throwNoBox();
    return boxContains(*box_, row);
  }

private:
  BoundingBoxType const* box_ = nullptr;
};

}  // namespace qarn::algorithm::subset

namespace qarn::algorithm {

/// The part of `table` inside `box`: the outer rows whose attributes lie in the box, each with
/// its `NestedTag` table cut down to the nested rows inside the box (kept also when that nested
/// table ends up empty). Outer cells are copied; shared pointers in cells are shared, not cloned.
template <class NestedTag, class Table, class Box>
Table extractHierarchicalSubset(Table const& table, Box const& box) {
  using Nested = typename AttributeInfo<typename Table::attributes, NestedTag>::value_type;
  subset::itemInside<Box> inside(box);
  Table result;
  auto const& nestedColumn = table.template getColumn<NestedTag>();
  for (std::size_t row = 0; row < table.size(); ++row) {
    auto outer = table.getRow(row);
    if (!inside(outer)) continue;
    Nested const& source = nestedColumn[row];
    Nested kept;
    for (std::size_t n = 0; n < source.size(); ++n) {
      auto nestedRow = source.getRow(n);
      if (inside(nestedRow)) kept.push_back(typename Nested::row_type(nestedRow));
    }
    typename Table::row_type copy;
    forEachAttribute(typename Table::attributes(), [&](auto attr) {
      using Tag = typename decltype(attr)::type::tag;
      if constexpr (!std::is_same_v<Tag, NestedTag>) copy.template get<Tag>() = outer.template get<Tag>();
    });
    copy.template get<NestedTag>() = std::move(kept);
    result.push_back(std::move(copy));
  }
  return result;
}

}  // namespace qarn::algorithm
