#pragma once

#include <datastructures/table_row.hpp>
#include <datastructures/zoom_iterator.hpp>

namespace qarn::algorithm {

/// Presents a table with a nested-table column `NestedTag` as the flat sequence of all
/// (outer row, nested row) pairs. The view refers to the table, which must outlive it.
template <class TableType, class NestedTag>
class ZoomedTableView {
public:
  using table_type = TableType;
  using nested_tag = NestedTag;
  using item_type = zoom::ZoomedItem<TableType, NestedTag>;
  using attributes = typename item_type::attributes;
  using iterator = zoom::Iterator<ZoomedTableView>;

  explicit ZoomedTableView(TableType const& table) : table_(&table) {}

  TableType const& table() const { return *table_; }

  /// First item, with the empty query box (every item lies in it).
  iterator begin() const { return iterator(*this, TableRow<AttributeList<>>()); }
  iterator end() const { return iterator::makeEnd(*this); }

  /// First item inside `box`; compare with `endFor(box)`.
  template <class Box>
  zoom::Iterator<ZoomedTableView, Box> begin(Box box) const {
    return zoom::Iterator<ZoomedTableView, Box>(*this, std::move(box));
  }
  template <class Box>
  zoom::Iterator<ZoomedTableView, Box> endFor(Box const&) const {
    return zoom::Iterator<ZoomedTableView, Box>::makeEnd(*this);
  }

private:
  TableType const* table_;
};

}  // namespace qarn::algorithm
