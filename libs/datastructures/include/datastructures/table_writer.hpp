#pragma once

#include <datastructures/attribute.hpp>
#include <datastructures/table_c.hpp>

#include <cstddef>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace qarn::algorithm::tags::tags_detail {

/// Column name from a demangled tag type name: the text after the first
/// "qarn::algorithm::tags::", with one more such prefix (or its "struct " form) removed inside.
std::string columnNameFromTypeName(std::string const& typeName);

/// Column name of a tag type given by its type information.
std::string columnName(std::type_info const& tag);

/// Column name of `Tag`: "MZ", "FWHM<MZ>"; tags outside qarn::algorithm::tags keep their full name.
template <class Tag>
std::string convertToString() {
  return columnName(typeid(Tag));
}

}  // namespace qarn::algorithm::tags::tags_detail

namespace qarn::algorithm {

/// The column names of all attributes of `Table`, in attribute order, joined by tabs.
template <class Table>
std::string header() {
  std::string text;
  bool first = true;
  forEachAttribute(typename Table::attributes(), [&](auto attr) {
    if (!first) text += '\t';
    first = false;
    text += tags::tags_detail::convertToString<typename decltype(attr)::type::tag>();
  });
  return text;
}

namespace table_writer_detail {

/// Raises the nesting level for one table and restores it when the table is written, also when
/// writing fails. A level that is negative after the increment is logged at ERROR and throws
/// std::runtime_error "Internal Error. Nested lvl cannot be negative." (the level is restored).
class NestingLevel {
public:
  explicit NestingLevel(int& level);
  ~NestingLevel() { --level_; }
  NestingLevel(NestingLevel const&) = delete;
  NestingLevel& operator=(NestingLevel const&) = delete;

  /// 2 × level spaces.
  std::string indentation() const { return std::string(2 * static_cast<std::size_t>(level_), ' '); }

private:
  int& level_;
};

template <class T>
struct IsTableC : std::false_type {};
template <class L>
struct IsTableC<TableC<L>> : std::true_type {};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
void writeCell(std::ostream& os, T const& value);

template <class A, class B>
void writeCell(std::ostream& os, std::pair<A, B> const& value) {
  os << '(';
  writeCell(os, value.first);
  os << ',';
  writeCell(os, value.second);
  os << ')';
}

template <class T>
void writeCell(std::ostream& os, std::vector<T> const& values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i != 0) os << ',';
    writeCell(os, static_cast<T const&>(values[i]));
  }
}

/// One cell: bool as 0 or 1, numbers as the stream writes them, an absent optional as nothing,
/// a nested table as its row count in brackets (its rows follow the row's line).
template <class T>
void writeCell(std::ostream& os, T const& value) {
  if constexpr (std::is_same_v<T, bool>) {
    os << (value ? '1' : '0');
  } else if constexpr (IsTableC<T>::value) {
    os << '[' << value.size() << ']';
  } else if constexpr (IsOptional<T>::value) {
    if (value) writeCell(os, *value);
  } else if constexpr (std::is_enum_v<T>) {
    os << static_cast<std::underlying_type_t<T>>(value);
  } else {
    os << value;
  }
}

/// Writes `table` as text: a header line when `withHeader`, then one line per row with the cells
/// separated by tabs, every line indented by two spaces per nesting level. Nested tables of a
/// row follow its line one level deeper. `level` is raised for this table and restored on
/// return; callers start with -1, so that the table is written at level 0.
template <class Table>
void writeTable(std::ostream& os, Table const& table, bool withHeader, int& level) {
  NestingLevel nesting(level);
  std::string const indent = nesting.indentation();
  if (withHeader) os << indent << header<Table>() << std::endl;
  for (std::size_t row = 0; row < table.size(); ++row) {
    std::ostringstream line;
    line.precision(os.precision());
    line.flags(os.flags());
    forEachAttribute(typename Table::attributes(), [&](auto attr) {
      using Attr = typename decltype(attr)::type;
      using V = typename Attr::value_type;
      V const& cell = static_cast<V const&>(table.template getColumn<typename Attr::tag>()[row]);
      writeCell(line, cell);
      line << '\t';
    });
    std::string text = line.str();
    if (!text.empty()) text.pop_back();
    os << indent << text << std::endl;
    forEachAttribute(typename Table::attributes(), [&](auto attr) {
      using Attr = typename decltype(attr)::type;
      if constexpr (IsTableC<typename Attr::value_type>::value)
        writeTable(os, table.template getColumn<typename Attr::tag>()[row], withHeader, level);
    });
  }
}

}  // namespace table_writer_detail
}  // namespace qarn::algorithm
