/*
 * Runs the calibration models that turn calibrant data into an m/z transformation: TOF2 fits with
 * two to five coefficients, a linear TOF fit and HPC polynomials of variable order. The functions
 * returning bool share a contract: a std::exception raised while fitting is logged and becomes
 * false, and true means the outputs are set. The TOF2 variants differ only in the Tof2Fit
 * constants they hand to tof2Fit. The HPC path tries a range of orders and picks the one with the
 * lowest AIC. tempCompTOF2Transformer works afterwards, on a transformation that already has TOF2
 * constants.
 */
#include <lcms-calibration/detail/model_fits.hpp>

#include <calibration-core/calibration/calibration_factory.hpp>
#include <calibration-core/factories/tof2_constants_factory.hpp>
#include <calibration-core/factories/transformator_factories.hpp>
#include <calibration-core/interfaces/constants/functional_tof2.hpp>
#include <calibration-core/transformation/i_calibration_transformator_ftms.hpp>

#include <qarn/diag/throw.hpp>
#include <qarn/logging/logger_stream.hpp>

#include <boost/pointer_cast.hpp>

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <string>

namespace qarn::algorithm::details_lcmscalibration {

using namespace qarn::calibration;
using qarn::logging::Level;
using qarn::logging::LoggerStream;

// Gives the lowest requirement among the models, that is, the count from which at least one of
// them can be fitted. 1000 is the start value and hence the result for an empty list.
std::uint64_t minimalNumberOfCalibrants(std::vector<CalibrationModel::model> const& models) {
  std::uint64_t result = 1000;
  for (CalibrationModel::model const m : models) result = std::min(result, CalibrationModel::minimalNumberOfCalibrants(m));
  return result;
}

// Returns 1 for an FTMS transformation and 0 for anything else, including a null pointer, since
// dynamic_cast of null yields null.
int typeOfTransformer(ICalibrationTransformatorPtr const& transformator) {
  return dynamic_cast<ICalibrationTransformatorFTMS const*>(transformator.get()) != nullptr ? 1 : 0;
}

namespace {

/// The constants of one TOF2 fit.
struct Tof2Fit {
  ICalibrationMode::ModeId mode;
  // Subtracted from the number of calibrants to get the degrees of freedom.
  std::uint64_t coefficients;
  // Reported when the caller sets minimal; otherwise fullModel is.
  CalibrationModel::model minimalModel;
  CalibrationModel::model fullModel;
  char const* minimalLine;
  char const* fullLine;
  char const* failure;
};

// Named because kQuadratic and kEnhQuadratic fail with the same text.
constexpr char kQuadraticFailure[] =
    ": tof2 quadratic transformer calibrate failed, most likely the calibration data are not appropriate";

constexpr Tof2Fit kLinear{ICalibrationMode::ID_MODE_LINEAR, 2, CalibrationModel::LinearMinimalPeaks,
                          CalibrationModel::Linear, "doing a linear TOF2 calibration with minimal peaks",
                          "doing a linear TOF2 calibration",
                          ": tof2 linear transformer calibrate failed, most likely the calibration data are not appropriate"};
constexpr Tof2Fit kQuadratic{ICalibrationMode::ID_MODE_QUADRATIC_STANDARD, 3, CalibrationModel::QuadraticMinimalPeaks,
                             CalibrationModel::Quadratic, "doing a quadratic TOF2 calibration with minimal peaks",
                             "doing a quadratic TOF2 calibration", kQuadraticFailure};
constexpr Tof2Fit kEnhQuadratic{ICalibrationMode::ID_MODE_QUADRATIC_C1_DM, 4,
                                CalibrationModel::EnhancedQuadraticMinimalPeaks, CalibrationModel::EnhancedQuadratic,
                                "doing a enh quadratic TOF2 calibration with minimal peaks",
                                "doing a enh quadratic TOF2 calibration", kQuadraticFailure};
// The minimal and full entries are equal because the cubic fit has no minimal variant.
constexpr Tof2Fit kEnhCubic{ICalibrationMode::ID_MODE_CUBIC_C1_DM, 5, CalibrationModel::EnhancedCubic,
                            CalibrationModel::EnhancedCubic, "doing a cubic TOF2 calibration",
                            "doing a cubic TOF2 calibration",
                            ": tof2 cubic transformer calibrate failed, most likely the calibration data are not appropriate"};

// Fits into a local result and writes the output parameters only after Calibrate has returned, so
// a fit that throws leaves the caller's values as they were.
bool tof2Fit(Tof2Fit const& fit, qarn::logging::Logger& logger, std::uint64_t n, ICalibrationDataHPCPtr const& data,
             bool minimal, CalibrationModel::model& model, ICalibrationTransformatorPtr& transformator,
             std::uint64_t& degreesOfFreedom, bool& temperatureCompensation) {
  ICalibrationTransformatorPtr result;
  try {
    ICalibratorPtr const calibrator = createCalibratorTOF2();
    ICalibrationModePtr const mode = createCalibrationMode(fit.mode);
    result = calibrator->Calibrate(data, mode);
  } catch (std::exception const& e) {
    LoggerStream(logger, Level::ERROR) << e.what() << fit.failure;
    return false;
  }
  transformator = result;
  // The subtraction is unsigned, so n must be at least fit.coefficients. Seven calibrants in the
  // quadratic fit leave 4.
  degreesOfFreedom = n - fit.coefficients;
  temperatureCompensation = true;
  model = minimal ? fit.minimalModel : fit.fullModel;
  LoggerStream(logger, Level::DEBUG) << (minimal ? fit.minimalLine : fit.fullLine);
  return true;
}

}  // namespace

bool TOF_LinearCalibration(qarn::logging::Logger& logger, std::uint64_t n, ICalibrationDataHPCPtr const& data,
                           bool minimal, CalibrationModel::model& model, ICalibrationTransformatorPtr& transformator,
                           std::uint64_t& degreesOfFreedom, bool& temperatureCompensation) {
  return tof2Fit(kLinear, logger, n, data, minimal, model, transformator, degreesOfFreedom, temperatureCompensation);
}

bool TOF_QuadraticCalibration(qarn::logging::Logger& logger, std::uint64_t n, ICalibrationDataHPCPtr const& data,
                              bool minimal, CalibrationModel::model& model, ICalibrationTransformatorPtr& transformator,
                              std::uint64_t& degreesOfFreedom, bool& temperatureCompensation) {
  return tof2Fit(kQuadratic, logger, n, data, minimal, model, transformator, degreesOfFreedom, temperatureCompensation);
}

bool TOF_EnhQuadraticCalibration(qarn::logging::Logger& logger, std::uint64_t n, ICalibrationDataHPCPtr const& data,
                                 bool minimal, CalibrationModel::model& model,
                                 ICalibrationTransformatorPtr& transformator, std::uint64_t& degreesOfFreedom,
                                 bool& temperatureCompensation) {
  return tof2Fit(kEnhQuadratic, logger, n, data, minimal, model, transformator, degreesOfFreedom,
                 temperatureCompensation);
}

bool TOF_EnhCubicCalibration(qarn::logging::Logger& logger, std::uint64_t n, ICalibrationDataHPCPtr const& data,
                             CalibrationModel::model& model, ICalibrationTransformatorPtr& transformator,
                             std::uint64_t& degreesOfFreedom, bool& temperatureCompensation) {
  return tof2Fit(kEnhCubic, logger, n, data, false, model, transformator, degreesOfFreedom, temperatureCompensation);
}

// Uses the TOF calibrator rather than the TOF2 one and reports neither model nor degrees of
// freedom; transformator changes only on success.
bool LinearTOFTransformer(qarn::logging::Logger& logger, ICalibrationDataHPCPtr const& data,
                          ICalibrationTransformatorPtr& transformator) {
  ICalibrationTransformatorPtr result;
  try {
    result = createCalibratorTOF()->Calibrate(data, createCalibrationMode(ICalibrationMode::ID_MODE_LINEAR_C0C1));
  } catch (std::exception const& e) {
    LoggerStream(logger, Level::ERROR)
        << e.what() << ": linear transformer calibrate failed, most likely the calibration data are not appropriate";
    return false;
  }
  transformator = result;
  return true;
}

bool TOF_HPCCalibration(qarn::logging::Logger& logger, std::uint64_t lowestOrder, std::uint64_t highestOrder,
                        std::uint64_t n, std::vector<double> const& standardDeviations,
                        ICalibrationDataHPCPtr const& data, CalibrationModel::model& model,
                        ICalibrationTransformatorPtr& transformator, std::uint64_t& degreesOfFreedom) {
  std::uint64_t const lowest = std::max<std::uint64_t>(lowestOrder, 6);
  std::uint64_t highest = std::min<std::uint64_t>(highestOrder, 10);
  // Keeps the highest order at least 4 below n where the lowest order allows it: n = 12 with
  // orders 6 to 10 gives max(8, 6) = 8, while n = 8 gives max(4, 6) = 6. The n >= 4 test keeps the
  // unsigned subtraction from wrapping.
  if (n < lowest + 4 || n < highest + 4) highest = n >= 4 ? std::max(n - 4, lowest) : lowest;
  // Only logged here: with such a range the order loop runs zero times, and the failure follows
  // from the check on chosenOrder.
  if (highest < lowest) LoggerStream(logger, Level::ERROR) << "maxOrder " << highest << " < minOrder " << lowest;
  std::uint64_t chosenOrder = 0;
  std::uint64_t dof = 0;
  try {
    transformator = HPCCalibrationWithVariableOrder(logger, {lowest, highest}, data, standardDeviations, chosenOrder, dof);
    // chosenOrder is still 0 when no order could be fitted, so an empty result also ends in the
    // exception and the false return.
    if (chosenOrder < 6 || chosenOrder > 10)
      QARN_THROW(std::runtime_error("CalibrationModel::HPCModel: the order " + std::to_string(chosenOrder) +
                                    "is not within the defined range of 6-10"));
  } catch (std::exception const& e) {
    LoggerStream(logger, Level::ERROR)
        << e.what() << ": hpc transformer calibrate failed, most likely the calibration data are not appropriate";
    return false;
  }
  degreesOfFreedom = dof;
  // Relies on the enumerators for orders 6 to 10 having the values 7 to 11.
  model = static_cast<CalibrationModel::model>(chosenOrder + 1);
  return true;
}

namespace {

/// Position of the smallest value; the first on ties, and the first when comparisons fail (NaN).
std::size_t positionOfMinimum(std::vector<double> const& values) {
  std::size_t best = 0;
  for (std::size_t i = 1; i < values.size(); ++i)
    if (values[i] < values[best]) best = i;
  return best;
}

}  // namespace

// Fits the orders of an inclusive range and returns the fit with the lowest AIC, or an empty
// pointer when there are fewer than 6 standard deviations or no order could be fitted. In the
// empty case chosenOrder and degreesOfFreedom are not written, so the caller has to preset them.
ICalibrationTransformatorPtr HPCCalibrationWithVariableOrder(qarn::logging::Logger& logger,
                                                             std::pair<std::uint64_t, std::uint64_t> orders,
                                                             ICalibrationDataHPCPtr const& data,
                                                             std::vector<double> standardDeviations,
                                                             std::uint64_t& chosenOrder, std::uint64_t& degreesOfFreedom) {
  ICalibratorPtr const calibrator = createCalibratorHPC();
  std::uint64_t const n = standardDeviations.size();
  if (n < 6) return {};
  std::vector<double> const raw = data->GetRawValues();
  std::vector<double> const reference = data->GetReferenceMZ();
  // The residuals pair the data's points with the standard deviations; fewer points than standard
  // deviations cannot be judged.
  if (raw.size() < n || reference.size() < n)
    QARN_THROW(std::invalid_argument("HPC order selection: fewer calibrant points (" + std::to_string(raw.size()) +
                                     ") than standard deviations (" + std::to_string(n) + ")"));

  std::vector<ICalibrationTransformatorPtr> fits;
  std::vector<std::uint64_t> fittedOrders;
  std::vector<double> aic, aicc, bic, manr;
  double const nd = static_cast<double>(n);
  // With n points at most order n - 1 is tried; n is at least 6 here, so the subtraction cannot
  // wrap.
  std::uint64_t const lastOrder = std::min(orders.second, n - 1);
  for (std::uint64_t p = orders.first; p <= lastOrder; ++p) {
    ICalibrationTransformatorPtr fitted;
    try {
      // The order is set on the data object shared with the caller, not on a copy.
      data->SetOrderPolynomial(p);
      fitted = calibrator->Calibrate(data, createCalibrationMode(ICalibrationMode::ID_MODE_HPC));
    } catch (std::runtime_error const&) {
      // An order that fails with a runtime_error is skipped and the others still compete; other
      // exception types leave the function.
      continue;
    }
    // Filled in step with the criteria below, so one index addresses the same fit in all vectors
    // even after a skipped order.
    fits.push_back(fitted);
    fittedOrders.push_back(p);
    double sumSquares = 0.0, sumAbs = 0.0;
    for (std::uint64_t i = 0; i < n; ++i) {
      // The residual in units of the point's standard deviation: 0.002 off at a standard deviation
      // of 0.001 gives q = 2, adding 4 to sumSquares and 2 to sumAbs.
      double const q = std::abs(fitted->RawToMass(raw[i]) - reference[i]) / standardDeviations[i];
      sumSquares += q * q;
      sumAbs += q;
    }
    std::uint64_t const k = p + 1;
    double const kd = static_cast<double>(k);
    // Weighs the penalty 2k against the quality of the fit. With n = 12 and sumSquares = 12, order
    // 6 has k = 7 and scores 14 + 12 * ln(1) = 14; order 7 starts from 16 and beats that only if
    // its sumSquares falls below about 10.2.
    double const a = 2.0 * kd + nd * std::log(sumSquares / nd);
    aic.push_back(a);
    // The denominator is formed in unsigned arithmetic: it wraps for the last order.
    aicc.push_back(a + 2.0 * kd * (kd + 1.0) / static_cast<double>(n - k - 1));
    bic.push_back(kd * std::log(nd) + sumSquares);
    manr.push_back(sumAbs / nd);
  }
  if (fits.empty()) return {};

  // Only AIC decides; the other three criteria are computed for the log line.
  std::size_t const best = positionOfMinimum(aic);
  LoggerStream(logger, Level::DEBUG) << "bestOrder AIC, AICc, BIC, MANR " << fittedOrders[best] << ' '
                                     << fittedOrders[positionOfMinimum(aicc)] << ' '
                                     << fittedOrders[positionOfMinimum(bic)] << ' '
                                     << fittedOrders[positionOfMinimum(manr)];
  chosenOrder = fittedOrders[best];
  // This is n minus the chosenOrder + 1 coefficients: 12 points and order 6 leave 5.
  degreesOfFreedom = (n - 1) - chosenOrder;
  return fits[best];
}

// Carries a TOF2 fit over to temperature-compensated constants: the coefficients are copied
// unchanged and the physical constants taken along, so no new fit takes place. Call it after a
// TOF2 fit; an empty pointer or constants of another type are logged and give false.
bool tempCompTOF2Transformer(qarn::logging::Logger& logger, ICalibrationTransformatorPtr& transformator) {
  try {
    if (!transformator) QARN_THROW(std::invalid_argument("no fitted transformation"));
    auto const tof2 =
        boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTOF2>(transformator->GetFunctionalConstants());
    if (!tof2) QARN_THROW(std::invalid_argument("the fitted transformation has no TOF2 functional constants"));
    ICalibrationConstantsFunctionalPtr const compensated(
        createCalibrationConstantsFunctionalTOF2TemperatureCompensation().release());
    auto const target = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTOF2>(compensated);
    target->SetC0(tof2->GetC0());
    target->SetC1(tof2->GetC1());
    target->SetC2(tof2->GetC2());
    target->SetC3(tof2->GetC3());
    target->SetDM(tof2->GetDM());
    ICalibrationTransformatorPtr const result(
        createTransformator(compensated, transformator->GetPhysicalConstants()).release());
    // Replaced last, so a failure above keeps the fitted transformation.
    transformator = result;
  } catch (std::exception const& e) {
    LoggerStream(logger, Level::ERROR)
        << e.what()
        << ": tof2 temperature compensation definition failed, most likely the calibration data are not appropriate";
    return false;
  }
  return true;
}

}  // namespace qarn::algorithm::details_lcmscalibration
