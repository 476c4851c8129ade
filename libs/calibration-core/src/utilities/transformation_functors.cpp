/*
 * Holds the throwing ends of the vector drivers as ordinary functions, so the header's templates
 * only call them and need no throw machinery of their own.
 */
#include "utilities/transformation_functors.hpp"

#include <qarn/diag/throw.hpp>

#include <stdexcept>

namespace qarn::calibration::Functors {

// The text is built here, once, because what() is noexcept and merely hands out a pointer into the
// stored string, valid as long as the exception object lives.
ElementCountOverflow::ElementCountOverflow(std::uint64_t count)
    : message_("Transformation of " + std::to_string(count) + " elements refused: one call converts at most " +
               std::to_string(std::numeric_limits<std::int32_t>::max()) + " elements.") {}

namespace detail {

void throwElementCountOverflow(std::uint64_t count) { QARN_THROW(ElementCountOverflow(count)); }

void throwTransformationFailed() {
  QARN_THROW(std::runtime_error("Transformation failed, most likely due to bad calibration constants."));
}

void throwRangeInvalid(std::int32_t first, std::int32_t last) {
  QARN_THROW(std::invalid_argument(
      "Qarn::CCO::Functors::RangeTransformation(TTransformationFunctor transFunctor, boost::int32_t first, boost::int32_t "
      "last, TDest & dest): invalid transformation: range invalid: last < first with last = " +
      std::to_string(last) + " and first = " + std::to_string(first)));
}

}  // namespace detail
}  // namespace qarn::calibration::Functors
