// The small numerical routines of the HPC polynomial and the two operations on one spot: the
// calibration test and the spot recalibration.
#include "calibration/hpc_polynomial.hpp"

#include "calibration/recalibration_control.hpp"

#include <calibration-core/calibration/calibration_factory.hpp>
#include <calibration-core/calibration/tof2_to_tof1.hpp>
#include <calibration-core/factories/tof_constants_factory.hpp>
#include <calibration-core/factories/transformator_factories.hpp>
#include <calibration-core/interfaces/constants/functional_tof1.hpp>
#include <calibration-core/interfaces/constants/physical_tof.hpp>

#include <stats-models/poly_fit_advanced.hpp>

#include <qarn/diag/throw.hpp>

#include <boost/pointer_cast.hpp>

#include <cstddef>
#include <exception>
#include <stdexcept>

namespace qarn::calibration {

using Calibration::RecalibrationControl;

// The vector holds its valid range first and then the coefficients: v[0] and v[1] are the bounds,
// v[2] is the constant term and v[k] the factor of x^(k-2). With v = {100, 200, 1, 0.5}, x = 150
// gives 1 + 0.5 * 150 = 76, and x = 250 gives 0. The 1e-8 margin keeps an x on a bound from being
// lost to rounding.
double HPCPolynomial::EvalPolynom(double x, std::vector<double> const& v) const {
  if (v.size() < 3 || x < v[0] - 1e-8 || x > v[1] + 1e-8) return 0.0;
  double sum = v[2];
  double power = x;
  for (std::size_t k = 3; k < v.size(); ++k) {
    sum += v[k] * power;
    power *= x;
  }
  return sum;
}

// The coefficient list has order + 1 entries on every return. Zeros are written first and replaced
// only by a successful fit of the expected length, so without points, or after a failed fit, the
// caller reads a zero polynomial. The return value is 0 on each path.
int HPCPolynomial::PolyFit(std::uint32_t order, std::vector<double> const& x, std::vector<double> const& y,
                           std::vector<double>& coefficients) const {
  std::size_t const count = static_cast<std::size_t>(order) + 1;
  coefficients.assign(count, 0.0);
  if (x.empty()) return 0;
  math::PolyFitAdvanced fitter;
  std::vector<double> fitted;
  if (fitter.EvalCoefficients(x, y, order, fitted) == math::PolyFitAdvanced::kSuccess && fitted.size() == count) {
    coefficients = fitted;
  }
  return 0;
}

// Runs a calibrator only to learn whether it succeeds: the result of the fit is not read and the
// transformation pointer is not reassigned. A missing transformation or missing time-of-flight
// constants throw, while an exception from building the model or from the fit becomes false.
bool HPCPolynomial::Calibrate(ICalibrationTransformatorPtr& transformation, ICalibrationMode::ModeId mode,
                              std::vector<double> const& raw, std::vector<double> const& reference) const {
  if (!transformation) QARN_THROW(std::invalid_argument("HPCPolynomial::Calibrate: no transformation"));
  ICalibrationDataTOFPtr const data = createCalibrationDataTOF();
  data->SetRawValues(raw);
  data->SetReferenceMZ(reference);

  auto const physical = boost::dynamic_pointer_cast<ICalibrationConstantsPhysicalTOF>(transformation->GetPhysicalConstants());
  if (!physical) {
    QARN_THROW(std::invalid_argument("HPCPolynomial::Calibrate: the transformation has no time-of-flight physical constants"));
  }
  int const strategy = transformation->GetStrategyID();
  ICalibrationConstantsFunctionalTOF1Ptr tof1;
  // Strategy 13 has to be converted before its constants can be read as TOF1. If the conversion
  // fails, tof1 stays null, no plain copy is made and the test runs on the transformation itself.
  if (strategy == 13) {
    ICalibrationTransformatorPtr converted;
    if (TOF2ToTOF1Transformator(transformation, converted)) {
      tof1 = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTOF1>(converted->GetFunctionalConstants());
    }
  } else {
    tof1 = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTOF1>(transformation->GetFunctionalConstants());
  }
  // No calibrator serves the temperature-compensated strategies 9 and 13: their test runs on a plain
  // TOF1 copy of the same constants.
  bool const plainCopy = (strategy == 9 || strategy == 13) && tof1;
  if (plainCopy) tof1 = createCalibrationConstantsFunctionalTOF1(tof1->GetC0(), tof1->GetC1(), tof1->GetC2(), tof1->GetCalibMode());

  data->SetFallbackFunctionalConstants(tof1);
  data->SetPhysicalConstants(physical);
  data->SetTimeDelay(physical->GetTimeDelay());
  data->SetTimeBase(physical->GetTimeBase());

  // Only building the model, choosing the calibrator and fitting are covered here; an exception
  // while the data object is filled above reaches the caller.
  try {
    ICalibrationTransformatorPtr const model =
        plainCopy ? ICalibrationTransformatorPtr(createTransformator(tof1, physical).release()) : transformation;
    ICalibratorPtr const calibrator = createCalibrator(*model);
    calibrator->Calibrate(data, createCalibrationMode(mode));
  } catch (std::exception const&) {
    return false;
  }
  return true;
}

// Moves the masses to the HPC-corrected scale, lets RecalibrationControl fit the transformation
// there and moves the assigned masses back. The caller's masses stay unchanged, but the
// transformation is replaced even when there are too few masses to fit.
int HPCPolynomial::ReCalibMasses(ICalibrationTransformatorPtr& transformation, std::vector<double>& masses,
                                 std::vector<double>& measuredMasses, std::vector<double>& recalibratedMasses,
                                 std::vector<double>& referenceMasses, std::vector<double> const& allReferenceMasses,
                                 std::vector<double> const& hpcVector, int calibMode, double fixedC2) const {
  measuredMasses.clear();
  recalibratedMasses.clear();
  referenceMasses.clear();
  std::vector<double> working = masses;

  RecalibrationControl control;
  control.Set_NumberOfIterations(1, 30.0);
  control.Set_InitialMassErrorPPM(recalibrationPpm_);

  if (!transformation) QARN_THROW(std::invalid_argument("HPCPolynomial::ReCalibMasses: no transformation"));
  auto const functional = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTOF1>(transformation->GetFunctionalConstants());
  if (!functional) {
    QARN_THROW(std::invalid_argument("HPCPolynomial::ReCalibMasses: the transformation has no TOF1 functional constants"));
  }
  // The mode must be set before the next statement, which rebuilds the transformation from these
  // constants.
  functional->SetCalibMode(calibMode);
  transformation = ICalibrationTransformatorPtr(
      createTransformatorLike(*transformation, functional, ICalibrationConstantsPhysicalPtr()).release());

  // Two range bounds and at least two coefficients are needed; a shorter vector gives an empty
  // polynomial. The range is widened by 10 at both ends, so bounds of 500 and 3000 become 490 and
  // 3010.
  bool const withPolynomial = hpcVector.size() >= 4;
  ICalibrationPolynomialHPCPtr const polynomial =
      withPolynomial ? createCalibrationPolynomialHPC(std::vector<double>(hpcVector.begin() + 2, hpcVector.end()), functional->GetC0(),
                                                      functional->GetC2(), hpcVector[0] - 10.0, hpcVector[1] + 10.0)
                     : createCalibrationPolynomialHPC(std::vector<double>(), functional->GetC0(), functional->GetC2(), 0.0, 0.0);
  ICalibrationTransformatorHPCPtr const corrected = createCalibrationTransformatorHPC(transformation, polynomial);
  corrected->SetUseHPC(true);
  // Element by element: the decorator's list forms fork a parallel region per call, which costs far
  // more than the few calibrant masses of a spot.
  ICalibrationTransformatorHPC const& correction = *corrected;
  for (double& m : working) m = correction.MassToPreciseMass(m);

  // The result 0 with empty output lists means that there was nothing to fit.
  if (working.size() < 2) return 0;

  // With the flag set below, the fit takes fixedC2 as its third main constant and uses only the
  // linear or C1 mode. Since the error check is off too, a spot with too few calibrants can still
  // be accepted with its start constants and this value.
  control.Define_CalibData(fixedC2);
  control.Set_ErrorMode(RecalibrationControl::ERROR_MODE_NO_CHECK);
  control.Define_CalibFlag(true);
  control.Set_ReferenceMasses(allReferenceMasses);
  if (control.Recalibrate(working, transformation) != 1) {
    protocol_ << "ERROR: ReCalibMasses failed" << '\n' << control.Get_Log() << '\n';
    return -1;
  }
  std::vector<std::uint32_t> indices;
  std::vector<double> differences;
  double meanDifference = 0.0;
  control.Get_AssignedMasses(recalibrationPpm_, measuredMasses, recalibratedMasses, referenceMasses, indices, differences,
                             meanDifference);

  // Both lists are still on the corrected scale, so the correction that was applied before the fit
  // is undone here. The reference masses were never corrected and stay as they are.
  if (withPolynomial) {
    for (double& m : measuredMasses) m = correction.PreciseMassToMass(m);
    for (double& m : recalibratedMasses) m = correction.PreciseMassToMass(m);
  }
  return 0;
}

}  // namespace qarn::calibration
