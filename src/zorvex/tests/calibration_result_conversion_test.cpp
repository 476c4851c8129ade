// The conversion of calibration results into the result service's calibration record, as case
// tables: flags and state key, overall success, m/z and mobility statistics of successful and
// failed calibrations, lock-mass traces and model names.
#include <zorvex/algos/calibration_result_conversion.hpp>

#include <qarn/sys/unicode.hpp>
#include <qarn/test_support/log_capture.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using qarn::test_support::capturedLog;
using qarn::test_support::linesOf;
using testing::HasSubstr;
namespace enums = qarn::algorithm::CalibrationCharacteristicsEnums;
using qarn::algorithm::CalibrationCharacteristicsLCMS;
using qarn::algorithm::CalibrationCharacteristicsMobility;
using qarn::algorithm::LockMassDiagnostics;
using qarn::io::calibration::CalibrationStateSelector;
using qarn::mavo_calibration::CalibrationResult;
using qarn::mavo_calibration::LcmsCalibrationDiagnostics;

/// A successful m/z recalibration with `n` found calibrants (the largest intensities `n6` long).
CalibrationCharacteristicsLCMS successfulLcms(std::size_t n = 3, std::size_t n6 = 3) {
  CalibrationCharacteristicsLCMS c;
  c.successfulCalibration = true;
  c.standardDeviationPpm = 0.8;
  c.standardDeviationDa = 0.0004;
  for (std::size_t i = 0; i < n; ++i) {
    double const ref = 300.0 + 100.0 * static_cast<double>(i);
    c.refPeakMz.push_back(ref);
    c.oldPeakMz.push_back(ref + 0.01);
    c.newPeakMz.push_back(ref + 0.0001);
    c.newPeakMzDeviationALC.push_back(0.0001);
    c.stdDevAvgCalibrantMz.push_back(0.002);
  }
  for (std::size_t i = 0; i < n6; ++i) c.largestPeakIntensity.push_back(1000.0 * static_cast<double>(i + 1));
  c.calibrationMasses = {300.0, 400.0, 500.0};
  c.calibrationFunctionDeviation = {0.001, 0.002, 0.003};
  c.bestReferencePeakListIndex = 2;
  c.calibrationModel = enums::CalibrationModel::EnhancedQuadratic;
  qarn::algorithm::CharacteristicsPeakTable peaks;
  peaks.push_back(qarn::algorithm::CharacteristicsPeakTable::row_type(300.0, 10.0, 120.0));
  peaks.push_back(qarn::algorithm::CharacteristicsPeakTable::row_type(400.0, 10.0, 180.0));
  c.calibrantPeakTables.push_back(peaks);
  return c;
}

CalibrationCharacteristicsLCMS failedLcms(std::vector<enums::ProcessingEvents::events> events) {
  CalibrationCharacteristicsLCMS c = successfulLcms();
  c.successfulCalibration = false;
  c.processingEvents = std::move(events);
  return c;
}

CalibrationCharacteristicsMobility mobility(bool successful) {
  CalibrationCharacteristicsMobility c;
  c.successfulCalibration = successful;
  c.standardDeviation = 0.002;
  c.rtBegin = 10.0;
  c.rtEnd = 50.0;
  c.calibrants = {{0.7, 322.05, 1, true, 0.71, 0.701, 5000.0},
                  {1.0, 622.03, 1, false, 0.0, 0.0, 0.0},
                  {1.2, 922.01, 2, true, 1.19, 1.201, 7000.0}};
  return c;
}

LockMassDiagnostics lockMass(bool successful) {
  LockMassDiagnostics d;
  d.set_lock_mz(0, 622.0289516);
  d.append_mz(10.5, 622.0300);
  d.append_not_found(11.5);
  d.append_mz(12.5, 622.0280);
  d.append_mz(13.5, 622.0289516);
  d.setSuccessfulCalibration(successful);
  return d;
}

TEST(CalibrationResultConversion, NoRecalibrationKeepsTheFlagsAndTheStateKeyOnly) {
  struct Case {
    std::optional<CalibrationStateSelector> selector;
    std::wstring stateId;
  };
  std::string const key = "st\xC3\xA4te-\xF0\x9F\x98\x80";  // "stäte-" and a character beyond the basic plane
  std::vector<Case> const cases = {
      {std::nullopt, L""},
      {CalibrationStateSelector::useLast(), L""},
      {CalibrationStateSelector::useByUUID(key), std::wstring{L's', L't', 0xE4, L't', L'e', L'-', 0xD83D, 0xDE00}},
  };
  for (auto const& c : cases) {
    CalibrationResult result;
    result.usedInstrumentCalibration = false;
    result.recalibrationRequested = true;
    result.usedExistingCalibrationState = true;
    result.calibrationStateSelector = c.selector;
    auto const record = qarn::io::convertCalibrationResultToAdapterType(result);
    EXPECT_FALSE(record.usedInstrumentCalibration);
    EXPECT_TRUE(record.recalibrationRequested);
    EXPECT_TRUE(record.usedExistingCalibrationState);
    EXPECT_EQ(record.calibrationStateId, c.stateId);
    EXPECT_FALSE(record.recalibrationSuccessful);
    EXPECT_FALSE(record.lcmsStatistics);
    EXPECT_FALSE(record.mobilityStatistics);
    EXPECT_TRUE(record.lockMassCalibrations.empty());
  }
  CalibrationResult result;
  result.calibrationStateSelector = CalibrationStateSelector::useByUUID(key);
  std::wstring const id = qarn::io::convertCalibrationResultToAdapterType(result).calibrationStateId;
  EXPECT_EQ(qarn::sys::utf16_to_utf8(id.data(), id.data() + id.size()), key);
}

TEST(CalibrationResultConversion, RecalibrationSucceedsWhenAnyOfItsPartsSucceeded) {
  struct Case {
    std::optional<bool> lcms, lock, mobile;
    bool successful;
  };
  std::vector<Case> const cases = {
      {std::nullopt, std::nullopt, std::nullopt, false}, {true, std::nullopt, std::nullopt, true},
      {false, std::nullopt, std::nullopt, false},        {false, true, std::nullopt, true},
      {false, false, std::nullopt, false},               {std::nullopt, std::nullopt, true, true},
      {std::nullopt, std::nullopt, false, false},        {false, false, true, true},
  };
  for (auto const& c : cases) {
    CalibrationResult result;
    if (c.lcms) {
      LcmsCalibrationDiagnostics diagnostics;
      diagnostics.calibrationCharacteristics = *c.lcms ? successfulLcms() : failedLcms({enums::ProcessingEvents::NotEnoughCalibrants});
      if (c.lock) diagnostics.lockMassDiagnostics = lockMass(*c.lock);
      result.lcmsDiagnostics = diagnostics;
    }
    if (c.mobile) result.mobilityCharacteristics = mobility(*c.mobile);
    auto const record = qarn::io::convertCalibrationResultToAdapterType(result);
    EXPECT_EQ(record.recalibrationSuccessful, c.successful)
        << c.lcms.value_or(-1) << " " << c.lock.value_or(-1) << " " << c.mobile.value_or(-1);
    EXPECT_EQ(record.lcmsStatistics.has_value(), c.lcms.has_value());
    EXPECT_EQ(record.lockMassCalibrations.size(), c.lock ? 1u : 0u);
    EXPECT_EQ(record.mobilityStatistics.has_value(), c.mobile.has_value());
  }
}

TEST(CalibrationResultConversion, OnlyAMissingReferenceListLeavesTheLcmsStatisticsOut) {
  struct Case {
    std::vector<enums::ProcessingEvents::events> events;
    bool attached;
    std::wstring failureEvents;
  };
  std::vector<Case> const cases = {
      {{enums::ProcessingEvents::NoReferenceMZLists}, false, L""},
      {{enums::ProcessingEvents::NoReferenceMZLists, enums::ProcessingEvents::NotEnoughCalibrants},
       true,
       L"NoReferenceMZListsNotEnoughCalibrants"},
      {{}, true, L""},
  };
  for (auto const& c : cases) {
    CalibrationResult result;
    result.lcmsDiagnostics = LcmsCalibrationDiagnostics{failedLcms(c.events), lockMass(false)};
    auto const record = qarn::io::convertCalibrationResultToAdapterType(result);
    ASSERT_EQ(record.lcmsStatistics.has_value(), c.attached);
    if (c.attached) {
      EXPECT_EQ(record.lcmsStatistics->failureEvents, c.failureEvents);
    }
    EXPECT_EQ(record.lockMassCalibrations.size(), 1u) << "the lock-mass traces go with the diagnostics";
  }
}

TEST(CalibrationResultConversion, SuccessfulLcmsStatistics) {
  CalibrationCharacteristicsLCMS c = successfulLcms();
  qarn::pelorin::processing::medivar::common::calibration::LcMsCalibrationStatisticsInfo info;
  std::string const log = capturedLog([&] { info = qarn::io::convertLcmsCalibrationResultToAdapterType(c); });
  EXPECT_EQ(linesOf(log, "DEBUG", "qarn.io.result-adapter-type-mapping.convertLcmsCalibrationResultToAdapterType"),
            "Converting successful lcms calibration result object to data transfer object.\n");
  EXPECT_EQ(linesOf(log, "WARN ", "qarn.io.result-adapter-type-mapping.convertLcmsCalibrationResultToAdapterType"), "");
  EXPECT_TRUE(info.label.empty());
  EXPECT_TRUE(info.failureEvents.empty());
  EXPECT_EQ(info.standardDeviationPpm, 0.8);
  EXPECT_EQ(info.standardDeviationDa, 0.0004);
  EXPECT_EQ(info.calibrantRtRange, std::make_pair(120.0, 180.0));
  EXPECT_EQ(info.bestReferenceListIndex, 2);
  EXPECT_EQ(info.calibrationModel, L"enhanced quadratic");
  EXPECT_TRUE(info.successful);
  ASSERT_EQ(info.calibrationFunctionDeviations.size(), 3u);
  EXPECT_EQ(info.calibrationFunctionDeviations[2].mass, 500.0);
  EXPECT_EQ(info.calibrationFunctionDeviations[2].deviation, 0.003);
  ASSERT_EQ(info.massCalibrationData.size(), 3u);
  auto const& data = info.massCalibrationData[1];
  EXPECT_TRUE(data.label.empty());
  EXPECT_EQ(data.averagedMass, 400.01) << "the averaged measured m/z, not its standard deviation";
  EXPECT_EQ(data.referenceMass, 400.0);
  EXPECT_EQ(data.oldMass, 400.01);
  EXPECT_EQ(data.newMass, 400.0001);
  EXPECT_EQ(data.newDeviation, 0.0001);
  EXPECT_EQ(data.largestIntensity, 2000.0);
  EXPECT_FALSE(data.reserved1 || data.reserved2);

  c.bestReferencePeakListIndex = -1;
  EXPECT_FALSE(qarn::io::convertLcmsCalibrationResultToAdapterType(c).bestReferenceListIndex);
}

TEST(CalibrationResultConversion, LcmsListsOfDifferentLengthsAreTruncatedWithAWarning) {
  CalibrationCharacteristicsLCMS c = successfulLcms(5, 4);
  c.calibrationFunctionDeviation = {0.001, 0.002};
  qarn::pelorin::processing::medivar::common::calibration::LcMsCalibrationStatisticsInfo info;
  std::string const log = capturedLog([&] { info = qarn::io::convertLcmsCalibrationResultToAdapterType(c); });
  EXPECT_EQ(info.massCalibrationData.size(), 4u);
  EXPECT_EQ(info.calibrationFunctionDeviations.size(), 2u);
  EXPECT_EQ(linesOf(log, "WARN ", "qarn.io.result-adapter-type-mapping.convertLcmsCalibrationResultToAdapterType"),
            "Sizes of calibration function deviation (2) and calibration masses (3) list don't match. Truncating the longer "
            "list.\n"
            "Sizes of mass calibration data vectors don't match! Sizes are: largest intensities: 4, newMasses: 5, "
            "newDeviations: 5, oldMasses: 5, refMasses: 5, averagedMasses: 5. Truncated calibration data while converting "
            "mass calibration to database model!\n");
}

TEST(CalibrationResultConversion, FailedLcmsStatisticsCarryTheEventNamesOnly) {
  std::vector<std::pair<int, std::wstring>> const names = {
      {0, L"CalibrantSpectraRTWindowInvalid"},
      {1, L"NoReferenceMZLists"},
      {2, L"NotEnoughCalibrants"},
      {3, L"CalibrationNotPossibleForNumericalReasons"},
      {4, L"TemperatureCompensationNotPossible"},
      {5, L"ReferenceMZListsGroupIDMismatch"},
      {6, L"ReferenceMzToRtMissmatch"},
      {7, L"ReferenceRtMissMatch"},
      {8, L"NoReferenceRtLists"},
      {9, L""},
      {-1, L""},
  };
  for (auto const& [value, name] : names) {
    auto const info = qarn::io::convertLcmsCalibrationResultToAdapterType(
        failedLcms({static_cast<enums::ProcessingEvents::events>(value)}));
    EXPECT_EQ(info.failureEvents, name) << value;
  }
  qarn::pelorin::processing::medivar::common::calibration::LcMsCalibrationStatisticsInfo info;
  std::string const log = capturedLog([&] {
    info = qarn::io::convertLcmsCalibrationResultToAdapterType(
        failedLcms({enums::ProcessingEvents::NotEnoughCalibrants, enums::ProcessingEvents::NoReferenceRtLists}));
  });
  EXPECT_EQ(linesOf(log, "DEBUG", "qarn.io.result-adapter-type-mapping.convertLcmsCalibrationResultToAdapterType"),
            "Creating transfer object for unsuccessful lcms calibration.\n");
  EXPECT_EQ(info.failureEvents, L"NotEnoughCalibrantsNoReferenceRtLists");
  EXPECT_TRUE(std::isnan(info.standardDeviationPpm));
  EXPECT_TRUE(std::isnan(info.standardDeviationDa));
  EXPECT_FALSE(info.calibrantRtRange);
  EXPECT_FALSE(info.bestReferenceListIndex);
  EXPECT_TRUE(info.calibrationModel.empty());
  EXPECT_FALSE(info.successful);
  EXPECT_TRUE(info.calibrationFunctionDeviations.empty());
  EXPECT_TRUE(info.massCalibrationData.empty());
}

TEST(CalibrationResultConversion, MobilityStatistics) {
  auto const good = qarn::io::convertMobilityCalibrationResultToAdapterType(mobility(true));
  EXPECT_TRUE(good.successful);
  EXPECT_TRUE(good.failureEvents.empty());
  EXPECT_EQ(good.standardDeviation, 0.002);
  EXPECT_EQ(good.calibrantRtRange, std::make_pair(10.0, 50.0));
  EXPECT_EQ(good.bestReferenceListIndex, 0);
  EXPECT_EQ(good.calibrationModel, L"linear");
  ASSERT_EQ(good.mobilityCalibrationData.size(), 2u) << "found calibrants only";
  auto const& last = good.mobilityCalibrationData[1];
  EXPECT_EQ(last.referenceOneOverK0, 1.2);
  EXPECT_EQ(last.oldOneOverK0, 1.19);
  EXPECT_EQ(last.correctedOneOverK0, 1.201);
  EXPECT_EQ(last.intensity, 7000.0);
  EXPECT_EQ(last.reference, (qarn::pelorin::processing::medivar::common::calibration::MobilityReferenceInfo{922.01, 1.2, 2}));

  std::vector<std::pair<int, std::wstring>> const names = {
      {0, L"NoReferenceMZLists"},     {1, L"NoReferenceCCSLists"},
      {2, L"NoReferenceChargeLists"}, {3, L"NotEnoughCalibrants"},
      {4, L"CalibrantRegionTooSmall"}, {5, L"ReferenceListsDontMatch"},
      {6, L"UnsupportedCalibrationStrategy"}, {7, L"WeirdCalibrationData"},
      {8, L"MultipleMobilityTrafosUnsupported"}, {9, L"FitTooBad"},
      {10, L"Exception"},             {11, L""},
  };
  for (auto const& [value, name] : names) {
    CalibrationCharacteristicsMobility c = mobility(false);
    c.events = {static_cast<enums::ProcessingEventsMobility::events>(value)};
    EXPECT_EQ(qarn::io::convertMobilityCalibrationResultToAdapterType(c).failureEvents, name) << value;
  }
  CalibrationCharacteristicsMobility c = mobility(false);
  c.events = {enums::ProcessingEventsMobility::NotEnoughCalibrants, enums::ProcessingEventsMobility::FitTooBad};
  auto const bad = qarn::io::convertMobilityCalibrationResultToAdapterType(c);
  EXPECT_FALSE(bad.successful);
  EXPECT_EQ(bad.failureEvents, L"NotEnoughCalibrantsFitTooBad");
  EXPECT_TRUE(std::isnan(bad.standardDeviation));
  EXPECT_FALSE(bad.calibrantRtRange);
  EXPECT_FALSE(bad.bestReferenceListIndex);
  EXPECT_TRUE(bad.calibrationModel.empty());
  EXPECT_TRUE(bad.mobilityCalibrationData.empty());
}

TEST(CalibrationResultConversion, LockMassTraces) {
  std::vector<qarn::pelorin::processing::medivar::common::calibration::LockMassCalibrationInfo> traces;
  std::string const log = capturedLog([&] { traces = qarn::io::convertLockmassCalibrationResultToAdapterType(lockMass(true)); });
  ASSERT_EQ(traces.size(), 1u);
  auto const& trace = traces[0];
  EXPECT_EQ(trace.lockMz, 622.0289516);
  EXPECT_EQ(trace.percentFound, static_cast<double>(0.75f) * 100.0);
  ASSERT_TRUE(trace.chromatogram);
  EXPECT_EQ(trace.chromatogram->retentionTimes, (std::vector<float>{10.5f, 11.5f, 12.5f, 13.5f}));
  auto const& deviations = trace.chromatogram->massDeviations;
  ASSERT_EQ(deviations.size(), 4u);
  EXPECT_DOUBLE_EQ(deviations[0], 622.0300 - 622.0289516);
  EXPECT_TRUE(std::isnan(deviations[1]));
  EXPECT_DOUBLE_EQ(deviations[2], 622.0280 - 622.0289516);
  EXPECT_EQ(deviations[3], 0.0);
  EXPECT_EQ(linesOf(log, "DEBUG", "qarn.io.result-adapter-type-mapping.convertLockmassCalibrationResultToAdapterType"),
            "Lock mass diagnostics : 75% coverage on lock mass mz = 622.0289516\n");

  // Without spectra the coverage is not a number.
  LockMassDiagnostics empty;
  auto const none = qarn::io::convertLockmassCalibrationResultToAdapterType(empty);
  ASSERT_EQ(none.size(), 1u);
  EXPECT_TRUE(std::isnan(none[0].percentFound));
  EXPECT_TRUE(none[0].chromatogram->retentionTimes.empty());
}

TEST(CalibrationResultConversion, ModelNames) {
  std::vector<std::pair<int, std::wstring>> const names = {
      {0, L"linearMinimalPeaks"}, {1, L"linear"}, {2, L"quadraticMinimalPeaks"}, {3, L"quadratic"},
      {4, L"enhancedQuadraticMinimalPeaks"}, {5, L"enhanced quadratic"}, {6, L"enhanced cubic"}, {7, L"hpc6"},
      {8, L"hpc7"}, {9, L"hpc8"}, {10, L"hpc9"}, {11, L"hpc10"}, {12, L""}, {-1, L""},
  };
  for (auto const& [value, name] : names) {
    EXPECT_EQ(qarn::io::convertCalibrationModel(static_cast<enums::CalibrationModel::model>(value)), name) << value;
  }
}

}  // namespace
