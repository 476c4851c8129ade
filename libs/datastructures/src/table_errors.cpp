/*
 * Throws one exception with a fixed type for each kind of table or box misuse: invalid_argument
 * for a wrong range size, out_of_range for a bad row index, runtime_error for the rest.
 */
#include <datastructures/table_errors.hpp>
#include <datastructures/is_item_inside_box.hpp>

#include <qarn/diag/throw.hpp>

#include <stdexcept>
#include <string>

namespace qarn::algorithm::table_detail {

void throwRangeSizeMismatch(std::size_t rangeSize, std::size_t tableSize) {
  // Both sizes go into the text, so a range of 3 against a table of 5 reads "range.size() = 3 and
  // table size = 5".
  QARN_THROW(std::invalid_argument("Range size does not match TableC size: range.size() = " + std::to_string(rangeSize) +
                                   " and table size = " + std::to_string(tableSize)));
}

void throwColumnLengthMismatch() { QARN_THROW(std::runtime_error("Columns all need to have the same length")); }

void throwHandleIndexOutOfRange() { QARN_THROW(std::out_of_range("RowwiseHandleTable<T>::getRow: i >= rows->size()")); }

void throwHandleTableMismatch() {
  QARN_THROW(std::runtime_error(
      "Cannot use row handles with different table pointers in the same rowwise table (RowwiseHandleTable)."));
}

}  // namespace qarn::algorithm::table_detail

namespace qarn::algorithm::zoom::box_detail {

void throwNoBox() { QARN_THROW(std::runtime_error("Trying to call operator() default-constructed isItemInsideBox.")); }

}  // namespace qarn::algorithm::zoom::box_detail
