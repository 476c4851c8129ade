#pragma once

#include <datastructures/attribute.hpp>
#include <datastructures/box_contains.hpp>
#include <datastructures/table_c.hpp>
#include <datastructures/table_row.hpp>

#include <cstddef>
#include <utility>
#include <vector>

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

namespace subset_detail {

/// The rows of `source` inside the box of `inside`, in their order. When that is all of them (a
/// box that cuts nothing), the table is copied whole, column by column, not row by row.
template <class Nested, class Inside>
Nested nestedRowsInside(Nested const& source, Inside const& inside) {
  std::size_t inPrefix = 0;
  while (inPrefix < source.size() && inside(source.getRow(inPrefix))) ++inPrefix;
  if (inPrefix == source.size()) return source;
  Nested kept;
  for (std::size_t n = 0; n < inPrefix; ++n) kept.push_back(typename Nested::row_type(source.getRow(n)));
  for (std::size_t n = inPrefix + 1; n < source.size(); ++n) {
    auto nestedRow = source.getRow(n);
    if (inside(nestedRow)) kept.push_back(typename Nested::row_type(nestedRow));
  }
  return kept;
}

/// Calls step(row) for every row in [0, rows), one after the other.
struct EachRowInTurn {
  template <class Step>
  void operator()(std::size_t rows, Step const& step) const {
    for (std::size_t row = 0; row < rows; ++row) step(row);
  }
};

}  // namespace subset_detail

/// The part of `table` inside `box`: the outer rows whose attributes lie in the box, each with
/// its `NestedTag` table cut down to the nested rows inside the box (kept also when that nested
/// table ends up empty). Outer cells are copied; shared pointers in cells are shared, not cloned.
/// The nested tables are cut by `forEachRow(rows, step)`, which must call step(row) once for
/// every row below `rows`, in any order and on any threads (the rows are independent); the
/// result is assembled in row order afterwards.
template <class NestedTag, class Table, class Box, class ForEachRow = subset_detail::EachRowInTurn>
Table extractHierarchicalSubset(Table const& table, Box const& box, ForEachRow const& forEachRow = {}) {
  using Nested = typename AttributeInfo<typename Table::attributes, NestedTag>::value_type;
  subset::itemInside<Box> const inside(box);
  auto const& nestedColumn = table.template getColumn<NestedTag>();
  std::vector<char> keep(table.size(), 0);
  std::vector<Nested> kept(table.size());
  forEachRow(table.size(), [&](std::size_t row) {
    if (!inside(table.getRow(row))) return;
    keep[row] = 1;
    kept[row] = subset_detail::nestedRowsInside(nestedColumn[row], inside);
  });
  Table result;
  for (std::size_t row = 0; row < table.size(); ++row) {
    if (!keep[row]) continue;
    auto outer = table.getRow(row);
    typename Table::row_type copy;
    forEachAttribute(typename Table::attributes(), [&](auto attr) {
      using Tag = typename decltype(attr)::type::tag;
      if constexpr (!std::is_same_v<Tag, NestedTag>) copy.template get<Tag>() = outer.template get<Tag>();
    });
    copy.template get<NestedTag>() = std::move(kept[row]);
    result.push_back(std::move(copy));
  }
  return result;
}

}  // namespace qarn::algorithm
