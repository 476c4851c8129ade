// Recalibration quality through the LC-MS calibration sub-workflow: noise-free maps of
// time-of-flight (plain and temperature-compensated) and Fourier-transform transformations, with
// planted m/z errors up to 20 ppm that are constant or smooth in m/z, recalibrated in segment and
// in segment-free mode. A run that reports success stores a state and puts every calibrant within
// 0.5 ppm of its reference where the model can represent the error, else no further off than the
// plain least-squares fit of that model; a run that fails reports its event and stores nothing, and
// a fit that reads the calibrants worse than the stored calibration is not used.
#include "lcms_calibration_handling_harness.hpp"

#include <calibration-core/factories/ftms_constants_factory.hpp>
#include <calibration-core/factories/tof2_constants_factory.hpp>
#include <calibration-core/factories/tof_constants_factory.hpp>
#include <calibration-core/factories/transformator_factories.hpp>
#include <calibration-reader/calibration_reader_sqlite.hpp>
#include <lcms-calibration/calibration_characteristics_enums.hpp>
#include <qarn/test_support/log_capture.hpp>

#include <boost/filesystem/operations.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace qarn::mavo_calibration::test {
namespace {

namespace tags = qarn::algorithm::tags;
using qarn::algorithm::LCMSMap;
using qarn::algorithm::Peaklist;
using qarn::algorithm::TrafoPtr;
using Strings = std::vector<std::string>;
using FloatLists = std::vector<std::vector<float>>;
using ErrorPpm = std::function<double(double mass)>;
using CalibrationModel = qarn::algorithm::CalibrationCharacteristicsEnums::CalibrationModel;
using qarn::io::calibration::CalibrationReaderSqlite;

constexpr std::size_t kSpectra = 30;

/// Where a mass lies between the lowest and the highest reference: 0 to 1.
double position(double mass) {
  std::vector<double> const refs = referenceMasses();
  return (mass - refs.front()) / (refs.back() - refs.front());
}

TrafoPtr plainTof() { return tof2Transformation(); }

TrafoPtr compensatedTof() {
  using qarn::calibration::ICalibrationConstantsFunctionalTemperatureCompensation;
  auto constants = qarn::calibration::createCalibrationConstantsFunctionalTOF2TemperatureCompensation(
      150.0, 4e5, 0.002, 0.0, 0.0, {25.0, 30.0}, {1.5, -0.5},
      ICalibrationConstantsFunctionalTemperatureCompensation::ENUM_TEMPERATURE_COMPENSATION_MODE(2));
  return TrafoPtr(qarn::calibration::createTransformator(qarn::calibration::ICalibrationConstantsFunctionalPtr(constants.release()),
                                                         qarn::calibration::createCalibrationConstantsPhysicalTOF(2000.0, 0.25))
                      .release());
}

/// Frequencies 4e4 to 7.4e5 over 100001 points: every reference mass is on the axis, also with
/// the quadratic term of the second (5e8 / m^2, 2.2e4 Hz at the lowest reference).
TrafoPtr linearFtms() { return qarn::calibration::createCalibrationTransformatorFTMS(0.0, -50.0, 4e4, 1e8, 7e5, 100001u, false, 0, 0); }
TrafoPtr quadraticFtms() { return qarn::calibration::createCalibrationTransformatorFTMS(5e8, 50.0, 4e4, 1e8, 7e5, 100001u, false, 5, 0); }

/// A noise-free map: every spectrum holds the reference peaks alone, each at its mass off by the
/// planted error, on the index the transformation gives it (and the m/z of that index).
LCMSMap noiseFreeMap(TrafoPtr const& t, ErrorPpm const& error) {
  LCMSMap map;
  for (std::size_t i = 0; i < kSpectra; ++i) {
    std::vector<double> mz, index;
    std::vector<float> intensity;
    for (double const m : referenceMasses()) {
      index.push_back(t->MassToDIndex(m * (1.0 + error(m) * 1e-6)));
      mz.push_back(t->DIndexToMass(index.back()));
      intensity.push_back(1e5f);
    }
    map.push_back(LCMSMap::row_type(1.f + static_cast<float>(i), i, 1 + i, Peaklist(std::move(mz), std::move(index), std::move(intensity)), t));
  }
  return map;
}


/// The masses a plain least-squares fit of the FTMS model gives the calibrants: their indices
/// (affine in frequency) fitted as a polynomial of `degree` in y = 1000 / m, each index then
/// solved for its mass. Returns the absolute deviations from the references in ppm.
std::vector<double> leastSquaresPpm(std::vector<double> const& indices, std::vector<double> const& masses, int degree) {
  using LD = long double;
  int const n = degree + 1;
  LD a[3][4] = {};
  for (std::size_t k = 0; k < masses.size(); ++k) {
    LD const y = 1000.0L / masses[k];
    LD p[3] = {1.0L, y, y * y};
    for (int r = 0; r < n; ++r) {
      for (int c = 0; c < n; ++c) a[r][c] += p[r] * p[c];
      a[r][3] += p[r] * indices[k];
    }
  }
  for (int c = 0; c < n; ++c)
    for (int r = c + 1; r < n; ++r) {
      LD const f = a[r][c] / a[c][c];
      for (int j = c; j < n; ++j) a[r][j] -= f * a[c][j];
      a[r][3] -= f * a[c][3];
    }
  LD b[3] = {0, 0, 0};
  for (int c = n - 1; c >= 0; --c) {
    LD v = a[c][3];
    for (int j = c + 1; j < n; ++j) v -= a[c][j] * b[j];
    b[c] = v / a[c][c];
  }
  std::vector<double> deviations;
  for (std::size_t k = 0; k < masses.size(); ++k) {
    LD const d = indices[k] - b[0];
    LD y = d / b[1];
    // The root of b2 y^2 + b1 y - d nearest the linear one.
    if (degree == 2) y = 2.0L * d / (b[1] + (b[1] >= 0 ? 1 : -1) * std::sqrt(b[1] * b[1] + 4.0L * b[2] * d));
    double const m = static_cast<double>(1000.0L / y);
    deviations.push_back(std::abs((m - masses[k]) / masses[k] * 1e6));
  }
  return deviations;
}

double worstOf(std::vector<double> const& values) { return *std::max_element(values.begin(), values.end()); }

double medianOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::size_t const n = values.size();
  return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

/// The index of the peak of `row` nearest to `mass`.
double nearestIndex(LCMSMap const& map, std::size_t row, double mass) {
  auto const& peaks = map.getRow(row).get<tags::Peaklist>();
  auto const& mz = peaks.getColumn<tags::MZ>();
  std::size_t best = 0;
  for (std::size_t p = 1; p < mz.size(); ++p)
    if (std::abs(mz[p] - mass) < std::abs(mz[best] - mass)) best = p;
  return peaks.getColumn<tags::Index>()[best];
}

struct Outcome {
  std::vector<std::string> events;
  bool succeeded = false;
  bool compensated = false;
  bool stateWritten = false;
  CalibrationModel::model model = CalibrationModel::HPCDegree10;
  std::vector<double> ppm;  ///< every calibrant of the middle spectrum under its stored transformation
};

struct Setting {
  bool segmentFree = false;
  Strings models;  ///< empty: the default list
  double tolerancePpm = 30.0;
};

Outcome recalibrate(qarn::test_support::TempDir const& dir, std::string const& name, LCMSMap const& map, Setting const& s) {
  LcmsAcquisition a(dir, name, map);
  LcmsHandlingHarness h({a});
  Outcome o;
  qarn::test_support::capturedLog([&] {
    o.events = h.run([&](ParameterSet& p) {
      std::string const c = "Calibration.MassRecalibration.Calibration.";
      p.setParameterValue(c + "rawMassTolerance", s.tolerancePpm);
      if (!s.models.empty()) p.setParameterValue(c + "calibrationModels", s.models);
      if (s.segmentFree) {
        p.setParameterValue(c + "segmentFreeCalibration", true);
        p.setParameterValue(c + "segmentFreeLowerRtBoundaries", FloatLists{std::vector<float>(referenceMasses().size(), 0.5f)});
        p.setParameterValue(c + "segmentFreeUpperRtBoundaries", FloatLists{std::vector<float>(referenceMasses().size(), 100.f)});
      }
    });
  });
  o.stateWritten = boost::filesystem::exists(a.calibrationFile());
  auto const items = h.out->items();
  if (items.size() != 1) return o;
  auto const& [info, result, out] = items[0].getData();
  if (!result->lcmsDiagnostics) return o;
  auto const& characteristics = result->lcmsDiagnostics->calibrationCharacteristics;
  o.succeeded = characteristics.successfulCalibration;
  o.compensated = characteristics.temperatureCompensated;
  o.model = characteristics.calibrationModel;
  if (!o.stateWritten || !info->calibrationStateSelector) return o;
  CalibrationReaderSqlite reader(a.directory, *info->calibrationStateSelector);
  auto const stored = reader.getMzTrafo(static_cast<std::int64_t>(map.getColumn<tags::SpectrumId>()[kSpectra / 2]));
  for (double const m : referenceMasses()) o.ppm.push_back((stored->DIndexToMass(nearestIndex(map, kSpectra / 2, m)) - m) / m * 1e6);
  return o;
}

enum class Kind { Tof, CompensatedTof, Ftms };

TEST(LcmsCalibrationHandlingQuality, SuccessfulRunsMatchTheirModelAndFailuresStoreNothing) {
  qarn::test_support::TempDir dir{"qarn-lcms-quality"};
  struct Instrument {
    char const* label;
    Kind kind;
    std::function<TrafoPtr()> trafo;
    Strings models;
  } const instruments[] = {{"time of flight", Kind::Tof, plainTof, {}},
                           {"time of flight, temperature-compensated", Kind::CompensatedTof, compensatedTof, {}},
                           {"FTMS, linear start, linear model", Kind::Ftms, linearFtms, {"Linear"}},
                           {"FTMS, linear start, quadratic model", Kind::Ftms, linearFtms, {"Quadratic"}},
                           {"FTMS, quadratic start, linear model", Kind::Ftms, quadraticFtms, {"Linear"}},
                           {"FTMS, quadratic start, quadratic model", Kind::Ftms, quadraticFtms, {"Quadratic"}}};
  struct Error {
    char const* label;
    ErrorPpm ppm;
    double tolerancePpm = 30.0;
  } const errors[] = {{"constant 2 ppm", [](double) { return 2.0; }},
                      {"constant -12 ppm", [](double) { return -12.0; }},
                      {"constant 20 ppm", [](double) { return 20.0; }},
                      {"rising 2 to 20 ppm", [](double m) { return 2.0 + 18.0 * position(m); }},
                      {"falling 20 to -10 ppm", [](double m) { return 20.0 - 30.0 * position(m); }},
                      {"bow 0 to 15 to 0 ppm", [](double m) { return 15.0 * std::sin(std::numbers::pi * position(m)); }},
                      // Beyond the tolerance and three times it: no calibrant is found.
                      {"constant 20 ppm at 5 ppm tolerance", [](double) { return 20.0; }, 5.0}};
  int run = 0;
  for (Instrument const& instrument : instruments) {
    for (bool const segmentFree : {false, true}) {
      for (Error const& error : errors) {
        SCOPED_TRACE(testing::Message() << instrument.label << (segmentFree ? ", segment-free, " : ", segments, ") << error.label);
        LCMSMap const map = noiseFreeMap(instrument.trafo(), error.ppm);
        // The map holds what was planted (its masses round-trip through the transformation).
        for (double const m : referenceMasses())
          ASSERT_NEAR((nearestMz(map, kSpectra / 2, m) - m) / m * 1e6, error.ppm(m), 1e-6) << m;
        Outcome const o = recalibrate(dir, "run" + std::to_string(run++) + ".d", map,
                                      Setting{segmentFree, instrument.models, error.tolerancePpm});
        std::vector<std::string> calibrationEvents;
        for (std::string const& e : o.events)
          if (e.find("TemperatureCompensationNotPossible") == std::string::npos) calibrationEvents.push_back(e);
        if (!o.succeeded && error.tolerancePpm != 5.0) {
          // A model that reads the calibrants worse than the stored calibration (here an FTMS model
          // whose own least-squares fit misses them by more than the planted error) is not used:
          // the stored calibration stays, without an event and without a new state.
          ASSERT_EQ(instrument.kind, Kind::Ftms) << "unexpected failure";
          std::vector<double> indices, planted;
          for (double const m : referenceMasses()) {
            indices.push_back(nearestIndex(map, kSpectra / 2, m));
            planted.push_back(std::abs(error.ppm(m)));
          }
          int const degree = instrument.models == Strings{"Linear"} ? 1 : 2;
          EXPECT_GT(medianOf(leastSquaresPpm(indices, referenceMasses(), degree)), medianOf(planted)) << "unexpected failure";
          EXPECT_TRUE(calibrationEvents.empty());
          EXPECT_FALSE(o.stateWritten);
          continue;
        }
        if (!o.succeeded) {
          ASSERT_EQ(calibrationEvents.size(), 1u);
          EXPECT_EQ(calibrationEvents[0].rfind("Calibration.MassRecalibration.Calibration.", 0), 0u) << calibrationEvents[0];
          EXPECT_FALSE(o.stateWritten);
          continue;
        }
        EXPECT_NE(error.tolerancePpm, 5.0) << "a calibration without calibrants";
        EXPECT_TRUE(calibrationEvents.empty());
        // Only plain time-of-flight transformations lack what the temperature step needs.
        EXPECT_EQ(o.events.size() - calibrationEvents.size(), instrument.kind == Kind::Tof ? 1u : 0u);
        EXPECT_EQ(o.compensated, instrument.kind == Kind::CompensatedTof);
        ASSERT_TRUE(o.stateWritten);
        ASSERT_EQ(o.ppm.size(), referenceMasses().size());
        // Every time-of-flight model chosen here represents these errors; an FTMS model does where
        // its own least-squares fit does.
        double bound = 0.5;
        if (instrument.kind == Kind::Ftms) {
          ASSERT_TRUE(o.model == CalibrationModel::Linear || o.model == CalibrationModel::Quadratic) << o.model;
          std::vector<double> indices;
          for (double const m : referenceMasses()) indices.push_back(nearestIndex(map, kSpectra / 2, m));
          double const plain = worstOf(leastSquaresPpm(indices, referenceMasses(), o.model == CalibrationModel::Linear ? 1 : 2));
          bound = std::max(bound, plain * (1.0 + 1e-6) + 1e-3);
        }
        for (std::size_t k = 0; k < o.ppm.size(); ++k) EXPECT_LE(std::abs(o.ppm[k]), bound) << referenceMasses()[k];
      }
    }
  }
}

}  // namespace
}  // namespace qarn::mavo_calibration::test
