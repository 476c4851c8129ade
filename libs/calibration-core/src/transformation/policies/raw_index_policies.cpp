/*
 * Loads origin and step of the linear raw/index relation from the physical constants. A record
 * without the linear interface is refused with std::invalid_argument.
 */
#include <calibration-core/transformation/policies/raw_index_policies.hpp>

#include <calibration-core/interfaces/constants/physical_linear.hpp>
#include <calibration-core/utilities/remembered_cast.hpp>

#include <qarn/diag/throw.hpp>

#include <boost/pointer_cast.hpp>

#include <stdexcept>
#include <string>

namespace qarn::calibration::Transformation {

void RILinear::UpdatePhysicalConstants(ICalibrationConstantsPhysicalPtr const& physical) {
  auto const linear = rememberedPointerCast<ICalibrationConstantsPhysicalLinear>(physical);
  if (!linear) {
    QARN_THROW(std::invalid_argument(
        "qarn::calibration::Transformation::RILinear::UpdatePhysicalConstants(const ICalibrationConstantsPhysicalPtr funConsts):\n" +
        std::string(13, '\t') + "funConsts is not of type ICalibrationConstantsPhysicalLinearPtr."));
  }
  // Both values are read before either member is written, so an exception from a getter cannot
  // leave a new origin beside an old step.
  double const origin = linear->GetA0();
  double const step = linear->GetA1();
  rawOrigin_ = origin;
  rawStep_ = step;
}

}  // namespace qarn::calibration::Transformation
