#pragma once

#include <datastructures/attribute.hpp>
#include <datastructures/table_row.hpp>

#include <cstddef>
#include <vector>

namespace qarn::algorithm {

template <class Attributes>
class TableR;

/// Row-wise table: a vector of rows, for rows with composite values built one at a time.
template <class... A>
class TableR<AttributeList<A...>> {
public:
  using attributes = AttributeList<A...>;
  using row_type = TableRow<attributes>;
  using rows_type = std::vector<row_type>;
  using iterator = typename rows_type::iterator;
  using const_iterator = typename rows_type::const_iterator;

  TableR() = default;

  std::size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }

  /// Row i, unchecked: the caller keeps i below size().
  row_type& getRow(std::size_t i) { return rows_[i]; }
  row_type const& getRow(std::size_t i) const { return rows_[i]; }

  void push_back(row_type&& row) { rows_.push_back(std::move(row)); }
  void push_back(row_type const& row) { rows_.push_back(row); }
  void reserve(std::size_t n) { rows_.reserve(n); }
  void clear() { rows_.clear(); }

  rows_type& rows() { return rows_; }
  rows_type const& rows() const { return rows_; }

  iterator begin() { return rows_.begin(); }
  iterator end() { return rows_.end(); }
  const_iterator begin() const { return rows_.begin(); }
  const_iterator end() const { return rows_.end(); }

  bool operator==(TableR const&) const = default;

private:
  rows_type rows_;
};

}  // namespace qarn::algorithm
