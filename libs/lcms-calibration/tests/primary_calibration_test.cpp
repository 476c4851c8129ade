#include "calibrant_fixtures.hpp"
#include "log_capture.hpp"

#include <lcms-calibration/detail/model_fits.hpp>
#include <lcms-calibration/detail/primary_calibration.hpp>

#include <calibration-core/factories/linear_constants_factory.hpp>
#include <calibration-core/interfaces/constants/functional_ftms.hpp>

#include <boost/pointer_cast.hpp>
#include <calibration-core/factories/transformator_factories.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace qarn::algorithm {
namespace {

using namespace details_lcmscalibration;
using calibration::ICalibrationTransformatorPtr;
using test::capturedLog;
using M = CalibrationCharacteristicsEnums::CalibrationModel;
using Models = std::vector<M::model>;

logging::Logger logger() { return logging::Logger::getLogger("qarn.algorithm.LcmsCalibration"); }

Models const kDefaultModels{M::EnhancedQuadratic, M::EnhancedCubic, M::HPCDegree6, M::HPCDegree7,
                            M::HPCDegree8,        M::HPCDegree9,     M::HPCDegree10};
double const kNaN = std::numeric_limits<double>::quiet_NaN();

/// The truth of the run: the flight times of the calibrants come from it; the spectra's
/// (reference) transformation is a slightly wrong version of it.
ICalibrationTransformatorPtr truth() { return test::tof2Model(150.0, 4e5, 0.002, 0.0, 0.0); }
ICalibrationTransformatorPtr startingPoint() { return test::tof2Model(150.3, 4.0001e5, 0.002, 0.0, 0.0); }

/// Averaged calibrants of `masses` (NaN marks a reference mass without calibrant) under the
/// reference transformation, measured through `actual` with a smooth error of up to 1 ppm.
AveragedCalibrantTable averagedOf(std::vector<double> const& masses, std::vector<bool> const& found,
                                  ICalibrationTransformatorPtr const& reference, ICalibrationTransformatorPtr const& actual) {
  AveragedCalibrantTable t;
  for (std::size_t k = 0; k < masses.size(); ++k) {
    if (!found[k]) {
      t.push_back(AveragedCalibrantTable::row_type(kNaN, kNaN, kNaN, std::numeric_limits<float>::quiet_NaN()));
      continue;
    }
    double const m = masses[k] * (1.0 + 1e-6 * std::sin(masses[k] / 300.0));
    double const index = reference->RawToDIndex(actual->MassToRaw(m));
    t.push_back(AveragedCalibrantTable::row_type(1e-4 * (1.0 + 0.1 * static_cast<double>(k)), reference->DIndexToMass(index),
                                                 index, 1e5f));
  }
  return t;
}

struct Outcome {
  bool ok;
  ICalibrationTransformatorPtr calibrated, linear;
  std::uint64_t calibrants;
  M::model model;
  bool notEnough;
  std::string log;
};

Outcome run(std::vector<double> const& masses, std::vector<bool> const& found, Models const& models,
            ICalibrationTransformatorPtr const& reference, ICalibrationTransformatorPtr const& actual) {
  auto log = logger();
  Outcome o{false, {}, {}, 999, static_cast<M::model>(-1), true, {}};
  AveragedCalibrantTable const averaged = averagedOf(masses, found, reference, actual);
  o.log = capturedLog([&] {
    o.ok = primaryCalibration(log, masses, averaged, models, reference, o.calibrated, o.linear, o.calibrants, o.model,
                              o.notEnough);
  });
  return o;
}

Outcome runTof(std::size_t n, Models const& models) {
  auto const masses = test::spreadMasses(n, 150.0, 2200.0);
  return run(masses, std::vector<bool>(n, true), models, startingPoint(), truth());
}

TEST(PrimaryCalibration, RequiredCountOfTheConfiguredModels) {
  Outcome const o = runTof(4, kDefaultModels);
  EXPECT_FALSE(o.ok);
  EXPECT_TRUE(o.notEnough);
  EXPECT_EQ(o.calibrants, 0u);
  EXPECT_NE(o.log.find("[INFO ] qarn.algorithm.LcmsCalibration: no calibration possible because only 4 instead of at "
                       "least 5 calibrants have been found\n"),
            std::string::npos)
      << o.log;
  // Reference masses without calibrant do not count.
  auto const masses = test::spreadMasses(6, 150.0, 2200.0);
  Outcome const holes = run(masses, {true, false, true, true, false, true}, kDefaultModels, startingPoint(), truth());
  EXPECT_TRUE(holes.notEnough);
  EXPECT_NE(holes.log.find("only 4 instead of at least 5"), std::string::npos);
}

TEST(PrimaryCalibration, ModelChoiceByPriority) {
  struct Case {
    std::size_t n;
    Models models;
    M::model lowest, highest;
    std::uint64_t dofForLowest;
  };
  Case const cases[] = {
      {5, kDefaultModels, M::EnhancedQuadratic, M::EnhancedQuadratic, 1},
      {7, kDefaultModels, M::EnhancedCubic, M::EnhancedCubic, 2},
      {8, kDefaultModels, M::HPCDegree6, M::HPCDegree6, 1},  // 8 - 4 = 4 < 6: order 6 only
      {9, {M::HPCDegree7, M::HPCDegree9}, M::HPCDegree7, M::HPCDegree7, 1},
      {5, {M::HPCDegree6, M::Linear}, M::Linear, M::Linear, 3},
      {4, {M::Quadratic, M::EnhancedQuadraticMinimalPeaks}, M::EnhancedQuadraticMinimalPeaks,
       M::EnhancedQuadraticMinimalPeaks, 0},
      {3, {M::Linear, M::QuadraticMinimalPeaks}, M::QuadraticMinimalPeaks, M::QuadraticMinimalPeaks, 0},
      {2, {M::LinearMinimalPeaks, M::Linear}, M::LinearMinimalPeaks, M::LinearMinimalPeaks, 0},
  };
  for (Case const& c : cases) {
    Outcome const o = runTof(c.n, c.models);
    ASSERT_TRUE(o.ok) << c.n << "\n" << o.log;
    EXPECT_FALSE(o.notEnough);
    EXPECT_GE(o.model, c.lowest) << c.n;
    EXPECT_LE(o.model, c.highest) << c.n;
    EXPECT_EQ(o.calibrants, c.dofForLowest) << c.n;
    ASSERT_TRUE(o.linear);
    // The calibration maps the calibrants' flight times to their masses within the planted error
    // (a linear model over five calibrants cannot follow the quadratic term of the truth).
    double const tolerance = o.model == M::Linear ? 1e-4 : 2e-6;
    for (double const m : test::spreadMasses(c.n, 150.0, 2200.0))
      EXPECT_NEAR(o.calibrated->RawToMass(truth()->MassToRaw(m)) / m, 1.0, tolerance) << c.n << " at " << m;
    if (c.models.size() == 1 || o.model < M::HPCDegree6) {
      // TOF2 results carry temperature-compensated constants; HPC ones do not go through that step.
      EXPECT_EQ(o.calibrated->GetStrategyID(), 13) << c.n;
    }
  }
}

TEST(PrimaryCalibration, NotEnoughForHpcDegreesAlone) {
  Outcome const o = runTof(8, {M::HPCDegree7, M::HPCDegree9});
  EXPECT_FALSE(o.ok);
  EXPECT_TRUE(o.notEnough);
  EXPECT_NE(o.log.find("only 8 instead of at least 9"), std::string::npos) << o.log;
}

TEST(PrimaryCalibration, ReferenceMassesAreSortedWithTheirCalibrants) {
  auto masses = test::spreadMasses(6, 150.0, 2200.0);
  Outcome const sorted = run(masses, std::vector<bool>(6, true), {M::EnhancedCubic}, startingPoint(), truth());
  std::swap(masses[0], masses[4]);
  std::swap(masses[1], masses[5]);
  Outcome const shuffled = run(masses, std::vector<bool>(6, true), {M::EnhancedCubic}, startingPoint(), truth());
  ASSERT_TRUE(sorted.ok && shuffled.ok) << shuffled.log;
  for (double const raw : {40000.0, 80000.0, 120000.0})
    EXPECT_DOUBLE_EQ(shuffled.calibrated->RawToMass(raw), sorted.calibrated->RawToMass(raw));
}

ICalibrationTransformatorPtr linearModel(double c0, double c1) {
  return ICalibrationTransformatorPtr(calibration::createCalibrationTransformatorLinear(
                                          calibration::createCalibrationConstantsFunctionalLinear(c0, c1),
                                          calibration::createCalibrationConstantsPhysicalLinear(0.0, 1.0))
                                          .release());
}

TEST(Monotonicity, DecreaseNegativeAndTheMassLimit) {
  EXPECT_FALSE(isMonotonicOverIndexAxis(*linearModel(10000.0, -1.0)));  // mass at 100 below mass at 0
  EXPECT_FALSE(isMonotonicOverIndexAxis(*linearModel(-1000.0, 1.0)));   // negative at 100
  EXPECT_TRUE(isMonotonicOverIndexAxis(*linearModel(0.0, 1.0)));        // passes 5000
  EXPECT_TRUE(isMonotonicOverIndexAxis(*linearModel(100.0, 0.0)));       // flat up to index 4e6
  // Accepted at the first point at or above 5000 without looking further: a model that would fall
  // later is not examined. m = 4950 + 1 * index reaches 5050 at 100 and is accepted at index 100.
  EXPECT_TRUE(isMonotonicOverIndexAxis(*linearModel(4950.0, 1.0)));
  EXPECT_TRUE(isMonotonicOverIndexAxis(*truth()));
}

ICalibrationTransformatorPtr ftmsReference() {
  return calibration::createCalibrationTransformatorFTMS(2e9, 50.0, 5e4, 1e8, 5e5, 100001u, false, 1, 0);
}

TEST(PrimaryCalibration, FourierTransformModels) {
  // Both reference kinds: a quadratic (FTMS15, calibration mode 1) and a linear one (FTMS04, mode 0).
  for (auto const& reference :
       {ftmsReference(), calibration::createCalibrationTransformatorFTMS(0.0, -50.0, 5e4, 1e8, 5e5, 100001u, false, 0, 0)}) {
  auto const masses = std::vector<double>{300.0, 500.0, 800.0, 1200.0, 1500.0};
  struct Case {
    std::size_t n;
    Models models;
    bool ok;
    M::model model;
    char const* line;
  };
  Case const cases[] = {
      {5, kDefaultModels, false, static_cast<M::model>(-1), nullptr},
      {2, {M::LinearMinimalPeaks}, true, M::LinearMinimalPeaks, "doing a linear calibration with minimal peaks"},
      {3, {M::LinearMinimalPeaks, M::Linear}, true, M::Linear, "doing a linear calibration"},
      {4, {M::Linear, M::Quadratic}, true, M::Quadratic, "doing a quadratic calibration"},
      {3, {M::Linear, M::QuadraticMinimalPeaks}, true, M::QuadraticMinimalPeaks,
       "doing a quadratic calibration with minimal peaks"},
  };
  for (Case const& c : cases) {
    std::vector<double> const m(masses.begin(), masses.begin() + static_cast<std::ptrdiff_t>(c.n));
    Outcome const o = run(m, std::vector<bool>(c.n, true), c.models, reference, reference);
    EXPECT_EQ(o.ok, c.ok) << c.n << "\n" << o.log;
    EXPECT_FALSE(o.notEnough) << c.n;
    EXPECT_EQ(o.calibrants, 0u) << "FTMS fits report no count";
    EXPECT_EQ(o.model, c.model) << c.n;
    if (c.line) {
      EXPECT_NE(o.log.find(std::string("[DEBUG] qarn.algorithm.LcmsCalibration: ") + c.line + "\n"), std::string::npos)
          << o.log;
    }
    if (c.ok) {
      EXPECT_EQ(typeOfTransformer(o.calibrated), 1);
      EXPECT_TRUE(o.linear);
      // A linear fit of a linear reference follows the calibrants (planted error up to 1 ppm).
      bool const follows = (o.model == M::Linear || o.model == M::LinearMinimalPeaks) &&
                           boost::dynamic_pointer_cast<calibration::ICalibrationConstantsFunctionalFTMS04>(
                               reference->GetFunctionalConstants()) != nullptr;
      if (follows) {
        for (double const mass : m)
          EXPECT_NEAR(o.calibrated->RawToMass(reference->MassToRaw(mass)) / mass, 1.0, 3e-6) << c.n;
      }
    }
  }
  }
}

/// The frequency of D-index d on an FTMS axis (low 5e4, width 5e5, 100001 points): width / (size
/// - 1) per point for calibration modes 0, 1 and 3, width / size for 4, 5 and 6.
double axisFrequency(double d, int calibMode) {
  double const points = calibMode >= 4 ? 100001.0 : 100000.0;
  return (5e5 + 5e4) - d * 5e5 / points;
}

// A quadratic FTMS calibration reproduces its calibrants: exactly when they lie on a quadratic
// truth, and as the least-squares parabola in 1/m (solved here) when they scatter; whatever the
// calibration mode of the reference, linear or quadratic.
TEST(PrimaryCalibration, QuadraticFourierTransformCalibrationReproducesItsCalibrants) {
  using LD = long double;
  // Frequencies from 3.7e5 down to 5.3e4: inside the axis.
  std::vector<double> const masses = test::spreadMasses(9, 300.0, 1900.0);
  for (int const calibMode : {0, 1, 4, 5}) {
    bool const linearReference = calibMode == 0 || calibMode == 4;
    ICalibrationTransformatorPtr const reference = calibration::createCalibrationTransformatorFTMS(
        linearReference ? 0.0 : 2e9, linearReference ? -50.0 : 50.0, 5e4, 1e8, 5e5, 100001u, false, calibMode, 0);
    for (double const scatterPpm : {0.0, 2.0}) {
      SCOPED_TRACE(testing::Message() << "calibration mode " << calibMode << ", scatter " << scatterPpm << " ppm");
      // The truth: f = 40 + 1.0002e8 / m + 3e9 / m^2, measured with a scatter of the masses.
      std::vector<double> index, frequency;
      AveragedCalibrantTable averaged;
      for (std::size_t k = 0; k < masses.size(); ++k) {
        double const m = masses[k] * (1.0 + scatterPpm * 1e-6 * std::sin(7.0 * static_cast<double>(k)));
        double const f = 40.0 + 1.0002e8 / m + 3e9 / (m * m);
        double const points = calibMode >= 4 ? 100001.0 : 100000.0;
        index.push_back(((5e5 + 5e4) - f) * points / 5e5);
        frequency.push_back(axisFrequency(index.back(), calibMode));
        averaged.push_back(AveragedCalibrantTable::row_type(1e-4, masses[k], index.back(), 1e5f));
      }
      ICalibrationTransformatorPtr calibrated, linear;
      std::uint64_t calibrants = 0;
      M::model model = M::HPCDegree10;
      bool notEnough = false;
      auto log = logger();
      ASSERT_TRUE(primaryCalibration(log, masses, averaged, {M::Quadratic}, reference, calibrated, linear, calibrants, model,
                                     notEnough));
      EXPECT_EQ(model, M::Quadratic);

      // The least-squares parabola f = a0 + a1 y + a2 y^2 in y = 1000 / m, by the normal equations.
      LD s[5] = {0, 0, 0, 0, 0}, r[3] = {0, 0, 0};
      for (std::size_t k = 0; k < masses.size(); ++k) {
        LD const y = 1000.0L / masses[k];
        LD p = 1.0L;
        for (int j = 0; j < 5; ++j, p *= y) {
          s[j] += p;
          if (j < 3) r[j] += p * frequency[k];
        }
      }
      LD a[3][4] = {{s[0], s[1], s[2], r[0]}, {s[1], s[2], s[3], r[1]}, {s[2], s[3], s[4], r[2]}};
      for (int c = 0; c < 3; ++c) {
        for (int row = c + 1; row < 3; ++row) {
          LD const factor = a[row][c] / a[c][c];
          for (int j = c; j < 4; ++j) a[row][j] -= factor * a[c][j];
        }
      }
      LD b[3];
      for (int c = 2; c >= 0; --c) {
        LD v = a[c][3];
        for (int j = c + 1; j < 3; ++j) v -= a[c][j] * b[j];
        b[c] = v / a[c][c];
      }
      for (std::size_t k = 0; k < masses.size(); ++k) {
        LD const d = frequency[k] - b[0];
        LD const y = 2.0L * d / (b[1] + std::sqrt(b[1] * b[1] + 4.0L * b[2] * d));
        double const expected = static_cast<double>(1000.0L / y);
        double const actual = calibrated->DIndexToMass(index[k]);
        EXPECT_NEAR((actual - expected) / expected * 1e6, 0.0, 1e-3) << masses[k];
        if (scatterPpm == 0.0) {
          EXPECT_NEAR((actual - masses[k]) / masses[k] * 1e6, 0.0, 0.01) << masses[k];
        }
      }
    }
  }
}

TEST(CharacteristicsPeakTables, ConvertedColumnByColumn) {
  std::vector<CalibrantPeakTable> tables(2);
  tables[0].push_back(CalibrantPeakTable::row_type(12.5, 300.001, 4000.5, 1234.5f));
  tables[0].push_back(CalibrantPeakTable::row_type(13.5, 300.002, 4000.6, 2345.5f));
  std::vector<CharacteristicsPeakTable> out(5);
  copyCalibrantPeakTable(tables, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].getColumn<tags::MZ>(), (std::vector<double>{300.001, 300.002}));
  EXPECT_EQ(out[0].getColumn<tags::Intensity>(), (std::vector<double>{1234.5, 2345.5}));
  EXPECT_EQ(out[0].getColumn<tags::RT>(), (std::vector<double>{12.5, 13.5}));
  EXPECT_TRUE(out[1].empty());
}

}  // namespace
}  // namespace qarn::algorithm
