#pragma once

#include <datastructures/attribute.hpp>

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
    bool inside = true;
    forEachAttribute(typename Box::attributes(), [&](auto attr) {
      using Tag = typename decltype(attr)::type::tag;
      if constexpr (hasTag<typename Item::attributes, Tag>)
        inside = inside && box_->template get<Tag>().contains(item.template get<Tag>());
    });
    return inside;
  }

private:
  std::optional<Box> box_;
};

}  // namespace qarn::algorithm::zoom
