#pragma once

#include <cstddef>

namespace qarn::algorithm {

template <class Attributes>
class TableC;

/// Read and write access to the cells of one row of a TableC.
///
/// The reference holds the table's address and the row index and looks the cells up on every
/// access, so it stays correct when the table's columns reallocate (push_back, setColumnVectors).
/// It becomes invalid when the table object itself is destroyed or moved, or when the table
/// shrinks below the row; nested tables are objects inside the outer column, so a reference
/// into a nested table is also invalidated when the outer column reallocates.
template <class Attributes>
class TableRowReference {
public:
  using attributes = Attributes;
  using table_type = TableC<Attributes>;
  static constexpr bool isRowReference = true;

  TableRowReference(table_type* table, std::size_t row) : table_(table), row_(row) {}

  /// The `Tag` cell (a `std::vector<bool>` proxy for bool columns).
  template <class Tag>
  decltype(auto) get() const {
    return table_->template getColumn<Tag>()[row_];
  }

  std::size_t index() const { return row_; }
  table_type* table() const { return table_; }

private:
  table_type* table_;
  std::size_t row_;
};

}  // namespace qarn::algorithm
