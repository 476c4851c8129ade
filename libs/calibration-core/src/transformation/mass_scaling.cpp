/*
 * Builds a new transformator whose m/z axis is scaled by a factor, leaving the given one
 * untouched. The functional constants are cloned, some coefficients are divided by the factor, and
 * a factory makes a transformator like the original around them.
 */
#include <calibration-core/transformation/mass_scaling.hpp>

#include <calibration-core/factories/transformator_factories.hpp>
#include <calibration-core/interfaces/clone.hpp>
#include <calibration-core/interfaces/constants/functional_tof1.hpp>
#include <calibration-core/interfaces/constants/functional_tof2.hpp>

#include <qarn/diag/throw.hpp>

#include <cmath>
#include <stdexcept>
#include <string>

namespace qarn::calibration {

// The strategies accepted here must match the branches in scaledMassTransformator: 12 and 13 are
// treated as TOF2, and whatever else passes, now 1 and 9, as TOF1.
bool massScalingSupported(int strategy) { return strategy == 1 || strategy == 9 || strategy == 12 || strategy == 13; }

std::unique_ptr<ICalibrationTransformator> scaledMassTransformator(ICalibrationTransformator const& transformator,
                                                                   double factor) {
  // Zero would divide by zero below; infinity and NaN fail the isfinite test.
  if (!std::isfinite(factor) || !(factor > 0.0))
    QARN_THROW(std::invalid_argument("m/z scale factor must be a positive finite number, not " + std::to_string(factor)));
  int const strategy = transformator.GetStrategyID();
  ICalibrationConstantsFunctionalPtr const functional = transformator.GetFunctionalConstants();
  if (!massScalingSupported(strategy) || !functional)
    QARN_THROW(std::invalid_argument("cannot scale the m/z axis of a transformator of strategy " + std::to_string(strategy)));
  std::unique_ptr<ICalibrationConstantsFunctional> scaled = clone(*functional);
  // The same division by the factor that re-expresses a calibration for other temperatures.
  if (strategy == 12 || strategy == 13) {
    // Throws std::bad_cast if the record does not fit the strategy. With factor 2, an A1 of 10
    // becomes 5.
    auto& tof2 = dynamic_cast<ICalibrationConstantsFunctionalTOF2&>(*scaled);
    tof2.SetA1(tof2.GetA1() / factor);
    tof2.SetA2(tof2.GetA2() / factor);
    tof2.SetA3(tof2.GetA3() / factor);
  } else {
    auto& tof1 = dynamic_cast<ICalibrationConstantsFunctionalTOF1&>(*scaled);
    tof1.SetA1(tof1.GetA1() / factor);
    tof1.SetA2(tof1.GetA2() / factor);
  }
  // scaled keeps ownership and frees the record on return, so the factory must not hold on to this
  // pointer.
  return createTransformatorLike(transformator, scaled.get(), nullptr);
}

}  // namespace qarn::calibration
