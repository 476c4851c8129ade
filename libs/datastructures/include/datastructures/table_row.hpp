#pragma once

#include <datastructures/attribute.hpp>

#include <tuple>
#include <type_traits>
#include <utility>

namespace qarn::algorithm {

/// A row reference of a table with the attributes `List` (see TableRowReference).
template <class Ref, class List>
concept RowReferenceOf = std::remove_cvref_t<Ref>::isRowReference &&
                         std::is_same_v<typename std::remove_cvref_t<Ref>::attributes, List>;

template <class Attributes>
class TableRow;

/// One value of each attribute, owned by the row. A row of ClosedInterval values serves as a
/// query box.
template <class... A>
class TableRow<AttributeList<A...>> {
public:
  using attributes = AttributeList<A...>;
  using values_type = std::tuple<typename A::value_type...>;

  TableRow() = default;

  /// From values in attribute order.
  TableRow(typename A::value_type... values)
    requires(sizeof...(A) > 0)
      : values_(std::move(values)...) {}

  /// Copies the referenced cells.
  template <RowReferenceOf<attributes> Ref>
  explicit TableRow(Ref const& ref) : values_(ref.template get<typename A::tag>()...) {}

  template <class Tag>
  auto& get() {
    return std::get<tagIndex<attributes, Tag>>(values_);
  }
  template <class Tag>
  auto const& get() const {
    return std::get<tagIndex<attributes, Tag>>(values_);
  }

  values_type& values() { return values_; }
  values_type const& values() const { return values_; }

  bool operator==(TableRow const&) const = default;

private:
  values_type values_;
};

}  // namespace qarn::algorithm
