/*
 * Calibrates in two stages: a time-of-flight fit of the calibrants, then a correction polynomial
 * generated from the same lists with that fit as its starting transformation. The second stage
 * also yields c0 and c2, which replace those of the fit while c1 is kept. The result combines a
 * transformation built from these constants with the correction.
 */
#include "calibration/CalibratorHPC.hpp"

#include "calibration/hpc_polynomial.hpp"

#include <calibration-core/calibration/calibration_factory.hpp>
#include <calibration-core/factories/tof_constants_factory.hpp>
#include <calibration-core/factories/transformator_factories.hpp>
#include <calibration-core/interfaces/constants/functional_tof1.hpp>

#include <qarn/diag/throw.hpp>

#include <boost/pointer_cast.hpp>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::calibration::Calibration {

namespace {

/// The measured temperatures of every HPC result: one list for the process, never filled.
std::vector<double> const& noTemperatures() {
  static std::vector<double> const empty;
  return empty;
}

}  // namespace

// The mode argument is ignored, since the first fit sets its own. A null record fails the cast too
// and gets the same exception as a record of another kind.
ICalibrationTransformatorPtr CalibratorHPC::Calibrate(ICalibrationDataPtr const& data, ICalibrationModePtr const&) const {
  auto const hpcData = boost::dynamic_pointer_cast<ICalibrationDataHPC>(data);
  if (!hpcData) QARN_THROW(std::invalid_argument("Expected ICalibrationDataHPC."));

  // The first fit: TOF1, quadratic standard (linear with two calibrants), checked for monotonicity.
  ICalibrationTransformatorPtr const first =
      createCalibratorTOF()->Calibrate(data, createCalibrationMode(ICalibrationMode::ID_MODE_QUADRATIC_STANDARD));
  auto const fitted = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTOF1>(first->GetFunctionalConstants());
  if (!fitted) QARN_THROW(std::logic_error("CalibratorHPC::Calibrate: the first fit has no TOF1 constants"));

  ICalibrationConstantsFunctionalPtr const compensated(
      createCalibrationConstantsFunctionalTOF1TemperatureCompensation(fitted->GetC0(), fitted->GetC1(), fitted->GetC2(),
                                                                     noTemperatures())
          .release());

  HPCPolynomial polynomial;
  // Order 0, the value in a new record, leaves the order HPCPolynomial starts with.
  std::uint64_t const order = hpcData->GetOrderPolynomial();
  if (order != 0) polynomial.Set_Order(static_cast<std::uint32_t>(order));

  std::vector<double> const raw = data->GetRawValues();
  std::vector<double> const reference = data->GetReferenceMZ();
  // The calibration is passed as a single spot, so each outer vector has one entry. With five
  // references the intensity list holds five times 1e6, which sets no calibrant apart from
  // another.
  std::vector<std::vector<double>> const spotRaw{raw};
  std::vector<std::vector<double>> const spotIntensities{std::vector<double>(reference.size(), 1e6)};
  std::vector<ICalibrationTransformatorPtr> spotTransformations{first};
  std::string message;
  polynomial.GenerateFromRawLists(HPCPolynomial::ID_DEVICE_TOF, spotRaw, spotIntensities, spotTransformations, reference, 0.0,
                                  message);

  double lowBound = 0.0, highBound = 0.0, t0 = 0.0, t2 = 0.0;
  std::uint32_t fittedOrder = 0;
  std::vector<double> coefficients;
  polynomial.Get_HPCPolynomial(lowBound, highBound, fittedOrder, coefficients);
  polynomial.Get_TOFCoefficients(t0, t2);
  ICalibrationPolynomialHPCPtr const correction = createCalibrationPolynomialHPC(coefficients, t0, t2, lowBound, highBound);

  auto const tof1 = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTOF1>(compensated);
  // tof1 and compensated share one object, so these writes reach the constants the transformation
  // is built from next. The correction was given the same t0 and t2, which keeps both parts in
  // agreement.
  tof1->SetC0(t0);
  tof1->SetC2(t2);
  ICalibrationTransformatorPtr const second(createTransformator(compensated, data->GetPhysicalConstants()).release());
  return createCalibrationTransformatorHPC(second, correction);
}

// Both arguments are ignored and the pointer returned is empty; the functional constants come
// about inside Calibrate.
ICalibrationConstantsFunctionalPtr CalibratorHPC::ComputeFunctionalCoefficients(ICalibrationDataPtr const&,
                                                                                ICalibrationModePtr const&) const {
  return ICalibrationConstantsFunctionalPtr();
}

// Takes a record of any kind, unlike Calibrate, which insists on the HPC interface.
ICalibrationConstantsPhysicalPtr CalibratorHPC::ExtractPhysicalCoefficients(ICalibrationDataPtr const& data) const {
  if (!data) QARN_THROW(std::invalid_argument("Expected calibration data."));
  return data->GetPhysicalConstants();
}

}  // namespace qarn::calibration::Calibration
