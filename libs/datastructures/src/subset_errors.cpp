/*
 * Raises the error for using a box test that was default-constructed without a box.
 */
#include <datastructures/subset.hpp>

#include <qarn/diag/throw.hpp>

#include <stdexcept>

namespace qarn::algorithm::subset::subset_detail {

void throwNoBox() { QARN_THROW(std::runtime_error("Trying to call operator() default-constructed itemInside.")); }

}  // namespace qarn::algorithm::subset::subset_detail
