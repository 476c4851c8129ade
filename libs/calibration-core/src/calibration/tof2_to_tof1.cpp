/*
 * Rebuilds a TOF2 transformation as a TOF1 one by creating new functional constants from c0, c1
 * and c2 and pairing them with the source's physical constants. The second variant also carries
 * over the temperature compensation and the measurement mode info. In both, a source that lacks a
 * required part gives false before target is written.
 */
#include <calibration-core/calibration/tof2_to_tof1.hpp>

#include <calibration-core/factories/tof_constants_factory.hpp>
#include <calibration-core/factories/transformator_factories.hpp>
#include <calibration-core/interfaces/constants/functional_temperaturecompensation.hpp>
#include <calibration-core/interfaces/constants/functional_tof2.hpp>

#include <boost/pointer_cast.hpp>

namespace qarn::calibration {

bool TOF2ToTOF1Transformator(ICalibrationTransformatorPtr source, ICalibrationTransformatorPtr& target) {
  if (!source) return false;
  auto const tof2 = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTOF2>(source->GetFunctionalConstants());
  if (!tof2) return false;
  ICalibrationConstantsPhysicalPtr const physical = source->GetPhysicalConstants();
  if (!physical) return false;

  ICalibrationConstantsFunctionalPtr const tof1 =
      createCalibrationConstantsFunctionalTOF1(tof2->GetC0(), tof2->GetC1(), tof2->GetC2());
  target = ICalibrationTransformatorPtr(createTransformator(tof1, physical).release());
  return true;
}

bool TOF2ToTOF1TempCompTransformatorVar(ICalibrationTransformatorPtr source, ICalibrationTransformatorPtr& target) {
  if (!source) return false;
  ICalibrationConstantsFunctionalPtr const functional = source->GetFunctionalConstants();
  auto const tof2 = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTOF2>(functional);
  if (!tof2) return false;
  // Casts the same constants object a second time: it has to offer both interfaces, so plain TOF2
  // constants are refused here.
  auto const compensation = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTemperatureCompensation>(functional);
  if (!compensation) return false;
  ICalibrationConstantsPhysicalPtr const physical = source->GetPhysicalConstants();
  if (!physical) return false;

  ICalibrationConstantsFunctionalPtr const tof1(
      createCalibrationConstantsFunctionalTOF1TemperatureCompensation(
          tof2->GetC0(), tof2->GetC1(), tof2->GetC2(), compensation->GetTemperatures(), compensation->GetCorrectionFactors(),
          compensation->GetCompensationMode())
          .release());
  // Completed in a local pointer first, so target changes only once the mode info is set and keeps
  // its old value if a step throws.
  ICalibrationTransformatorPtr converted(createTransformator(tof1, physical).release());
  converted->SetMeasurementModeInfo(source->GetMeasurementModeInfo());
  target = converted;
  return true;
}

}  // namespace qarn::calibration
