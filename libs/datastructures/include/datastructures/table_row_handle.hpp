#pragma once

#include <boost/shared_ptr.hpp>

#include <cstddef>

namespace qarn::algorithm {

/// Names one row of a table (TableC or TableR) by a shared pointer to the table and the row index;
/// it keeps the table alive. The row is looked up on every access (`getRow`, `get`), never cached,
/// so a handle stays correct when the table's columns reallocate as rows are appended.
template <class TableType>
class TableRowHandle {
public:
  using table_type = TableType;

  TableRowHandle() = default;
  TableRowHandle(boost::shared_ptr<TableType> table, std::size_t row) : table_(std::move(table)), row_(row) {}

  /// The table's `getRow` at the stored index (a row reference for a TableC, the row for a TableR).
  decltype(auto) getRow() const { return table_->getRow(row_); }

  /// The `Tag` cell of the row.
  template <class Tag>
  decltype(auto) get() const {
    return table_->getRow(row_).template get<Tag>();
  }

  boost::shared_ptr<TableType> const& getTable() const { return table_; }
  std::size_t getIndex() const { return row_; }

  /// Same table object and same row.
  bool operator==(TableRowHandle const& o) const { return table_ == o.table_ && row_ == o.row_; }

private:
  boost::shared_ptr<TableType> table_;
  std::size_t row_ = 0;
};

}  // namespace qarn::algorithm
