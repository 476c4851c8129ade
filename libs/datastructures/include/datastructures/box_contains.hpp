#pragma once

#include <datastructures/attribute.hpp>

namespace qarn::algorithm {

/// Whether a row (row reference, row value or zoomed item) lies in a query box, a TableRow of
/// ClosedInterval values: every attribute of the box that the row has must lie in its closed
/// interval (NaN never does); box attributes the row lacks are ignored, so an empty box contains
/// every row.
template <class Box, class Row>
bool boxContains(Box const& box, Row const& row) {
  bool inside = true;
  forEachAttribute(typename Box::attributes(), [&](auto attr) {
    using Tag = typename decltype(attr)::type::tag;
    if constexpr (hasTag<typename Row::attributes, Tag>)
      inside = inside && box.template get<Tag>().contains(row.template get<Tag>());
  });
  return inside;
}

}  // namespace qarn::algorithm
