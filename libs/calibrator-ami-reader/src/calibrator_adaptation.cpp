/*
 * Replaces a calibrator by one built from a reference, keeping what belongs to its own spectrum:
 * the physical constants and, for some references, the temperatures. It also turns
 * second-generation time-of-flight calibrators into first-generation ones. The caller's pointer is
 * set to a new object, so other holders of the old calibrator go on using that one.
 */
#include <calibrator-ami-reader/calibrator_deserialization.hpp>

#include <calibrator-ami-reader/cac_exception.hpp>
#include <calibrator-ami-reader/tof2_to_tof1_temp_comp.hpp>

#include <calibration-core/factories/transformator_factories.hpp>
#include <calibration-core/transformation/temperature_compensation.hpp>

#include <qarn/diag/throw.hpp>

#include <exception>
#include <memory>
#include <stdexcept>

namespace qarn::io::ami_reader {

void AdaptCalibratorToReference(ICalibrationTransformatorPtr& calibrator, ICalibrationTransformator const& reference) {
  if (!calibrator) QARN_THROW(std::invalid_argument("AdaptCalibratorToReference: no calibrator to adapt"));
  int const strategy = reference.GetStrategyID();
  // For these two strategies the reference is compensated for the calibrator's own temperatures,
  // which the calibrator therefore has to carry. The other strategies need only the reference's
  // functional constants.
  if (strategy == 9 || strategy == 13) {
    std::unique_ptr<ICalibrationTransformator> compensated;
    try {
      std::vector<double> const temperatures = calibration::getTemperatureCompensationInfoRequired(*calibrator).temperatures;
      calibration::ICalibrationConstantsPhysicalPtr const physical = calibrator->GetPhysicalConstants();
      compensated = calibration::performTemperatureCompensation(reference, temperatures, physical);
    } catch (std::exception const& e) {
      // Whatever standard exception the block raises reaches the caller as a CACException with the
      // cause as a hint. The calibrator is still unchanged then, as it is assigned only after the
      // block.
      QARN_THROW(CACException(std::string("The analysis contains invalid internal data. The internal calibration information is "
                                          "invalid. Please reload the raw data. (Hint: '") +
                                  e.what() + "')",
                              "", 0));
    }
    calibrator = ICalibrationTransformatorPtr(compensated.release());
    return;
  }
  // The old calibrator supplies the physical constants, so the new one is complete before the
  // pointer is replaced.
  calibrator = ICalibrationTransformatorPtr(
      calibration::createTransformator(reference.GetFunctionalConstants(), calibrator->GetPhysicalConstants()).release());
}

bool ConvertTOF2Calibrator2TOF1Calibrator(ICalibrationTransformatorPtr& calibrator) {
  ICalibrationTransformatorPtr converted;
  if (!calibration::TOF2ToTOF1TempCompTransformator(calibrator, converted)) return false;
  // Reached only on success: a false return leaves the caller's calibrator in place.
  calibrator = converted;
  return true;
}

bool ConvertTOF2Calibrator2TOF1Calibrator(ICalibrationTransformatorPtr source, ICalibrationTransformatorPtr& converted) {
  return calibration::TOF2ToTOF1TempCompTransformator(std::move(source), converted);
}

}  // namespace qarn::io::ami_reader
