#pragma once

#include <datastructures/table_errors.hpp>
#include <datastructures/table_row_handle.hpp>

#include <cstddef>
#include <memory>
#include <vector>

namespace qarn::algorithm {

/// A row-wise table of row handles, all into one and the same table. Movable, not copyable;
/// a moved-from table is empty.
template <class TableType>
class RowwiseHandleTable {
public:
  using handle_type = TableRowHandle<TableType>;
  using rows_type = std::vector<handle_type>;
  using iterator = typename rows_type::iterator;
  using const_iterator = typename rows_type::const_iterator;

  RowwiseHandleTable() : rows_(std::make_unique<rows_type>()) {}
  RowwiseHandleTable(RowwiseHandleTable&& other) noexcept : rows_(std::move(other.rows_)) {}
  RowwiseHandleTable& operator=(RowwiseHandleTable&& other) noexcept {
    rows_ = std::move(other.rows_);
    return *this;
  }
  RowwiseHandleTable(RowwiseHandleTable const&) = delete;
  RowwiseHandleTable& operator=(RowwiseHandleTable const&) = delete;

  /// Appends a handle; a handle into another table than the first handle's throws std::runtime_error
  /// and is not appended.
  void push_back(handle_type const& handle) {
    checkTable(handle);
    rows().push_back(handle);
  }
  void push_back(handle_type&& handle) {
    checkTable(handle);
    rows().push_back(std::move(handle));
  }

  /// The handle at position i; i not below size() throws std::out_of_range.
  handle_type& getRow(std::size_t i) {
    if (i >= size()) table_detail::throwHandleIndexOutOfRange();
    return (*rows_)[i];
  }
  handle_type const& getRow(std::size_t i) const {
    if (i >= size()) table_detail::throwHandleIndexOutOfRange();
    return (*rows_)[i];
  }

  std::size_t size() const { return rows_ ? rows_->size() : 0; }
  bool empty() const { return size() == 0; }
  void reserve(std::size_t n) { rows().reserve(n); }

  iterator begin() { return rows().begin(); }
  iterator end() { return rows().end(); }
  const_iterator begin() const { return rows_ ? rows_->cbegin() : const_iterator(); }
  const_iterator end() const { return rows_ ? rows_->cend() : const_iterator(); }

private:
  rows_type& rows() {
    if (!rows_) rows_ = std::make_unique<rows_type>();
    return *rows_;
  }
  void checkTable(handle_type const& handle) const {
    if (size() != 0 && rows_->front().getTable() != handle.getTable()) table_detail::throwHandleTableMismatch();
  }

  std::unique_ptr<rows_type> rows_;
};

}  // namespace qarn::algorithm
