// The TOF, TOF2 and linear calibrators on calibrant sets that do and do not determine their model:
// repeated masses, masses clustered within a few ppm, too few distinct masses for the number of
// terms, and well spread sets. A refused set fails through the calibrator's usual failure (a
// std::invalid_argument for the time-of-flight fits, a std::runtime_error for the linear one); an
// accepted one matches an independent least-squares fit over the mode's basis, also away from the
// calibrants.

#include "calibrator_test_support.hpp"

#include <calibration-core/calibration/calibration_factory.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::calibration::test {
namespace {

using Mode = ICalibrationMode::ModeId;
using LD = long double;

enum class Calibrator { Tof1, Tof2, Linear };

/// The model whose flight times the calibrants carry: a realistic instrument with a small
/// quadratic term, so that no test model fits the data exactly.
Tof const kTruth{150.0, 4e5, 0.02, 0.0, 0.0};

/// The linear model's calibrants: m = 0.5 + 0.3096 raw.
double linearRaw(double mass) { return (mass - 0.5) / 0.3096; }

/// A reproducible scatter of about 0.1 ppm of a flight time (three parts in 1e8 of a raw value).
double scatter(std::size_t i) { return 3e-8 * static_cast<double>(static_cast<int>((i * 7) % 5) - 2); }

struct Calibrants {
  V masses, raw;
};

Calibrants calibrantsOf(Calibrator calibrator, V const& masses) {
  Calibrants c{masses, {}};
  V const times = flightTimes(tof1Of(kTruth), masses);
  for (std::size_t i = 0; i < masses.size(); ++i) {
    double const exact = calibrator == Calibrator::Linear ? linearRaw(masses[i]) : times[i];
    c.raw.push_back(exact * (1.0 + scatter(i)));
  }
  return c;
}

V repeated(V const& masses, std::size_t times) {
  V out;
  for (std::size_t k = 0; k < times; ++k) out.insert(out.end(), masses.begin(), masses.end());
  return out;
}

/// Five calibrants within 3.5 mDa of one another at 622 Da (at most 1.6 ppm apart).
V const kClustered{622.0285, 622.0295, 622.0300, 622.0310, 622.0320};
/// Five distinct masses, 16 ppm apart: distinct, but far too narrow for a cubic.
V const kNarrow{622.00, 622.01, 622.02, 622.03, 622.04};
V const kTwoMassesFourTimes = repeated({322.05, 1221.99}, 4);
V const kThreeMassesThreeTimes = repeated({118.09, 622.03, 1521.97}, 3);

/// The least-squares polynomial of v in u of the degree, in long double on the centred and scaled
/// u (the normal equations of 1, w, w^2, ...), evaluated at `at`.
class IndependentFit {
public:
  IndependentFit(V const& u, V const& v, int degree) : degree_(degree) {
    for (double const x : u) centre_ += x;
    centre_ /= static_cast<LD>(u.size());
    for (double const x : u) spread_ = std::max(spread_, std::abs(LD(x) - centre_));
    int const p = degree + 1;
    std::vector<std::vector<LD>> m(p, std::vector<LD>(p + 1, 0));
    for (std::size_t i = 0; i < u.size(); ++i) {
      std::vector<LD> const b = basis(u[i]);
      for (int r = 0; r < p; ++r) {
        for (int k = 0; k < p; ++k) m[r][k] += b[r] * b[k];
        m[r][p] += b[r] * v[i];
      }
    }
    for (int k = 0; k < p; ++k)
      for (int r = k + 1; r < p; ++r) {
        LD const f = m[r][k] / m[k][k];
        for (int j = k; j <= p; ++j) m[r][j] -= f * m[k][j];
      }
    q_.assign(p, 0);
    for (int k = p - 1; k >= 0; --k) {
      q_[k] = m[k][p];
      for (int j = k + 1; j < p; ++j) q_[k] -= m[k][j] * q_[j];
      q_[k] /= m[k][k];
    }
  }

  LD at(double u) const {
    std::vector<LD> const b = basis(u);
    LD s = 0;
    for (int k = 0; k <= degree_; ++k) s += q_[k] * b[k];
    return s;
  }

private:
  std::vector<LD> basis(double u) const {
    LD const w = (LD(u) - centre_) / spread_;
    std::vector<LD> b(degree_ + 1, 1);
    for (int k = 1; k <= degree_; ++k) b[k] = b[k - 1] * w;
    return b;
  }

  int degree_;
  LD centre_ = 0, spread_ = 0;
  std::vector<LD> q_;
};

struct Case {
  char const* name;
  Calibrator calibrator;
  Mode mode;
  V masses;
  /// The polynomial degree of the mode's fit when it is a plain least-squares fit of all terms up
  /// to that degree; 0 for the mass-shift fits, which are judged against the truth instead.
  int degree;
  bool determined;
};

ICalibrationTransformatorPtr calibrate(Case const& c, Calibrants const& k) {
  switch (c.calibrator) {
    case Calibrator::Tof1:
      return createCalibratorTOF()->Calibrate(tofData(k.raw, k.masses), modeOf(c.mode));
    case Calibrator::Tof2:
      return createCalibratorTOF2()->Calibrate(tofData(k.raw, k.masses), modeOf(c.mode));
    case Calibrator::Linear:
      return createCalibratorLinear()->Calibrate(createCalibrationData(k.raw, k.masses), modeOf(c.mode));
  }
  return {};
}

std::vector<Case> const kCases{
    // Clustered: every model with two or more terms is left to the scatter.
    {"TOF2 mode 16, clustered", Calibrator::Tof2, Mode::ID_MODE_CUBIC_C1_DM, kClustered, 0, false},
    {"TOF2 mode 19, clustered", Calibrator::Tof2, Mode::ID_MODE_QUADRATIC_STANDARD, kClustered, 2, false},
    {"TOF2 mode 3, clustered", Calibrator::Tof2, Mode::ID_MODE_LINEAR, kClustered, 1, false},
    {"TOF1 mode 11, clustered", Calibrator::Tof1, Mode::ID_MODE_LINEAR_C0C1, kClustered, 1, false},
    {"linear mode 3, clustered", Calibrator::Linear, Mode::ID_MODE_LINEAR, kClustered, 1, false},
    // Distinct but narrow: a line is determined, a cubic with its mass shift is not.
    {"TOF2 mode 16, 40 mDa wide", Calibrator::Tof2, Mode::ID_MODE_CUBIC_C1_DM, kNarrow, 0, false},
    {"TOF2 mode 3, 40 mDa wide", Calibrator::Tof2, Mode::ID_MODE_LINEAR, kNarrow, 1, true},
    // Two masses four times each: a line, nothing more.
    {"TOF2 mode 16, two masses", Calibrator::Tof2, Mode::ID_MODE_CUBIC_C1_DM, kTwoMassesFourTimes, 0, false},
    {"TOF1 mode 7, two masses", Calibrator::Tof1, Mode::ID_MODE_QUADRATIC_C1C2C0, kTwoMassesFourTimes, 2, false},
    {"TOF1 mode 22, two masses", Calibrator::Tof1, Mode::ID_MODE_CUBIC_C1_DM_OR_LINEAR, kTwoMassesFourTimes, 2, false},
    {"TOF2 mode 3, two masses", Calibrator::Tof2, Mode::ID_MODE_LINEAR, kTwoMassesFourTimes, 1, true},
    {"linear mode 3, two masses", Calibrator::Linear, Mode::ID_MODE_LINEAR, kTwoMassesFourTimes, 1, true},
    // Three masses three times each: a parabola, not the 4- and 5-term models.
    {"TOF2 mode 15, three masses", Calibrator::Tof2, Mode::ID_MODE_QUADRATIC_C1_DM, kThreeMassesThreeTimes, 0, false},
    {"TOF2 mode 16, three masses", Calibrator::Tof2, Mode::ID_MODE_CUBIC_C1_DM, kThreeMassesThreeTimes, 0, false},
    {"TOF2 mode 14, three masses", Calibrator::Tof2, Mode::ID_MODE_BY_CALIBRANT_COUNT, kThreeMassesThreeTimes, 0, false},
    {"TOF2 mode 19, three masses", Calibrator::Tof2, Mode::ID_MODE_QUADRATIC_STANDARD, kThreeMassesThreeTimes, 2, true},
    // A well spread calibrant mix: every mode fits as before.
    {"TOF2 mode 16, spread", Calibrator::Tof2, Mode::ID_MODE_CUBIC_C1_DM, kReferenceMasses, 0, true},
    {"TOF2 mode 15, spread", Calibrator::Tof2, Mode::ID_MODE_QUADRATIC_C1_DM, kReferenceMasses, 0, true},
    {"TOF2 mode 19, spread", Calibrator::Tof2, Mode::ID_MODE_QUADRATIC_STANDARD, kReferenceMasses, 2, true},
    {"TOF2 mode 3, spread", Calibrator::Tof2, Mode::ID_MODE_LINEAR, kReferenceMasses, 1, true},
    {"TOF1 mode 11, spread", Calibrator::Tof1, Mode::ID_MODE_LINEAR_C0C1, kReferenceMasses, 1, true},
    {"TOF1 mode 7, spread", Calibrator::Tof1, Mode::ID_MODE_QUADRATIC_C1C2C0, kReferenceMasses, 2, true},
    {"TOF1 mode 22, spread", Calibrator::Tof1, Mode::ID_MODE_CUBIC_C1_DM_OR_LINEAR, kReferenceMasses, 2, true},
    {"linear mode 3, spread", Calibrator::Linear, Mode::ID_MODE_LINEAR, kReferenceMasses, 1, true},
};

/// Where an accepted model is compared: away from the calibrants too.
V const kProbes{200.0, 1500.0};

TEST(CalibratorDeterminacy, RefusesUndeterminedSetsAndMatchesLeastSquaresOnDeterminedOnes) {
  for (Case const& c : kCases) {
    SCOPED_TRACE(c.name);
    Calibrants const k = calibrantsOf(c.calibrator, c.masses);
    if (!c.determined) {
      // Whichever check meets the set first: the time-of-flight fits may also end in a refused
      // slope, the linear one always reports ill-defined coefficients.
      if (c.calibrator == Calibrator::Linear) {
        EXPECT_THROW(calibrate(c, k), std::runtime_error);
      } else {
        EXPECT_ANY_THROW(calibrate(c, k));
      }
      continue;
    }
    ICalibrationTransformatorPtr const t = calibrate(c, k);
    ASSERT_TRUE(t);
    // Away from the calibrants only where they spread: a narrow window leaves the far ends to the
    // solver's rounding, amplified by the extrapolation.
    auto const [low, high] = std::minmax_element(c.masses.begin(), c.masses.end());
    V probes = *high - *low > 0.1 * *high ? kProbes : V{};
    probes.insert(probes.end(), c.masses.begin(), c.masses.end());
    if (c.degree == 0) {
      // The mass-shift fits: within a ppm of the instrument everywhere (the scatter is 0.1 ppm).
      V const truth = flightTimes(tof1Of(kTruth), probes);
      for (std::size_t i = 0; i < probes.size(); ++i)
        EXPECT_NEAR(t->RawToMass(truth[i]), probes[i], 1e-6 * probes[i]) << "at " << probes[i];
      continue;
    }
    // Flight time on the root of the mass, or mass on raw value for the linear calibrator.
    bool const linear = c.calibrator == Calibrator::Linear;
    V u, v;
    for (std::size_t i = 0; i < k.masses.size(); ++i) {
      u.push_back(linear ? k.raw[i] : std::sqrt(k.masses[i]));
      v.push_back(linear ? k.masses[i] : k.raw[i]);
    }
    IndependentFit const reference(u, v, c.degree);
    for (double const m : probes) {
      if (linear) {
        double const raw = linearRaw(m);
        EXPECT_NEAR(t->RawToMass(raw), static_cast<double>(reference.at(raw)), 1e-9 * m) << "at " << m;
      } else {
        double const raw = static_cast<double>(reference.at(std::sqrt(m)));
        EXPECT_NEAR(t->MassToRaw(m), raw, 1e-9 * raw) << "at " << m;
      }
    }
  }
}

TEST(CalibratorDeterminacy, RefusalsNameTheModeAndWhatIsMissing) {
  std::string const prefix = "qarn::calibration::Calibration::CalibratorTOF2::ComputeFunctionalCoefficients: Invalid calibration data: ";
  auto message = [](V const& masses, Mode mode) {
    Calibrants const k = calibrantsOf(Calibrator::Tof2, masses);
    try {
      createCalibratorTOF2()->Calibrate(tofData(k.raw, k.masses), modeOf(mode));
    } catch (std::invalid_argument const& e) {
      return std::string(e.what());
    }
    return std::string("no refusal");
  };
  EXPECT_EQ(message(kThreeMassesThreeTimes, Mode::ID_MODE_QUADRATIC_C1_DM),
            prefix + "calibration mode 15 fits 4 coefficients, but the calibrants hold only 3 distinct reference masses "
                     "(masses within 3 ppm of one another count as one)");
  EXPECT_EQ(message(kClustered, Mode::ID_MODE_LINEAR),
            prefix + "calibration mode 3 fits 2 coefficients, but the calibrants hold only 1 distinct reference mass "
                     "(masses within 3 ppm of one another count as one)");
  EXPECT_EQ(message(kNarrow, Mode::ID_MODE_CUBIC_C1_DM).rfind(prefix + "the calibrants spread too little to determine the 5 "
                                                                       "coefficients of calibration mode 16 (condition number ",
                                                              0),
            0u);
}

TEST(CalibratorDeterminacy, AReturnedModelThatMissesItsCalibrantsIsRefused) {
  // Mode 6 fits with the start's cubic term held and returns the model without it: with a cubic
  // term of that size the model handed out misses its own calibrants by hundreds of ppm.
  Tof const cubic{150.0, 4e5, 0.02, 2e-3, 0.0};
  V const raw = flightTimes(tof2Of(cubic), kReferenceMasses);
  auto const tof2 = createCalibratorTOF2();
  try {
    tof2->Calibrate(tofData(raw, kReferenceMasses, tof2Of(cubic)), modeOf(Mode::ID_MODE_QUADRATIC_C1));
    ADD_FAILURE() << "no refusal";
  } catch (std::invalid_argument const& e) {
    EXPECT_NE(std::string(e.what()).find("the model fitted in calibration mode 6 misses its calibrants by "), std::string::npos)
        << e.what();
  }
  // Without a cubic term the same mode returns what it fitted.
  Tof const quadratic{150.0, 4e5, 0.02, 0.0, 0.0};
  V const plain = flightTimes(tof2Of(quadratic), kReferenceMasses);
  EXPECT_NO_THROW(tof2->Calibrate(tofData(plain, kReferenceMasses, tof2Of(quadratic)), modeOf(Mode::ID_MODE_QUADRATIC_C1)));
}

}  // namespace
}  // namespace qarn::calibration::test
