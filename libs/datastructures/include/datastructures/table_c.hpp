#pragma once

#include <datastructures/attribute.hpp>
#include <datastructures/table_errors.hpp>
#include <datastructures/table_row.hpp>
#include <datastructures/table_row_const_reference.hpp>
#include <datastructures/table_row_reference.hpp>

#include <algorithm>
#include <compare>
#include <cstddef>
#include <iterator>
#include <ranges>
#include <tuple>
#include <utility>
#include <vector>

namespace qarn::algorithm {

template <class Attributes>
class TableC;

/// Column-wise table: one contiguous `std::vector` per attribute, in attribute order, all of the
/// same length (the row count). A column whose value type is a TableC holds one nested table per
/// row. Copying copies every cell (nested tables included); moving leaves the source empty.
template <class... A>
class TableC<AttributeList<A...>> {
  static_assert(sizeof...(A) > 0, "a table needs at least one attribute");
  static_assert(attribute_detail::tagsUnique<A...>(), "each tag may occur only once in a table");

public:
  using attributes = AttributeList<A...>;
  using row_type = TableRow<attributes>;
  using reference = TableRowReference<attributes>;
  using const_reference = TableRowConstReference<attributes>;
  using columns_type = std::tuple<std::vector<typename A::value_type>...>;
  template <class Tag>
  using column_type = std::vector<typename AttributeInfo<attributes, Tag>::value_type>;

  class const_iterator;

  TableC() = default;
  TableC(TableC const&) = default;
  TableC& operator=(TableC const&) = default;
  TableC(TableC&& other) noexcept : columns_(std::move(other.columns_)), size_(other.size_) { other.clearAll(); }
  TableC& operator=(TableC&& other) noexcept {
    if (this != &other) {
      columns_ = std::move(other.columns_);
      size_ = other.size_;
      other.clearAll();
    }
    return *this;
  }
  ~TableC() = default;

  /// From one vector per attribute, in attribute order (see setColumnVectors).
  explicit TableC(std::vector<typename A::value_type>... columns) {
    setColumnVectors(std::move(columns)...);
  }

  /// Replaces all columns by the given vectors (moved in). Vectors of different lengths throw
  /// std::runtime_error "Columns all need to have the same length" and leave the table unchanged.
  void setColumnVectors(std::vector<typename A::value_type>... columns) {
    std::size_t const lengths[] = {columns.size()...};
    for (std::size_t length : lengths)
      if (length != lengths[0]) table_detail::throwColumnLengthMismatch();
    columns_ = columns_type(std::move(columns)...);
    size_ = lengths[0];
  }

  /// Overwrites the `Tag` column in place with the values of `range`, which must hold exactly
  /// size() values; otherwise std::invalid_argument and the column is unchanged.
  template <class Tag, std::ranges::input_range R>
    requires(std::ranges::sized_range<R> || std::ranges::forward_range<R>)
  void setColumnRange(R&& range) {
    auto const n = static_cast<std::size_t>(std::ranges::distance(range));
    if (n != size_) table_detail::throwRangeSizeMismatch(n, size_);
    std::ranges::copy(range, getColumn<Tag>().begin());
  }

  /// Direct column access. A caller that writes the vector keeps its length equal to size().
  template <class Tag>
  column_type<Tag>& getColumn() {
    return std::get<tagIndex<attributes, Tag>>(columns_);
  }
  template <class Tag>
  column_type<Tag> const& getColumn() const {
    return std::get<tagIndex<attributes, Tag>>(columns_);
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  /// Row i, unchecked: the caller keeps i below size().
  reference getRow(std::size_t i) { return reference(this, i); }
  const_reference getRow(std::size_t i) const { return const_reference(this, i); }

  /// Moves every value of `row` into the cells of row i.
  void setRow(std::size_t i, row_type&& row) {
    setRowImpl(i, row, std::index_sequence_for<A...>());
  }

  /// Appends `row`, each value moved to the end of its column.
  void push_back(row_type&& row) {
    pushBackImpl(row, std::index_sequence_for<A...>());
    ++size_;
  }
  void push_back(row_type const& row) { push_back(row_type(row)); }

  /// Reserves room for n rows in every column.
  void reserve(std::size_t n) {
    std::apply([n](auto&... column) { (column.reserve(n), ...); }, columns_);
  }

  /// Removes every row; the columns keep their capacity.
  void clear() {
    std::apply([](auto&... column) { (column.clear(), ...); }, columns_);
    size_ = 0;
  }

  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size_); }

  bool operator==(TableC const& other) const { return size_ == other.size_ && columns_ == other.columns_; }

private:
  void clearAll() {
    std::apply([](auto&... column) { ((column = std::decay_t<decltype(column)>()), ...); }, columns_);
    size_ = 0;
  }

  template <std::size_t... I>
  void setRowImpl(std::size_t i, row_type& row, std::index_sequence<I...>) {
    ((std::get<I>(columns_)[i] = std::move(std::get<I>(row.values()))), ...);
  }

  template <std::size_t... I>
  void pushBackImpl(row_type& row, std::index_sequence<I...>) {
    (std::get<I>(columns_).push_back(std::move(std::get<I>(row.values()))), ...);
  }

  columns_type columns_;
  std::size_t size_ = 0;
};

/// Visits the rows of a const table in order as const row references.
template <class... A>
class TableC<AttributeList<A...>>::const_iterator {
public:
  using iterator_category = std::random_access_iterator_tag;
  using value_type = const_reference;
  using reference = const_reference;
  using pointer = void;
  using difference_type = std::ptrdiff_t;

  const_iterator() = default;
  const_iterator(TableC const* table, std::size_t row) : table_(table), row_(row) {}

  reference operator*() const { return reference(table_, row_); }
  reference operator[](difference_type n) const { return reference(table_, row_ + n); }
  const_iterator& operator++() { ++row_; return *this; }
  const_iterator operator++(int) { auto old = *this; ++row_; return old; }
  const_iterator& operator--() { --row_; return *this; }
  const_iterator operator--(int) { auto old = *this; --row_; return old; }
  const_iterator& operator+=(difference_type n) { row_ += n; return *this; }
  const_iterator& operator-=(difference_type n) { row_ -= n; return *this; }
  friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
  friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
  friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
  friend difference_type operator-(const_iterator const& a, const_iterator const& b) {
    return static_cast<difference_type>(a.row_) - static_cast<difference_type>(b.row_);
  }
  bool operator==(const_iterator const& o) const { return row_ == o.row_; }
  auto operator<=>(const_iterator const& o) const { return row_ <=> o.row_; }

private:
  TableC const* table_ = nullptr;
  std::size_t row_ = 0;
};

}  // namespace qarn::algorithm
