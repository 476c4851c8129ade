#include "calibration/calibrator_hpc.hpp"

#include "calibration/hpc_polynomial.hpp"

#include <calibration-core/calibration/calibration_factory.hpp>
#include <calibration-core/factories/tof_constants_factory.hpp>
#include <calibration-core/factories/transformator_factories.hpp>
#include <calibration-core/interfaces/constants/functional_tof1.hpp>

#include <qarn/diag/throw.hpp>

#include <boost/pointer_cast.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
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

/// The largest mean calibrant error (ppm) an HPC model may have.
constexpr double kMaxRmsErrorPpm = 20.0;
/// How far (ppm) the HPC model's worst calibrant may lie beyond the first fit's worst one: rounding
/// only, for calibrants the first fit already describes exactly.
constexpr double kFirstFitSlackPpm = 0.01;

/// c0 and the slope k of t = c0 + k sqrt(M) + c2 M with c2 held, M the model mass that the
/// correction gives each reference mass: the weighted least-squares line through (sqrt(M), t - c2 M),
/// each calibrant weighted so that its residual counts as the relative mass error it causes
/// (1 / (M dt/dM), the slope taken from the first fit's k).
struct Refit {
  double c0 = 0.0;
  double k = 0.0;
};

Refit refitAroundCorrection(std::vector<double> const& raw, std::vector<double> const& modelMasses, double c2, double firstK) {
  std::size_t const n = std::min(raw.size(), modelMasses.size());
  double sw = 0.0, sx = 0.0, sy = 0.0;
  std::vector<double> w(n), x(n), y(n);
  for (std::size_t i = 0; i < n; ++i) {
    double const m = modelMasses[i];
    x[i] = std::sqrt(m);
    y[i] = raw[i] - c2 * m;
    double const relative = m * (firstK / (2.0 * x[i]) + c2);
    w[i] = 1.0 / (relative * relative);
    sw += w[i];
    sx += w[i] * x[i];
    sy += w[i] * y[i];
  }
  double const xm = sx / sw;
  double const ym = sy / sw;
  double sxx = 0.0, sxy = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    sxx += w[i] * (x[i] - xm) * (x[i] - xm);
    sxy += w[i] * (x[i] - xm) * (y[i] - ym);
  }
  Refit r;
  r.k = sxy / sxx;
  r.c0 = ym - r.k * xm;
  if (!(r.k > 0.0) || !std::isfinite(r.k) || !std::isfinite(r.c0)) {
    QARN_THROW(std::runtime_error("HPC calibration: C0 and C1 cannot be fitted around the correction"));
  }
  return r;
}

/// The calibrant errors (ppm) of a model: its masses of the raw values against the references.
/// A calibrant the model cannot convert fails the calibration as a runtime error, which the order
/// selection of the recalibration skips.
std::vector<double> calibrantErrorsPpm(ICalibrationTransformator const& model, std::vector<double> const& raw,
                                       std::vector<double> const& reference) {
  std::vector<double> errors;
  errors.reserve(raw.size());
  try {
    for (std::size_t i = 0; i < raw.size() && i < reference.size(); ++i) {
      errors.push_back((model.RawToMass(raw[i]) - reference[i]) / reference[i] * 1e6);
    }
  } catch (std::exception const& e) {
    QARN_THROW(std::runtime_error(std::string("HPC calibration: a calibrant cannot be converted: ") + e.what()));
  }
  return errors;
}

double largestMagnitude(std::vector<double> const& values) {
  double largest = 0.0;
  for (double const v : values) largest = std::isnan(v) ? v : std::max(largest, std::fabs(v));
  return largest;
}

}  // namespace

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
  std::uint64_t const order = hpcData->GetOrderPolynomial();
  if (order != 0) polynomial.Set_Order(static_cast<std::uint32_t>(order));
  // The generation's own spot statistic measures the recalibrated spot before its correction; the
  // result is accepted below on the returned model's calibrant errors instead.
  polynomial.Set_MaxMeanSpotError(std::numeric_limits<double>::infinity());
  // One spot whose peaks are the calibrants themselves: the spot recalibrations assign every
  // calibrant the first fit leaves within twice its worst error (at least the generation's 50 ppm),
  // so that the polynomial and its range cover all of them.
  std::vector<double> const raw = data->GetRawValues();
  std::vector<double> const reference = data->GetReferenceMZ();
  double const firstWorst = largestMagnitude(calibrantErrorsPpm(*first, raw, reference));
  if (2.0 * firstWorst > 50.0) polynomial.Set_GenerationRecalibrationPpm(2.0 * firstWorst);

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

  // The generation's c0 and c2 belong to its search, its polynomial to spots recalibrated with their
  // own slopes: the model keeps c2 and the polynomial and fits c0 and C1 around them, so that its
  // constants and its correction describe the calibrants together.
  ICalibrationTransformatorHPCPtr const provisional =
      createCalibrationTransformatorHPC(first, createCalibrationPolynomialHPC(coefficients, t0, t2, lowBound, highBound));
  std::vector<double> modelMasses;
  modelMasses.reserve(reference.size());
  for (double const r : reference) modelMasses.push_back(provisional->PreciseMassToMass(r));
  Refit const refit = refitAroundCorrection(raw, modelMasses, t2, std::sqrt(1e12 / fitted->GetC1()));

  ICalibrationPolynomialHPCPtr const correction = createCalibrationPolynomialHPC(coefficients, refit.c0, t2, lowBound, highBound);
  auto const tof1 = boost::dynamic_pointer_cast<ICalibrationConstantsFunctionalTOF1>(compensated);
  tof1->SetC0(refit.c0);
  tof1->SetC1(1e12 / (refit.k * refit.k));
  tof1->SetC2(t2);
  ICalibrationTransformatorPtr const second(createTransformator(compensated, data->GetPhysicalConstants()).release());
  ICalibrationTransformatorHPCPtr const result = createCalibrationTransformatorHPC(second, correction);

  // Acceptance on the returned model itself: a mean calibrant error of at most 20 ppm, and no
  // calibrant worse than the first fit leaves its worst one (beyond rounding).
  std::vector<double> const errors = calibrantErrorsPpm(*result, raw, reference);
  double sum = 0.0;
  for (double const e : errors) sum += e * e;
  double const rms = errors.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(errors.size()));
  if (!(rms <= kMaxRmsErrorPpm)) QARN_THROW(std::runtime_error("HPC meanSpotError too large"));
  if (!(largestMagnitude(errors) <= firstWorst + kFirstFitSlackPpm)) {
    QARN_THROW(std::runtime_error("HPC calibration: the corrected model misses a calibrant by more than its first fit"));
  }
  return result;
}

ICalibrationConstantsFunctionalPtr CalibratorHPC::ComputeFunctionalCoefficients(ICalibrationDataPtr const&,
                                                                                ICalibrationModePtr const&) const {
  return ICalibrationConstantsFunctionalPtr();
}

ICalibrationConstantsPhysicalPtr CalibratorHPC::ExtractPhysicalCoefficients(ICalibrationDataPtr const& data) const {
  if (!data) QARN_THROW(std::invalid_argument("Expected calibration data."));
  return data->GetPhysicalConstants();
}

}  // namespace qarn::calibration::Calibration
