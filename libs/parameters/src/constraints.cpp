// The constraint instances the system declares, compiled once here.
#include <parameters/range_constraint.hpp>
#include <parameters/values_constraint.hpp>
#include <parameters/vector_of_range_constraint.hpp>
#include <parameters/vector_of_values_constraint.hpp>

namespace qarn::mavo {

// These definitions back the extern template declarations in the constraint headers. A type
// declared extern there needs its line here, or code that uses it may fail to link.
template class ValuesConstraint<std::string>;
template class VectorOfValuesConstraint<std::string>;
template class RangeConstraint<int>;
template class RangeConstraint<double>;
template class VectorOfRangeConstraint<int>;
template class VectorOfRangeConstraint<float>;
template class VectorOfRangeConstraint<double>;

}  // namespace qarn::mavo
