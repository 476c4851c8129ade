#pragma once

#include <cstddef>

namespace qarn::algorithm::table_detail {

/// std::invalid_argument "Range size does not match TableC size: range.size() = <n> and table size = <m>".
[[noreturn]] void throwRangeSizeMismatch(std::size_t rangeSize, std::size_t tableSize);
/// std::runtime_error "Columns all need to have the same length".
[[noreturn]] void throwColumnLengthMismatch();
/// std::out_of_range "RowwiseHandleTable<T>::getRow: i >= rows->size()".
[[noreturn]] void throwHandleIndexOutOfRange();
/// std::runtime_error about row handles into two different tables.
[[noreturn]] void throwHandleTableMismatch();

}  // namespace qarn::algorithm::table_detail
