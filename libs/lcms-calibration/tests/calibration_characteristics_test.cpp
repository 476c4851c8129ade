/*
 * Checks the record that describes an m/z calibration from two sides: the tab-separated report it
 * prints, and the values characterizeCalibration computes into it. The report tests fill a record
 * by hand and compare text, so they do not depend on the computation. The computation tests use
 * transformations of the form index plus constant, which makes the expected masses and deviations
 * plain sums. Missing calibrants are given as NaN masses; they drop out of the per-calibrant lists
 * while referenceMz keeps its full length, and that difference is what marks a report row as found
 * or missing.
 */
#include "log_capture.hpp"

#include <lcms-calibration/calibration_characteristics_lcms.hpp>

#include <calibration-core/factories/linear_constants_factory.hpp>
#include <calibration-core/factories/transformator_factories.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace qarn::algorithm {
namespace {

using namespace CalibrationCharacteristicsEnums;
using calibration::ICalibrationTransformatorPtr;
using details_lcmscalibration::characterizeCalibration;

logging::Logger logger() { return logging::Logger::getLogger("qarn.algorithm.LcmsCalibration"); }

std::string const kHeader = "P found\trefPeakMz\toldPeakMz\tnewPeakMz\tnewPeakMzDeviationALC\tstdDevAvgCalibrantMz\tlargestPeakIntensity";

TEST(CharacteristicsReport, DefaultRecord) {
  CalibrationCharacteristicsLCMS const record;
  EXPECT_EQ(record.logCalibrationCharacteristics("P "),
            "Calibration Characteristics:\n"
            "P successfulCalibration: no  (temperature compensation: no)\n"
            "P best reference peak list index: -1\n"
            "P CalibrationModel: \n"
            "P PeakMatchingConstraints: \n"
            "P calibrant RT range : [1.79769e+308,-1.79769e+308] s\n"
            "P standardDeviation (bias corr): nan ppm / nan Da\n"
            "P Calibrants:\n" +
                kHeader + "\n\n");
  // Without calibrants the limits are inverted, the largest double first and its negative second.
  // Code that reads the range has to take begin > end as "no calibrants" and not as a time span.
  auto const range = record.getRTRangeOfCalibrants();
  EXPECT_EQ(range.first, std::numeric_limits<double>::max());
  EXPECT_EQ(range.second, -std::numeric_limits<double>::max());
}

CalibrationCharacteristicsLCMS filledRecord() {
  CalibrationCharacteristicsLCMS r;
  r.successfulCalibration = true;
  r.temperatureCompensated = true;
  r.bestReferencePeakListIndex = 2;
  r.calibrationModel = CalibrationModel::EnhancedCubic;
  r.peakMatchingConstraints = PeakMatchingConstraints::NoBasePeakCalibrantAndEnlargedMZTolerance;
  r.standardDeviationPpm = 0.123456789;
  r.standardDeviationDa = 1.5e-5;
  // The second reference has no counterpart in refPeakMz, so its row prints as missing. The lists
  // from refPeakMz to largestPeakIntensity run in parallel and need equal lengths, whereas
  // referenceMz has one entry per reference.
  r.referenceMz = {100.0, 200.0, 300.0};
  r.refPeakMz = {100.0, 300.0};
  r.oldPeakMz = {100.00123456789, 300.002};
  r.newPeakMz = {100.0000012345, 299.9999987};
  r.newPeakMzDeviationALC = {0.0001, -0.0002};
  r.stdDevAvgCalibrantMz = {1e-5, 2e-5};
  r.largestPeakIntensity = {123456.0, 98765.4321};
  // One table per reference, the middle one left empty. The retention time is the third value of a
  // row here, and the reported range spans all tables: 61.5, 58.25 and 70 give [58.25,70].
  r.calibrantPeakTables.resize(3);
  r.calibrantPeakTables[0].push_back(CharacteristicsPeakTable::row_type(100.0, 1.0, 61.5));
  r.calibrantPeakTables[2].push_back(CharacteristicsPeakTable::row_type(300.0, 1.0, 58.25));
  r.calibrantPeakTables[2].push_back(CharacteristicsPeakTable::row_type(300.0, 1.0, 70.0));
  return r;
}

TEST(CharacteristicsReport, FoundAndMissingRowsWithTenDigits) {
  CalibrationCharacteristicsLCMS r = filledRecord();
  r.peakGroupIds = {1, 3};
  // Table values keep ten significant digits, so 0.00012345678912 prints as 0.0001234567891, while
  // the standard deviations above the table are cut to six.
  r.peakGroupDeviationDa = {0.00012345678912, -2e-6};
  r.peakGroupDeviationPpm = {1.2345678912, -0.01};
  // Code 42 has no name; the report still writes its line, with nothing after the colon.
  r.processingEvents = {ProcessingEvents::TemperatureCompensationNotPossible, static_cast<ProcessingEvents::events>(42)};
  EXPECT_EQ(r.logCalibrationCharacteristics(""),
            "Calibration Characteristics:\n"
            "successfulCalibration: yes  (temperature compensation: yes)\n"
            "best reference peak list index: 2\n"
            "CalibrationModel: Enhanced Cubic\n"
            "PeakMatchingConstraints: NoBasePeakCalibrantAndEnlargedMZTolerance\n"
            "calibrant RT range : [58.25,70] s\n"
            "standardDeviation (bias corr): 0.123457 ppm / 1.5e-05 Da\n"
            "Calibrants:\n"
            "found\trefPeakMz\toldPeakMz\tnewPeakMz\tnewPeakMzDeviationALC\tstdDevAvgCalibrantMz\tlargestPeakIntensity\n"
            "[x]\t100\t100.0012346\t100.0000012\t0.0001\t1e-05\t123456\n"
            "[ ]\t200\t\t\t\t\t\n"
            "[x]\t300\t300.002\t299.9999987\t-0.0002\t2e-05\t98765.4321\n"
            "\n"
            "PeakGroup IDs\tDeviation [Da]\tDeviation [ppm]\n"
            "1\t0.0001234567891\t1.234567891\n"
            "3\t-2e-06\t-0.01\n"
            "Processing Event: TemperatureCompensationNotPossible\n"
            "Processing Event: \n");
}

TEST(CharacteristicsReport, RetentionTimeColumns) {
  CalibrationCharacteristicsLCMS r = filledRecord();
  // Both optional lists are indexed like refPeakMz and not like referenceMz: the 300 row, third
  // among the references, takes the second entries, [55, 75] and 64.125.
  r.expectedRetentionTimeInterval = std::vector<ClosedInterval<float>>{{60.5f, 62.25f}, {55.f, 75.f}};
  r.measuredRetentionTime = std::vector<double>{61.5, 64.125};
  std::string const text = r.logCalibrationCharacteristics("> ");
  EXPECT_NE(text.find("> found\trefPeakMz\toldPeakMz\tnewPeakMz\tnewPeakMzDeviationALC\tstdDevAvgCalibrantMz\t"
                      "largestPeakIntensity\texpectedRetentionTimeInterval\tmeasuredRetentionTime\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("> [x]\t100\t100.0012346\t100.0000012\t0.0001\t1e-05\t123456\t[60.5, 62.25]\t61.5\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("> [x]\t300\t300.002\t299.9999987\t-0.0002\t2e-05\t98765.4321\t[55, 75]\t64.125\n"), std::string::npos)
      << text;
  // Copies carry the optional lists when present and leave them absent when absent.
  CalibrationCharacteristicsLCMS copy = r;
  EXPECT_TRUE(copy.expectedRetentionTimeInterval && copy.measuredRetentionTime);
  copy = filledRecord();
  EXPECT_FALSE(copy.expectedRetentionTimeInterval || copy.measuredRetentionTime);
}

TEST(CharacteristicsReport, LoggedAsOneStatementAtTheGivenLevel) {
  CalibrationCharacteristicsLCMS const r = filledRecord();
  auto log = logger();
  std::string const out =
      test::capturedLog([&] { r.logCalibrationCharacteristics(log, logging::Level::TRACE, "LcmsCalibration: "); });
  // The level tag and the logger name stand before the first line, and the next line starts with
  // the prefix passed in, which shows that the report went out as one message.
  EXPECT_NE(out.find("[TRACE] qarn.algorithm.LcmsCalibration: Calibration Characteristics:\nLcmsCalibration: "
                     "successfulCalibration: yes "),
            std::string::npos)
      << out;
}

// Two such models differ by the same amount at every mass, which keeps the expected deviations
// constant. release() hands the factory's object over to the returned pointer, which owns it from
// then on.
ICalibrationTransformatorPtr linearModel(double c0) {
  // m = c0 + raw, raw = index.
  return ICalibrationTransformatorPtr(calibration::createCalibrationTransformatorLinear(
                                          calibration::createCalibrationConstantsFunctionalLinear(c0, 1.0),
                                          calibration::createCalibrationConstantsPhysicalLinear(0.0, 1.0))
                                          .release());
}

/// Averaged calibrants at index = reference + residual (the new transformation maps index to m/z
/// one to one); NaN residuals mark missing calibrants.
AveragedCalibrantTable averagedOf(std::vector<double> const& refs, std::vector<double> const& residuals) {
  AveragedCalibrantTable t;
  for (std::size_t i = 0; i < refs.size(); ++i) {
    // The mass column carries an extra 0.01 that the index column lacks, so a test can tell the
    // old mass from the one recomputed from the index. A missing calibrant has NaN in both
    // columns.
    double const mz = std::isnan(residuals[i]) ? residuals[i] : refs[i] + residuals[i] + 0.01;
    t.push_back(AveragedCalibrantTable::row_type(1e-4 * static_cast<double>(i + 1), mz, refs[i] + residuals[i],
                                                 1000.f * static_cast<float>(i + 1)));
  }
  return t;
}

TEST(Characterize, KnownTransformationsAndResiduals) {
  auto log = logger();
  std::vector<double> const refs{100.0, 200.0, 300.0, 400.0, 500.0};
  double const nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> const residuals{0.001, -0.002, nan, 0.003, 0.001};
  std::vector<CalibrantPeakTable> calibrants(5);
  calibrants[1].push_back(CalibrantPeakTable::row_type(30.0, 200.0, 1.0, 5.f));
  CalibrationCharacteristicsLCMS record;
  // The first model is the new transformation and the second the one it is compared with, so the
  // deviations below are 0 - 0.001 = -0.001. The null pointer stands for no group ids.
  characterizeCalibration(log, refs, nullptr, calibrants, averagedOf(refs, residuals), linearModel(0.0),
                          linearModel(0.001), 2, CalibrationModel::Linear, record);
  EXPECT_EQ(record.refPeakMz, (std::vector<double>{100.0, 200.0, 400.0, 500.0}));
  EXPECT_EQ(record.referenceMz, refs);
  ASSERT_EQ(record.newPeakMz.size(), 4u);
  EXPECT_DOUBLE_EQ(record.newPeakMz[1], 199.998);
  // For reference 200 with residual -0.002, the old mass is the averaged one, 200 - 0.002 + 0.01 =
  // 200.008, and the new mass 199.998 is the index sent through the new model.
  EXPECT_DOUBLE_EQ(record.oldPeakMz[1], 200.008);
  for (double const d : record.newPeakMzDeviationALC) EXPECT_NEAR(d, -0.001, 1e-9);
  EXPECT_EQ(record.stdDevAvgCalibrantMz, (std::vector<double>{1e-4, 2e-4, 4e-4, 5e-4}));
  EXPECT_EQ(record.largestPeakIntensity, (std::vector<double>{1000.0, 2000.0, 4000.0, 5000.0}));
  EXPECT_EQ(record.calibrationModel, CalibrationModel::Linear);
  ASSERT_EQ(record.calibrantPeakTables.size(), 5u);
  EXPECT_EQ(record.calibrantPeakTables[1].getColumn<tags::RT>(), std::vector<double>{30.0});

  // Four calibrants, two coefficients: the divisor is 4 - 2 = 2 residual degrees of freedom.
  double sumSquares = 0.0, sumPpmSquares = 0.0;
  for (double const r : {0.001, -0.002, 0.003, 0.001}) sumSquares += r * r;
  // In ppm the residuals are 10, -10, 7.5 and 2, each relative to its own reference, so their
  // squares add up to 260.25; in Da the sum is 15e-6.
  for (auto const& [r, m] : {std::pair{0.001, 100.0}, {-0.002, 200.0}, {0.003, 400.0}, {0.001, 500.0}})
    sumPpmSquares += (r / m * 1e6) * (r / m * 1e6);
  // The bias factor goes by the number of calibrants, with 4 - 1 = 3 in Gamma(3/2) * sqrt(3/2) /
  // Gamma(2), about 1.085, and not by the divisor 2 used for the sums. The results are about
  // 0.00297 Da and 12.4 ppm.
  double const bias = std::tgamma(1.5) * std::sqrt(1.5) / std::tgamma(2.0);
  EXPECT_NEAR(record.standardDeviationDa, std::sqrt(sumSquares / 2.0) * bias, 1e-9);
  EXPECT_NEAR(record.standardDeviationPpm, std::sqrt(sumPpmSquares / 2.0) * bias, 1e-6);

  // The deviation curve: 200 masses from 1.5 * 100 - 0.5 * 200 = 50 to 1.5 * 500 - 0.5 * 400 = 550.
  ASSERT_EQ(record.calibrationMasses.size(), 200u);
  EXPECT_DOUBLE_EQ(record.calibrationMasses.front(), 50.0);
  EXPECT_DOUBLE_EQ(record.calibrationMasses.back(), 550.0);
  for (double const d : record.calibrationFunctionDeviation) EXPECT_NEAR(d, -0.001, 1e-9);
  EXPECT_TRUE(record.peakGroupIds.empty());
}

TEST(Characterize, DeviationCurveEnds) {
  auto log = logger();
  struct Case {
    std::vector<double> refs;
    double lower, upper;
  };
  // A single mass has no neighbour to extrapolate with, so the curve runs from 500 / 1.2 to 500 *
  // 1.2. With 60 and 100 the lower end would be 1.5 * 60 - 0.5 * 100 = 40 and is raised to 50; the
  // upper end is 1.5 * 100 - 0.5 * 60 = 120.
  for (Case const& c : {Case{{500.0}, 500.0 / 1.2, 600.0}, Case{{60.0, 100.0}, 50.0, 120.0}}) {
    CalibrationCharacteristicsLCMS record;
    characterizeCalibration(log, c.refs, nullptr, {}, averagedOf(c.refs, std::vector<double>(c.refs.size(), 0.0)),
                            linearModel(0.0), linearModel(0.0), 0, CalibrationModel::LinearMinimalPeaks, record);
    ASSERT_EQ(record.calibrationMasses.size(), 200u);
    EXPECT_DOUBLE_EQ(record.calibrationMasses.front(), c.lower);
    EXPECT_DOUBLE_EQ(record.calibrationMasses.back(), c.upper);
  }
  CalibrationCharacteristicsLCMS none;
  // The stale mass proves that the curve is emptied when no calibrant was found, so a reused
  // record does not show an old curve.
  none.calibrationMasses = {1.0};
  characterizeCalibration(log, {100.0}, nullptr, {}, averagedOf({100.0}, {std::numeric_limits<double>::quiet_NaN()}),
                          linearModel(0.0), linearModel(0.0), 0, CalibrationModel::Linear, none);
  EXPECT_TRUE(none.calibrationMasses.empty() && none.calibrationFunctionDeviation.empty());
}

TEST(Characterize, GroupRows) {
  auto log = logger();
  std::vector<double> const refs{100.0, 200.0, 300.0};
  double const nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::vector<std::int32_t> groups;
    std::vector<double> residuals;
    std::vector<std::uint64_t> ids;
  };
  // A group gets one row however many members it has, and none when all its members are missing:
  // group 2 vanishes with the NaN of the second reference.
  Case const cases[] = {
      {{1, 1, 3}, {0.001, 0.002, 0.003}, {1, 3}},
      {{1, 2, 1}, {0.001, nan, 0.003}, {1}},
  };
  for (Case const& c : cases) {
    CalibrationCharacteristicsLCMS record;
    characterizeCalibration(log, refs, &c.groups, {}, averagedOf(refs, c.residuals), linearModel(0.0), linearModel(0.0), 1,
                            CalibrationModel::Linear, record);
    EXPECT_EQ(record.peakGroupIds, c.ids);
    ASSERT_EQ(record.peakGroupDeviationDa.size(), c.ids.size());
  }
  // Groups (1, 2, 1) without the middle mass: group 1 combines the first and the third calibrant,
  // weighted by intensity (1000 and 3000).
  CalibrationCharacteristicsLCMS record;
  std::vector<std::int32_t> const groups{1, 2, 1};
  characterizeCalibration(log, refs, &groups, {}, averagedOf(refs, {0.001, nan, 0.003}), linearModel(0.0),
                          linearModel(0.0), 1, CalibrationModel::Linear, record);
  // The deviation is (1 + 9) / 4000 = 0.0025 Da. The ppm value divides it by the group's mean
  // mass, weighted the same way, which is 250 and gives 10 ppm.
  double const d = (0.001 * 1000.0 + 0.003 * 3000.0) / 4000.0;
  double const m = (100.0 * 1000.0 + 300.0 * 3000.0) / 4000.0;
  EXPECT_NEAR(record.peakGroupDeviationDa[0], d, 1e-12);
  EXPECT_NEAR(record.peakGroupDeviationPpm[0], 1e6 * d / m, 1e-6);
}

}  // namespace
}  // namespace qarn::algorithm
