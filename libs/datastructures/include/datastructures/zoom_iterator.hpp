#pragma once

#include <datastructures/attribute.hpp>
#include <datastructures/is_item_inside_box.hpp>
#include <datastructures/table_row.hpp>
#include <datastructures/zoomed_item.hpp>

#include <cstddef>
#include <iterator>

namespace qarn::algorithm::zoom {

/// Walks the items of a zoomed view: outer rows in order, within each its nested rows in order,
/// skipping outer rows whose nested table is empty and items outside the query box. Advancing
/// evaluates the box, so an iterator whose box was never set throws when advanced. Invalidated,
/// like any iterator, when the table changes.
template <class View, class Box = TableRow<AttributeList<>>>
class Iterator {
public:
  using outer_table = typename View::table_type;
  using nested_tag = typename View::nested_tag;
  using item_type = ZoomedItem<outer_table, nested_tag>;
  using nested_table = typename item_type::nested_table;

  using iterator_category = std::forward_iterator_tag;
  using value_type = item_type;
  using reference = item_type;
  using pointer = void;
  using difference_type = std::ptrdiff_t;

  Iterator() = default;

  /// At the first item, without a query box (advancing throws until one is given).
  explicit Iterator(View const& view) : outer_(&view.table()), outerSize_(view.table().size()) { settle(false); }

  /// At the first item inside `box`.
  Iterator(View const& view, Box box)
      : outer_(&view.table()), outerSize_(view.table().size()), box_(std::move(box)) {
    settle(true);
  }

  /// Past the last item.
  static Iterator makeEnd(View const& view) {
    Iterator it;
    it.outer_ = &view.table();
    it.outerSize_ = it.outerRow_ = view.table().size();
    return it;
  }

  item_type operator*() const { return item_type(outer_, outerRow_, nested_, nestedRow_); }

  Iterator& operator++() {
    ++nestedRow_;
    if (nestedRow_ < nested_->size() && box_(**this)) return *this;
    settle(true);
    return *this;
  }
  Iterator operator++(int) {
    Iterator old = *this;
    ++*this;
    return old;
  }

  /// Whether the current item lies in the query box.
  bool isInsideQuery() const { return box_(**this); }

  bool operator==(Iterator const& o) const { return outerRow_ == o.outerRow_ && nestedRow_ == o.nestedRow_; }

private:
  /// Moves forward from the current position to the first existing item (inside the box when
  /// `checkBox`), or to the end.
  void settle(bool checkBox) {
    while (outerRow_ < outerSize_) {
      nested_ = &outer_->template getColumn<nested_tag>()[outerRow_];
      for (; nestedRow_ < nested_->size(); ++nestedRow_)
        if (!checkBox || box_(**this)) return;
      ++outerRow_;
      nestedRow_ = 0;
    }
    nested_ = nullptr;
  }

  outer_table const* outer_ = nullptr;
  nested_table const* nested_ = nullptr;
  std::size_t outerSize_ = 0;
  std::size_t outerRow_ = 0;
  std::size_t nestedRow_ = 0;
  isItemInsideBox<Box> box_;
};

}  // namespace qarn::algorithm::zoom
