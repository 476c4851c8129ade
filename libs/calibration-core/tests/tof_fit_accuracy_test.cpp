// Accuracy of the time-of-flight fits that the m/z recalibration relies on, over truths of several
// shapes, planted error amplitudes and calibrant counts, against plain least-squares solves made
// here: the linear TOF2 fit (mode 3) is the straight-line least-squares fit, and the HPC
// calibration's returned model is never worse than its first fit and below 1 ppm wherever its
// polynomial order can represent what the first fit leaves.

#include "calibrator_test_support.hpp"
#include "fit_truth_support.hpp"

#include <calibration-core/calibration/calibration_factory.hpp>
#include <calibration-core/transformation/decorators/i_calibration_transformator_hpc.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace qarn::calibration::test {
namespace {

using LD = long double;

/// The straight line t = a + b sqrt(m) through the calibrants by least squares, and its masses.
struct Line {
  LD a, b;
  double mass(double t) const { return static_cast<double>(((t - a) / b) * ((t - a) / b)); }
};

Line straightLine(FitTruth const& truth) {
  std::vector<std::vector<LD>> rows;
  std::vector<LD> y;
  std::vector<double> const m = truth.masses(), t = truth.raw();
  for (std::size_t i = 0; i < m.size(); ++i) {
    rows.push_back({1.0L, std::sqrt(static_cast<LD>(m[i]))});
    y.push_back(t[i]);
  }
  std::vector<LD> const b = leastSquares(rows, y);
  return {b[0], b[1]};
}

/// The parabola t = a + b x + c x^2 in x = sqrt(m) by least squares (the HPC calibration's first
/// fit), and its masses.
struct Parabola {
  LD a, b, c;
  double mass(double t) const {
    LD const d = t - a;
    LD const x = 2.0L * d / (b + std::sqrt(b * b + 4.0L * c * d));
    return static_cast<double>(x * x);
  }
};

Parabola parabola(FitTruth const& truth) {
  std::vector<std::vector<LD>> rows;
  std::vector<LD> y;
  std::vector<double> const m = truth.masses(), t = truth.raw();
  for (std::size_t i = 0; i < m.size(); ++i) {
    rows.push_back({1.0L, std::sqrt(static_cast<LD>(m[i])), static_cast<LD>(m[i])});
    y.push_back(t[i]);
  }
  std::vector<LD> const b = leastSquares(rows, y);
  return {b[0], b[1], b[2]};
}

std::vector<double> massesOf(std::vector<double> const& raw, auto const& model) {
  std::vector<double> m;
  for (double const t : raw) m.push_back(model.mass(t));
  return m;
}

/// The largest residual (ppm) of a least-squares polynomial of the degree in m through what the
/// first fit leaves at the calibrants (its mass minus the reference, in Da).
double polynomialRemainderPpm(std::vector<double> const& references, std::vector<double> const& firstFitMasses,
                              std::uint32_t degree) {
  std::vector<std::vector<LD>> rows;
  std::vector<LD> y;
  for (std::size_t i = 0; i < references.size(); ++i) {
    LD const u = (static_cast<LD>(references[i]) - 1075.0L) / 925.0L;
    std::vector<LD> row{1.0L};
    for (std::uint32_t p = 1; p <= degree; ++p) row.push_back(row.back() * u);
    rows.push_back(row);
    y.push_back(static_cast<LD>(firstFitMasses[i]) - references[i]);
  }
  std::vector<LD> const q = leastSquares(rows, y);
  double worst = 0.0;
  for (std::size_t i = 0; i < references.size(); ++i) {
    LD fitted = 0.0L;
    for (std::size_t p = 0; p < q.size(); ++p) fitted += q[p] * rows[i][p];
    worst = std::max(worst, static_cast<double>(std::fabs(fitted - y[i]) / references[i] * 1e6L));
  }
  return worst;
}

TEST(TofFitAccuracy, LinearTof2FitIsTheStraightLineLeastSquaresFit) {
  ICalibratorPtr const calibrator = createCalibratorTOF2();
  for (FitTruth const& truth : fitTruths()) {
    SCOPED_TRACE(testing::Message() << truth.name << ", " << truth.amplitude << " ppm, " << truth.calibrants << " calibrants");
    std::vector<double> const raw = truth.raw();
    std::vector<double> const references = truth.masses();
    ICalibrationTransformatorPtr const fitted = calibrator->Calibrate(tofData(raw, references), modeOf(ICalibrationMode::ID_MODE_LINEAR));
    Line const line = straightLine(truth);

    Fitted const f = fittedOf(fitted);
    EXPECT_NEAR(f.c0, static_cast<double>(line.a), 1e-7 * std::fabs(static_cast<double>(line.a)));
    EXPECT_NEAR(std::sqrt(1e12 / f.C1), static_cast<double>(line.b), 1e-9 * static_cast<double>(line.b));
    EXPECT_EQ(f.c2, 0.0);
    EXPECT_EQ(f.c3, 0.0);
    double const expected = maxErrorPpm(massesOf(raw, line), references);
    EXPECT_NEAR(maxErrorPpm(*fitted, raw, references), expected, 1e-6 + 1e-6 * expected);
  }
}

TEST(TofFitAccuracy, HpcModelIsNeverWorseThanItsFirstFitAndBelowOnePpmWhereItsOrderSuffices) {
  ICalibratorPtr const calibrator = createCalibratorHPC();
  std::size_t represented = 0;
  for (FitTruth const& truth : fitTruths()) {
    std::vector<double> const raw = truth.raw();
    std::vector<double> const references = truth.masses();
    std::vector<double> const firstFitMasses = massesOf(raw, parabola(truth));
    double const firstFit = maxErrorPpm(firstFitMasses, references);
    for (std::uint32_t const order : {6u, 8u, 10u}) {
      SCOPED_TRACE(testing::Message() << truth.name << ", " << truth.amplitude << " ppm, " << truth.calibrants
                                      << " calibrants, order " << order);
      ICalibrationDataHPCPtr const data = createCalibrationDataHPC(raw, references, kDelay, kBase);
      data->SetOrderPolynomial(order);
      ICalibrationTransformatorPtr const model = calibrator->Calibrate(data, modeOf(ICalibrationMode::ID_MODE_HPC));
      double const returned = maxErrorPpm(*model, raw, references);
      EXPECT_LE(returned, firstFit) << "first fit " << firstFit;
      if (polynomialRemainderPpm(references, firstFitMasses, order) <= 0.25) {
        ++represented;
        EXPECT_LT(returned, 1.0);
      }

      // The polynomial record carries the inner model's c0 and c2.
      auto const hpc = boost::dynamic_pointer_cast<ICalibrationTransformatorHPC>(model);
      ASSERT_TRUE(hpc);
      Fitted const f = fittedOf(model);
      EXPECT_EQ(hpc->GetHPCPolynomial()->GetC0(), f.c0);
      EXPECT_EQ(hpc->GetHPCPolynomial()->GetC2(), f.c2);
    }
  }
  EXPECT_GT(represented, 0u);  // the below-1-ppm bound was tested at all
}

// Calibrants that a time-of-flight model without correction describes exactly: the HPC model
// stays as exact (its correction vanishes within rounding).
TEST(TofFitAccuracy, HpcModelOfAnExactTruthStaysExact) {
  ICalibratorPtr const calibrator = createCalibratorHPC();
  for (FitTruth truth : fitTruths()) {
    if (truth.amplitude != 3.0 || truth.dm != 0.0) continue;
    truth.amplitude = 0.0;
    SCOPED_TRACE(testing::Message() << truth.name << ", " << truth.calibrants << " calibrants");
    std::vector<double> const raw = truth.raw();
    std::vector<double> const references = truth.masses();
    ICalibrationDataHPCPtr const data = createCalibrationDataHPC(raw, references, kDelay, kBase);
    data->SetOrderPolynomial(6);
    ICalibrationTransformatorPtr const model = calibrator->Calibrate(data, modeOf(ICalibrationMode::ID_MODE_HPC));
    EXPECT_LT(maxErrorPpm(*model, raw, references), 1e-3);
  }
}

}  // namespace
}  // namespace qarn::calibration::test
