#pragma once

#include <datastructures/table_row_reference.hpp>

#include <cstddef>

namespace qarn::algorithm {

/// Read-only access to the cells of one row of a TableC; same validity rule as TableRowReference.
template <class Attributes>
class TableRowConstReference {
public:
  using attributes = Attributes;
  using table_type = TableC<Attributes>;
  static constexpr bool isRowReference = true;

  TableRowConstReference(table_type const* table, std::size_t row) : table_(table), row_(row) {}
  TableRowConstReference(TableRowReference<Attributes> const& ref) : table_(ref.table()), row_(ref.index()) {}

  template <class Tag>
  decltype(auto) get() const {
    return table_->template getColumn<Tag>()[row_];
  }

  std::size_t index() const { return row_; }
  table_type const* table() const { return table_; }

private:
  table_type const* table_;
  std::size_t row_;
};

}  // namespace qarn::algorithm
