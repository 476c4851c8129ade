/*
 * Holds the throwing paths of the raw/mass computations: std::logic_error for a complex solution,
 * std::invalid_argument for functional constants of the wrong type.
 */
#include <calibration-core/transformation/policies/raw_mass_policies.hpp>

#include <qarn/diag/throw.hpp>

#include <stdexcept>
#include <string>

namespace qarn::calibration::Transformation::detail {

void throwComplexSolution() {
  throw std::logic_error("complex valued solution in computation due to invalid calibration constants/value range");
}

// Both strings go into a std::string, so neither may be null.
void throwMissingFunctionalView(char const* policy, char const* view) {
  QARN_THROW(std::invalid_argument(std::string("qarn::calibration::Transformation::") + policy +
                                   "::UpdateFunctionalConstants(const ICalibrationConstantsFunctionalPtr funConsts):\n" +
                                   std::string(13, '\t') + "funConsts is not of type " + view + "."));
}

}  // namespace qarn::calibration::Transformation::detail
