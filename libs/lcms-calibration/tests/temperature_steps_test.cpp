/*
 * Checks the steps that turn the temperatures stored in each spectrum's transformation into one
 * temperature-corrected transformation per spectrum. Records of temperatures and factors are read
 * from a reference transformation and from the table rows, averaged over selected spectra, and
 * then used with a fitted calibration to build the corrected transformations. The last test runs
 * these steps in that order, and the others check one step at a time. Steps that are merely not
 * possible return false and log a line, while inconsistent input throws std::runtime_error; the
 * tests pin down which is which and what is left in the output afterwards.
 */
#include "calibrant_fixtures.hpp"
#include "log_capture.hpp"

#include <lcms-calibration/detail/temperature_steps.hpp>
#include <lcms-calibration/lcms_calibration_tables.hpp>

#include <calibration-core/factories/tof2_constants_factory.hpp>
#include <calibration-core/factories/tof_constants_factory.hpp>
#include <calibration-core/factories/transformator_factories.hpp>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm {
namespace {

using namespace details_lcmscalibration;
using calibration::ICalibrationConstantsFunctionalTemperatureCompensation;
using calibration::ICalibrationTransformatorPtr;
using test::capturedLog;
using V = std::vector<double>;
using TCV = TemperatureCompensationValues;

// The name must match the one in the expected log lines below, because the tests search the
// captured text for it.
logging::Logger logger() { return logging::Logger::getLogger("qarn.algorithm.LcmsCalibration"); }

/// A temperature-compensated TOF2 transformation with the given temperatures, factors and mode.
ICalibrationTransformatorPtr compensated(V const& temperatures, V const& factors, int mode = 2) {
  // A mode outside 0 to 3 is never cast to the enum: the factory gets 2 instead, and the raw
  // number is set on the finished constants. With mode 5, for example, the constants are created
  // with 2 and then switched to 5.
  auto constants = calibration::createCalibrationConstantsFunctionalTOF2TemperatureCompensation(
      150.0, 4e5, 0.002, 0.0, 0.0, temperatures, factors,
      static_cast<ICalibrationConstantsFunctionalTemperatureCompensation::ENUM_TEMPERATURE_COMPENSATION_MODE>(
          mode < 0 || mode > 3 ? 2 : mode));
  if (mode < 0 || mode > 3) constants->SetCompensationMode(mode);
  // The constants are handed over with release(), so they must not be touched after this; the mode
  // has to be set before.
  return ICalibrationTransformatorPtr(
      calibration::createTransformator(calibration::ICalibrationConstantsFunctionalPtr(constants.release()),
                                       calibration::createCalibrationConstantsPhysicalTOF(test::kDelay, test::kBase))
          .release());
}

// Row i gets i as retention time, index and id, and an empty peak list, since only the
// transformation matters to these tests.
LCMSSpectrumTable tableOf(std::vector<ICalibrationTransformatorPtr> const& transformators) {
  LCMSSpectrumTable table;
  for (std::size_t i = 0; i < transformators.size(); ++i)
    table.push_back(LCMSSpectrumTable::row_type(static_cast<float>(i), i, i, LCMSPeaklist{}, transformators[i]));
  return table;
}

// Returns the message of a std::runtime_error so that a test can compare the exact text. Other
// exception types pass through and fail the calling test, and a call that does not throw gives a
// text that no expected message equals.
std::string runtimeErrorOf(auto const& f) {
  try {
    f();
  } catch (std::runtime_error const& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(ReferenceTemperatures, ReadFromTheReferenceTransformation) {
  EXPECT_EQ(detail_segment_free_calibration::getTcFromRefTrafo(compensated({25.0, 30.0}, {1.5, -0.5})),
            (TCV{{25.0, 30.0}, {1.5, -0.5}}));
  // An uncompensated transformation and a null pointer both give an empty record rather than an
  // error.
  EXPECT_EQ(detail_segment_free_calibration::getTcFromRefTrafo(test::tof2Model()), TCV{});
  EXPECT_EQ(detail_segment_free_calibration::getTcFromRefTrafo({}), TCV{});
}

TEST(SpectrumTemperatures, OneRecordPerRowWithTheReferenceFactors) {
  auto log = logger();
  // The rows below carry the factors {9, 9} or none at all, so the expected {1.5, -0.5} can only
  // come from this reference.
  auto const reference = compensated({25.0, 30.0}, {1.5, -0.5}, 3);
  LCMSSpectrumTable const table =
      tableOf({compensated({24.0, 31.0}, {9.0, 9.0}), test::tof2Model(), compensated({26.0, 29.0}, {})});
  std::vector<TCV> values{TCV{{1.0}, {1.0}}};  // appended to, not replaced
  ASSERT_TRUE(getTemperatureCompensationCoefficientsForSpectra(table, reference, values, log));
  ASSERT_EQ(values.size(), 4u);
  EXPECT_EQ(values[1], (TCV{{24.0, 31.0}, {1.5, -0.5}}));
  // A row without compensated constants still gets a record, an empty one, which keeps the records
  // aligned with the rows.
  EXPECT_EQ(values[2], TCV{});
  EXPECT_EQ(values[3], (TCV{{26.0, 29.0}, {1.5, -0.5}}));
}

TEST(SpectrumTemperatures, NotPossibleCases) {
  auto log = logger();
  {  // no reference
    std::vector<TCV> values;
    std::string const out = capturedLog(
        [&] { EXPECT_FALSE(getTemperatureCompensationCoefficientsForSpectra(tableOf({}), {}, values, log)); });
    EXPECT_TRUE(values.empty());
    EXPECT_NE(out.find("[INFO ] qarn.algorithm.LcmsCalibration: no reference transformator available, no temperature "
                       "compensation possible\n"),
              std::string::npos)
        << out;
  }
  {  // mode 0: empty records up to and including the first compensated row
    std::vector<TCV> values;
    // Row 0 has no compensated constants and gets an empty record. Row 1 is the first one that
    // mode 0 applies to: it gets an empty record too and ends the loop, so row 2 adds nothing and
    // three rows leave two records.
    auto const table = tableOf({test::tof2Model(), compensated({25.0}, {1.0}), compensated({25.0}, {1.0})});
    std::string const out = capturedLog([&] {
      EXPECT_FALSE(getTemperatureCompensationCoefficientsForSpectra(table, compensated({25.0}, {1.0}, 0), values, log));
    });
    EXPECT_EQ(values, (std::vector<TCV>{TCV{}, TCV{}}));
    EXPECT_NE(out.find("[TRACE] qarn.algorithm.LcmsCalibration: no temperature compensation due to mode from instrument"),
              std::string::npos);
  }
  {  // rows without compensated constants, whatever the mode
    std::vector<TCV> values;
    // Mode 0 makes the call return false only when a compensated row is met; without one it
    // succeeds with one empty record per row.
    EXPECT_TRUE(getTemperatureCompensationCoefficientsForSpectra(tableOf({test::tof2Model(), test::tof1Model()}),
                                                                 compensated({25.0}, {1.0}, 0), values, log));
    EXPECT_EQ(values, (std::vector<TCV>{TCV{}, TCV{}}));
  }
  {  // a row whose temperatures do not match the reference factors
    std::vector<TCV> values;
    // Row 0 has one temperature for the one reference factor and is filled. Row 1 has three, so it
    // leaves an empty record and stops the call before row 2, although row 2 would match again.
    auto const table = tableOf({compensated({25.0}, {}), compensated({25.0, 26.0, 27.0}, {}), compensated({25.0}, {})});
    std::string const out = capturedLog([&] {
      EXPECT_FALSE(getTemperatureCompensationCoefficientsForSpectra(table, compensated({20.0}, {2.0}, 1), values, log));
    });
    EXPECT_EQ(values, (std::vector<TCV>{TCV{{25.0}, {2.0}}, TCV{}}));
    EXPECT_NE(out.find("[INFO ] qarn.algorithm.LcmsCalibration: number of instrument temperatures = 3 doesn't match "
                       "number of compensation factors 1 (or is zero), no temperature compensation possible\n"),
              std::string::npos)
        << out;
  }
  {  // a reference without compensation information
    std::vector<TCV> values;
    // The reference is checked before the rows, so not even an empty record is appended, unlike in
    // the mode 0 case.
    EXPECT_FALSE(getTemperatureCompensationCoefficientsForSpectra(tableOf({compensated({25.0}, {1.0})}),
                                                                  test::tof2Model(), values, log));
    EXPECT_TRUE(values.empty());
  }
}

TEST(SpectrumTemperatures, UnknownReferenceModeThrows) {
  auto log = logger();
  std::vector<TCV> values;
  // The table is empty, so the exception shows that the mode is converted before any row is looked
  // at.
  EXPECT_EQ(runtimeErrorOf([&] {
              getTemperatureCompensationCoefficientsForSpectra(tableOf({}), compensated({25.0}, {1.0}, 5), values, log);
            }),
            "ICalibrationConstantsFunctionalTemperatureCompensation::compensationModeFromInt: No such compensation mode: 5");
}

TEST(AveragedTemperatures, MeanOverTheSelectedSpectra) {
  std::vector<TCV> const values{TCV{{20.0, 30.0}, {1.0, 2.0}}, TCV{{22.0, 34.0}, {5.0, 6.0}}, TCV{{40.0, 40.0}, {}}};
  TCV result;
  // Temperatures are averaged position by position: (20 + 22) / 2 = 21 and (30 + 34) / 2 = 32. The
  // factors are not averaged, or they would be 3 and 4.
  getAveragedTemperatures(values, {0, 1}, result);
  EXPECT_EQ(result, (TCV{{21.0, 32.0}, {1.0, 2.0}}));
  // The factors come from record 0 whichever spectra are selected.
  getAveragedTemperatures(values, {1, 2}, result);
  // (22 + 40) / 2 = 31 and (34 + 40) / 2 = 37. Record 2 has no factors of its own, which does not
  // matter here.
  EXPECT_EQ(result, (TCV{{31.0, 37.0}, {1.0, 2.0}}));
}

TEST(AveragedTemperatures, NothingSelectedLeavesTheResult) {
  TCV result{{1.0}, {2.0}};
  // With no records at all the call returns before index 0 is checked against the size, so nothing
  // is thrown.
  getAveragedTemperatures({}, {0}, result);
  getAveragedTemperatures({TCV{{20.0}, {1.0}}}, {}, result);
  EXPECT_EQ(result, (TCV{{1.0}, {2.0}}));
}

TEST(AveragedTemperatures, ErrorsLeaveTheResultUnchanged) {
  TCV const before{{1.0}, {2.0}};
  std::vector<TCV> const three(3, TCV{{20.0}, {1.0}});
  struct Case {
    std::vector<TCV> values;
    std::vector<std::uint64_t> indices;
    std::string message;
  };
  // The index message quotes the first and last entry of the list, so {0, 7, 2} reports 0 and 2
  // although 7 is the entry out of range. The third case fails on record 0 alone, with two
  // temperatures against one factor.
  Case const cases[] = {
      {three, {0, 5}, "either index for first spectrum 0 or last spectrum 5 is >= 3"},
      {three, {0, 7, 2}, "either index for first spectrum 0 or last spectrum 2 is >= 3"},
      {{TCV{{20.0, 21.0}, {1.0}}}, {0}, "number of temperatures 2 not consistent with number of coefficients 1"},
      // A selected spectrum without temperature information is never read past its end.
      {{TCV{{20.0, 30.0}, {1.0, 2.0}}, TCV{}, TCV{{22.0, 34.0}, {1.0, 2.0}}},
       {0, 1, 2},
       "spectrum 1 has 0 temperatures, fewer than the 2 of the first spectrum: averaged temperatures cannot be determined"},
  };
  for (Case const& c : cases) {
    // Each case starts from a fresh copy, so a partly written result would show in the comparison
    // after the throw.
    TCV result = before;
    EXPECT_EQ(runtimeErrorOf([&] { getAveragedTemperatures(c.values, c.indices, result); }), c.message);
    EXPECT_EQ(result, before);
  }
}

TEST(CorrectedTransformators, OnePerSpectrumCompensatedToItsTemperature) {
  auto log = logger();
  auto const fitted = test::tof2Model(150.0, 4e5, 0.002);
  TCV const reference{{25.0, 30.0}, {2.0, 1.0}};
  std::vector<TCV> const spectra{TCV{{25.0, 30.0}, {2.0, 1.0}}, TCV{{26.0, 30.0}, {2.0, 1.0}}};
  // Three entries go in and two come out: the vector is replaced, not appended to.
  std::vector<ICalibrationTransformatorPtr> corrected{fitted, fitted, fitted};
  ASSERT_TRUE(getTemperatureCorrectedTransformators(log, fitted, reference, spectra, corrected));
  ASSERT_EQ(corrected.size(), 2u);
  double const raw = 60000.0;
  // At the reference temperatures the calibration is unchanged.
  EXPECT_NEAR(corrected[0]->RawToMass(raw), fitted->RawToMass(raw), 1e-9 * fitted->RawToMass(raw));
  // One degree warmer with 2 ppm per degree moves the masses by about 2 ppm.
  double const shiftPpm = (corrected[1]->RawToMass(raw) / fitted->RawToMass(raw) - 1.0) * 1e6;
  // Only the size of the shift is checked, not its direction. The second temperature stays at 30,
  // so its factor contributes nothing.
  EXPECT_NEAR(std::abs(shiftPpm), 2.0, 0.05);
}

TEST(CorrectedTransformators, MismatchesAreNotPossible) {
  auto log = logger();
  auto const fitted = test::tof2Model();
  std::vector<ICalibrationTransformatorPtr> corrected{fitted};
  // The reference has one temperature and no factors, yet without spectra the call succeeds and
  // only clears the output.
  EXPECT_TRUE(getTemperatureCorrectedTransformators(log, fitted, TCV{{1.0}, {}}, {}, corrected));
  EXPECT_TRUE(corrected.empty());

  std::string out = capturedLog([&] {
    // The reference is checked against its own factors before any spectrum is handled.
    EXPECT_FALSE(getTemperatureCorrectedTransformators(log, fitted, TCV{{25.0, 26.0}, {1.0}}, {TCV{}}, corrected));
  });
  EXPECT_NE(out.find("[INFO ] qarn.algorithm.LcmsCalibration: number of instrument reference temperatures = 2 doesn't "
                     "match number of compensation factors 1\n"),
            std::string::npos)
      << out;

  TCV const reference{{25.0, 26.0, 27.0}, {1.0, 1.0, 1.0}};
  // Spectrum 0 fits and is corrected, spectrum 1 has two temperatures for three factors and stops
  // the call, and spectrum 2 is not reached. This leaves one transformation.
  std::vector<TCV> const spectra{reference, TCV{{25.0, 26.0}, {1.0, 1.0}}, reference};
  out = capturedLog(
      [&] { EXPECT_FALSE(getTemperatureCorrectedTransformators(log, fitted, reference, spectra, corrected)); });
  EXPECT_EQ(corrected.size(), 1u) << "the transformations made before stay";
  EXPECT_NE(out.find("[INFO ] qarn.algorithm.LcmsCalibration: number of instrument temperatures = 2 doesn't match number "
                     "of compensation factors 3\n"),
            std::string::npos)
      << out;
}

TEST(CorrectedTransformators, SpectraWithoutTemperaturesAreNotPossibleInsteadOfAnError) {
  // The reference carries compensated constants, the spectra carry no temperatures: every record is
  // empty, so the averaged reference is empty too and the compensation itself cannot be made.
  auto log = logger();
  std::vector<TCV> spectrumValues;
  auto const table = tableOf({test::tof2Model(), test::tof2Model()});
  ASSERT_TRUE(getTemperatureCompensationCoefficientsForSpectra(table, compensated({25.0}, {1.0}, 1), spectrumValues, log));
  // Starts with values that must disappear: averaging selected but empty records overwrites the
  // result with an empty one, whereas selecting no spectra leaves it alone.
  TCV reference{{99.0}, {99.0}};
  getAveragedTemperatures(spectrumValues, {0, 1}, reference);
  EXPECT_EQ(reference, TCV{});

  std::vector<ICalibrationTransformatorPtr> corrected;
  // Starts as true so that the check below passes only if the call really returned false.
  bool ok = true;
  std::string out;
  EXPECT_NO_THROW(out = capturedLog([&] {
                    ok = getTemperatureCorrectedTransformators(log, test::tof2Model(), reference, spectrumValues, corrected);
                  }));
  // Zero temperatures match zero factors, so the count checks let this through. The failure comes
  // from the compensation itself and is turned into a log line and false.
  EXPECT_FALSE(ok);
  EXPECT_TRUE(corrected.empty());
  EXPECT_NE(out.find("[INFO ] qarn.algorithm.LcmsCalibration: temperature compensation failed: Number of temperatures "
                     "must be > 0., no temperature compensation possible\n"),
            std::string::npos)
      << out;
}

}  // namespace
}  // namespace qarn::algorithm
