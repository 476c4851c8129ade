/*
 * Recalibrates an FTMS transformation and returns a new one, leaving the source as it was. The
 * constants are cloned, their working values are read into local variables, and the mode selects
 * one of the fits in icr_core, which changes those variables in place. Only after a successful fit
 * are the values written back, with the sign of beta adapted to the kind of constants, and a
 * transformator built from them. Wrong arguments throw, whereas a numerical failure is logged and
 * gives a null pointer that callers must test for.
 */
#include <calibration-core/calibration/icr.hpp>

#include "calibration/icr_core.hpp"

#include <calibration-core/factories/ftms_constants_factory.hpp>
#include <calibration-core/factories/transformator_factories.hpp>
#include <calibration-core/interfaces/clone.hpp>
#include <calibration-core/interfaces/constants/functional_ftms.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger.hpp>

#include <boost/pointer_cast.hpp>

#include <stdexcept>
#include <string>

namespace qarn::calibration {

ICalibrationTransformatorPtr recalibrateIcr(ICalibrationTransformator const& transformation, std::vector<double> const& rawValues,
                                            std::vector<double> const& referenceMasses, ICalibrationMode::ModeId mode) {
  static logging::Logger log = logging::Logger::getLogger("qarn.calibration-core.recalibrateIcr");

  auto const ftms = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalFTMS>(transformation.GetFunctionalConstants());
  if (!ftms) QARN_THROW(std::invalid_argument("Not an ICR transformator."));

  // Every change goes to a copy of the constants.
  ICalibrationConstantsFunctionalPtr constants(clone(ftms).release());
  // The two casts tell apart the models without and with a 1/m^2 term. The rest of the function
  // relies on one of the pointers being set.
  auto const ftms04 = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalFTMS04>(constants);
  auto const ftms1356 = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalFTMS1356>(constants);
  if (!ftms04 && !ftms1356) QARN_THROW(std::invalid_argument("Expected an ICR transformator with CalibMode 0, 1, 4 or 5."));

  double alpha = 0.0;
  double beta = 0.0;
  double frequencyHigh = 0.0;
  bool tilt = false;
  bool const quadratic = !ftms04;
  if (ftms04) {
    beta = ftms04->GetBeta();
    frequencyHigh = ftms04->GetFrequencyHigh();
  } else {
    alpha = ftms1356->GetAlpha();
    beta = ftms1356->GetBeta();
    frequencyHigh = ftms1356->GetFrequencyHigh();
    tilt = ftms1356->GetTilt();
  }

  bool fitted = false;
  switch (mode) {
    case ICalibrationMode::ID_MODE_LINEAR:
      fitted = calibrateIcr(false, rawValues, referenceMasses, alpha, beta, frequencyHigh, tilt);
      break;
    case ICalibrationMode::ID_MODE_FTMS_QUADRATIC_RECALIBRATION:
      fitted = calibrateIcr(true, rawValues, referenceMasses, alpha, beta, frequencyHigh, tilt);
      break;
    // The ppm correction compares masses, so the measured values are first converted with the old
    // transformation.
    case ICalibrationMode::ID_MODE_FTMS_8: {
      std::vector<double> computedMasses;
      transformation.RawToMass(rawValues, computedMasses);
      fitted = recalibrateIcrPpm(rawValues, computedMasses, referenceMasses, alpha, frequencyHigh);
      break;
    }
    // The shift compares raw values, so here the reference masses are converted instead. Only beta
    // changes; alpha and the high frequency keep the values read above.
    case ICalibrationMode::ID_MODE_FTMS_9: {
      std::vector<double> computedRaw;
      transformation.MassToRaw(referenceMasses, computedRaw);
      fitted = recalibrateIcrRaw(rawValues, computedRaw, quadratic, alpha, beta);
      break;
    }
    default:
      QARN_THROW(std::invalid_argument("Unsupported ICalibrationMode::ModeId: " + std::to_string(static_cast<int>(mode))));
  }

  // The local values may be zero or not finite after a failure, so they must not reach the
  // constants.
  if (!fitted) {
    logging::LoggerStream(log, logging::Level::ERROR) << "Numerical problems while recalibrating. Returning nullptr.";
    return {};
  }

  if (ftms04 && mode == ICalibrationMode::ID_MODE_FTMS_QUADRATIC_RECALIBRATION) {
    // The parabola needs the quadratic model: FTMS04 calib mode 0 becomes 1, 4 becomes 5.
    auto const quadraticConstants = createCalibrationConstantsFunctionalFTMS1356(
        alpha, beta, frequencyHigh, ftms04->GetCalibMode() == 0 ? 1 : 5, ftms04->GetFTMSRawMode());
    quadraticConstants->SetTilt(tilt);
    constants = quadraticConstants;
  } else if (ftms04) {
    // These constants have no alpha to store. It started at 0, and the modes that lead here leave
    // it at 0.
    ftms04->SetBeta(beta);
    ftms04->SetFrequencyHigh(frequencyHigh);
  } else {
    // The straight-line fit returns beta as the negated constant term (the FTMS04 form); A0 of
    // these constants is beta itself.
    ftms1356->SetAlpha(alpha);
    // A fitted constant term of 2.5 arrives from the straight-line fit as beta = -2.5 and is
    // stored as 2.5. The other modes already return beta in the form these constants use.
    ftms1356->SetBeta(mode == ICalibrationMode::ID_MODE_LINEAR ? -beta : beta);
    ftms1356->SetFrequencyHigh(frequencyHigh);
    ftms1356->SetTilt(tilt);
  }

  return ICalibrationTransformatorPtr(createTransformatorIcr(constants, transformation.GetPhysicalConstants()).release());
}

}  // namespace qarn::calibration
