#pragma once

#include <datastructures/attribute.hpp>

#include <cstddef>
#include <type_traits>

namespace qarn::algorithm::zoom {

/// One (outer row, nested row) pair of a zoomed table: its attributes are the nested row's
/// followed by the outer row's other attributes. Refers into the table; valid while the table
/// is not changed.
template <class OuterTable, class NestedTag>
class ZoomedItem {
public:
  using outer_table = OuterTable;
  using nested_table = typename AttributeInfo<typename OuterTable::attributes, NestedTag>::value_type;
  using attributes = typename Concat<typename nested_table::attributes,
                                     typename RemoveTag<typename OuterTable::attributes, NestedTag>::type>::type;
  static constexpr bool isRowReference = true;

  ZoomedItem(OuterTable const* outer, std::size_t outerRow, nested_table const* nested, std::size_t nestedRow)
      : outer_(outer), nested_(nested), outerRow_(outerRow), nestedRow_(nestedRow) {}

  template <class Tag>
  decltype(auto) get() const {
    static_assert(!std::is_same_v<Tag, NestedTag>, "the zoomed column itself is not an attribute of the items");
    if constexpr (hasTag<typename nested_table::attributes, Tag>)
      return nested_->template getColumn<Tag>()[nestedRow_];
    else
      return outer_->template getColumn<Tag>()[outerRow_];
  }

  std::size_t outerIndex() const { return outerRow_; }
  std::size_t nestedIndex() const { return nestedRow_; }
  auto outerRow() const { return outer_->getRow(outerRow_); }
  auto nestedRow() const { return nested_->getRow(nestedRow_); }

private:
  OuterTable const* outer_;
  nested_table const* nested_;
  std::size_t outerRow_;
  std::size_t nestedRow_;
};

}  // namespace qarn::algorithm::zoom
