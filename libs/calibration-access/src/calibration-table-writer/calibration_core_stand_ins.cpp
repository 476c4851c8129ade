/*
 * Inspects an existing transformation by dynamic casts: one function follows the decorator chain
 * to a high-precision correction, the other copies the temperature lists out of the functional
 * constants. The pointer returned by the first refers to an object of the chain passed in and is
 * not the caller's to delete.
 */
#include "calibration_core_stand_ins.hpp"

#include <calibration-core/interfaces/constants/functional_temperaturecompensation.hpp>
#include <calibration-core/transformation/decorators/i_calibration_transformator_decorator.hpp>

#include <boost/pointer_cast.hpp>

namespace qarn::io::calibration::detail {

using namespace qarn::calibration;

// Replace with the calibration-core utility when available.
ICalibrationTransformatorHPC const* findHpcDecorator(ICalibrationTransformator const& transformator) {
  ICalibrationTransformator const* current = &transformator;
  for (;;) {
    // Tested before stepping inwards, so the outermost correction wins if the chain has several.
    if (auto const* hpc = dynamic_cast<ICalibrationTransformatorHPC const*>(current)) return hpc;
    auto const* decorator = dynamic_cast<ICalibrationTransformatorDecorator const*>(current);
    if (decorator == nullptr) return nullptr;
    current = &decorator->GetInternalTransformator();
  }
}

// Replace with the calibration-core utility when available.
std::optional<TemperatureCompensationLists> temperatureCompensationOf(ICalibrationTransformator const& transformator) {
  auto const compensated = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTemperatureCompensation>(
      transformator.GetFunctionalConstants());
  if (!compensated) return std::nullopt;
  // Called only for its exception on an unknown mode; the result is dropped. It comes first so
  // that no lists are handed out for such a mode.
  ICalibrationConstantsFunctionalTemperatureCompensation::compensationModeFromInt(compensated->GetCompensationMode());
  return TemperatureCompensationLists{compensated->GetTemperatures(), compensated->GetCorrectionFactors()};
}

}  // namespace qarn::io::calibration::detail
