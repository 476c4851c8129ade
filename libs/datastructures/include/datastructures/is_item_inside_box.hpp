#pragma once

#include <datastructures/box_contains.hpp>

#include <optional>

namespace qarn::algorithm::zoom {

namespace box_detail {
/// std::runtime_error "Trying to call operator() default-constructed isItemInsideBox.".
[[noreturn]] void throwNoBox();
}  // namespace box_detail

/// Whether an item lies in a query box (a TableRow of ClosedInterval values): every attribute of
/// the box that the item has must lie in its interval; box attributes the item lacks are ignored.
/// An empty box contains everything. A predicate made without a box throws when asked.
template <class Box>
class isItemInsideBox {
public:
  isItemInsideBox() = default;
  explicit isItemInsideBox(Box box) : box_(std::move(box)) {}

  bool hasBox() const { return box_.has_value(); }

  template <class Item>
  bool operator()(Item const& item) const {
    if (!box_) box_detail::throwNoBox();
    return boxContains(*box_, item);
  }

private:
  std::optional<Box> box_;
};

}  // namespace qarn::algorithm::zoom
