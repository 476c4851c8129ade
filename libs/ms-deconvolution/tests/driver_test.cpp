/*
 * Tests the layer around the search core: it filters the input peaks into the result's table,
 * derives the maximum charge and the peak width from the width model, and runs the core. The
 * charges tried and the width used do not show in the result, so several tests read them from the
 * captured log. Further tests cover input that leaves nothing to search, duplicated m/z values,
 * and the callback for progress and cancellation.
 */
#include "core_fixtures.hpp"
#include "log_capture.hpp"

#include <ms-deconvolution/ms_deconvolution.hpp>

#include <mavo/nodes/internal/parameterized_body_handler.hpp>
#include <mavo/nodes/internal/process_call.hpp>

#include <parameters/parameter_set.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace qarn::algorithm {
namespace {

using test::capturedLog;
using test::coreParameters;
using test::indicesOf;
using test::messageOf;
using test::RecordingCallback;
using testing::HasSubstr;
using testing::Not;

using Body = MsDeconvolution<MsDeconvolutionInputPeaklist>;

struct InputPeak {
  double mz;
  float intensity;
  double fwhm = 0.01;
};

MsDeconvolutionInputPeaklist peaklistOf(std::vector<InputPeak> const& peaks) {
  MsDeconvolutionInputPeaklist list;
  for (auto const& p : peaks) list.push_back({p.mz, p.intensity, p.fwhm});
  return list;
}

// The deconvolution's parameters with a peak-width model and charges chargeMin to chargeMax.
MsDeconvolutionParameters driverParameters(PeakWidthEstimator estimator, int chargeMax, int chargeMin = 1) {
  MsDeconvolutionParameters p = coreParameters();
  p.peakWidthEstimator = estimator;
  // The upper value is itself a charge that gets tried, although the interval is declared
  // right-open: 2 to 4 searches charge 4 but not 5. An upper value of 0 asks for a maximum derived
  // from the peak width.
  p.chargeRange = MsDeconvolutionParameters::ChargeInterval(chargeMin, chargeMax, boost::icl::interval_bounds::right_open());
  return p;
}

TEST(MsDeconvolutionDriver, AnEmptyPeakListIsReportedOnlyForANumberedSpectrum) {
  // -1 stands for a spectrum without a number, for which empty input passes silently.
  for (int spectrum : {-1, 7}) {
    MsDeconvolutionParameters p = coreParameters();
    p.spectrumNumber = spectrum;
    MsDeconvolutionCompoundList result;
    std::string const log = capturedLog([&] { Body().process(MsDeconvolutionInputPeaklist(), p, result); });
    if (spectrum == -1) {
      EXPECT_EQ(log, "");
    } else {
      EXPECT_THAT(log, HasSubstr("[WARN ] qarn.algorithm.MsDeconvolution: Input peaklist is empty for spectrum #7.\n"));
    }
    EXPECT_TRUE(result.peaks.empty());
    // An adduct name is filled in only when there are peaks to work on; a run with peaks gives
    // "+H".
    EXPECT_EQ(result.adductName, "");
  }
}

TEST(MsDeconvolutionDriver, TheAbsoluteFilterDropsPeaksAtItAndKeepsTheInputRowNumbers) {
  // A charge-1 envelope at 600 among peaks at and around the filter of 10.
  MsDeconvolutionInputPeaklist const input = peaklistOf({{200.0, 10.0f},
                                                         {250.0, 10.5f},
                                                         {300.0, 9.0f},
                                                         {600.0, 1000.0f},
                                                         {600.0 + compoundIsotopeSpacing, 400.0f},
                                                         {602.0 + compoundIsotopeSpacing, 10.0f},
                                                         {700.0, 11.0f}});
  MsDeconvolutionParameters p = coreParameters();
  p.absoluteIntensityFilter = 10.0;
  MsDeconvolutionCompoundList result;
  Body().process(input, p, result);
  // Rows 0 and 5 lie exactly at the filter and row 2 below it, so all three go. The others keep
  // their input numbers instead of being renumbered 0 to 3, which lets a caller trace a result
  // back to its input.
  EXPECT_EQ(indicesOf(result.peaks), (std::vector<std::uint64_t>{1, 3, 4, 6}));
  ASSERT_EQ(result.getCompounds().size(), 1u);
  EXPECT_EQ(result.adductName, "+H");
  // Predicted m/z and neutral mass have a value only through a component; NaN marks the peaks that
  // belong to none.
  for (auto const& peak : result.getUnassignedPeaks()) {
    EXPECT_TRUE(std::isnan(peak.get<PredictedMz>()));
    EXPECT_TRUE(std::isnan(peak.get<NeutralMass>()));
  }
  for (auto const& peak : result.getCompounds()[0].getComponents()[0].getPeaks()) EXPECT_FALSE(std::isnan(peak.get<NeutralMass>()));
}

TEST(MsDeconvolutionDriver, ASpectrumWithDuplicatedMzDeconvolutesWithoutError) {
  // Two charge-2 envelopes; the monoisotopic peak of the first and the second isotope of the
  // second appear twice with exactly the same m/z, as merged or summed spectra can give them.
  double const a = 700.0;
  double const b = 910.0;
  double const step = compoundIsotopeSpacing / 2.0;
  MsDeconvolutionInputPeaklist const input = peaklistOf({{a, 1000.0f},
                                                         {a, 950.0f},
                                                         {a + step, 800.0f},
                                                         {a + 2 * step, 300.0f},
                                                         {b, 600.0f},
                                                         {b + step, 700.0f},
                                                         {b + step, 650.0f},
                                                         {b + 2 * step, 250.0f}});
  MsDeconvolutionCompoundList result;
  EXPECT_NO_THROW(Body().process(input, coreParameters(), result));
  // Duplicates are kept as rows of their own, not merged, so all 8 input peaks remain.
  EXPECT_EQ(result.peaks.size(), input.size());
  ASSERT_FALSE(result.getCompounds().empty());
  std::size_t assigned = 0;
  for (auto const& compound : result.getCompounds())
    for (auto const& component : compound.getComponents()) assigned += component.getPeaks().size();
  // Each envelope has three distinct isotope positions, which makes 6. The bound is a minimum
  // because the second copy of a duplicated peak may be assigned or left over.
  EXPECT_GE(assigned, 6u);
}

// No filter is set here; the one that comes with coreParameters already drops both peaks.
TEST(MsDeconvolutionDriver, NothingAboveTheFilterLeavesTheListAsItWas) {
  MsDeconvolutionCompoundList result;
  std::string const log = capturedLog(
      [&] { Body().process(peaklistOf({{200.0, 10.0f}, {300.0, 5.0f}}), coreParameters(), result); });
  EXPECT_THAT(log, HasSubstr("[DEBUG] qarn.algorithm.MsDeconvolution: Internal peaklist is empty.\n"));
  // Unlike the warning for empty input, this message is also written for a spectrum without a
  // number, and shows it as -1.
  EXPECT_THAT(log, HasSubstr("Internal peaklist has 0 peaks for spectrum #-1."));
  EXPECT_TRUE(result.peaks.empty());
  EXPECT_TRUE(result.getCompounds().empty());
  // The run ends before the adduct is written, so name and mass keep their initial values.
  EXPECT_EQ(result.adductName, "");
  EXPECT_EQ(result.adductMass, 0.0);
}

TEST(MsDeconvolutionDriver, AutomaticMaximumChargeFromThePeakWidth) {
  struct Case {
    char const* name;
    PeakWidthEstimator estimator;
    // The two peaks span the m/z range, and the width is taken at a point inside it: one sixth of
    // the way up for constant resolution, one third for FTMS.
    double firstMz, lastMz;
    int maximum;
  };
  Case const cases[] = {
      // Width at 100 + 1000 / 6: about 0.00533 Da, 0.8 / w + 0.5 = 150.5, at most 12.
      {"resolution 50000", {PeakWidthBehavior::constantResolution, 50000.0}, 100.0, 1100.0, 12},
      // Width at 100 + 600 / 6 = 200.
      {"width 0.5", {PeakWidthBehavior::constantResolution, 400.0}, 100.0, 700.0, 2},
      {"width 1.0", {PeakWidthBehavior::constantResolution, 200.0}, 100.0, 700.0, 1},
      {"width 2.0 gives 0, raised to 1", {PeakWidthBehavior::constantResolution, 100.0}, 100.0, 700.0, 1},
      // FTMS widths at 100 + 600 / 3 = 300: 300^2 * c = 0.5.
      {"FTMS width 0.5", {PeakWidthBehavior::ftmw, 0.5 / (300.0 * 300.0)}, 100.0, 700.0, 2},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    MsDeconvolutionCompoundList result;
    std::string const log = capturedLog([&] {
      Body().process(peaklistOf({{c.firstMz, 1000.0f, 0.001}, {c.lastMz, 900.0f, 0.001}}),
                     driverParameters(c.estimator, 0), result);
    });
    EXPECT_THAT(log, HasSubstr("[DEBUG] qarn.algorithm.MsDeconvolution: Overwriting max charge (peak width dependent): "
                               "original value = 0, new value = " +
                               std::to_string(c.maximum) + "\n"));
    // The core walks the charges from the new maximum down.
    EXPECT_THAT(log, HasSubstr("harge " + std::to_string(c.maximum) + " for mz=100"));
    // Leaving out the first letter lets the pattern match both "Charge" and "charge". Finding no
    // charge above the maximum shows that the derived value really limits the search.
    EXPECT_THAT(log, Not(HasSubstr("harge " + std::to_string(c.maximum + 1) + " for mz=100")));
  }

  MsDeconvolutionCompoundList result;
  // A constant width is refused only when the maximum has to be derived, as here with 0; with a
  // configured maximum the same behaviour is accepted. The exception comes before the result gets
  // any peaks.
  EXPECT_EQ(messageOf<std::runtime_error>([&] {
              Body().process(peaklistOf({{100.0, 1000.0f}}), driverParameters({PeakWidthBehavior::constantWidth, 0.01}, 0),
                             result);
            }),
            "Unexpected PeakWidthBehavior.");
  EXPECT_TRUE(result.peaks.empty());
}

// The same model and m/z range give an automatic maximum of 12, so stopping at 4 shows that a
// configured value is not replaced by the derived one.
TEST(MsDeconvolutionDriver, AConfiguredMaximumChargeAndTheMinimumAreKept) {
  MsDeconvolutionCompoundList result;
  std::string const log = capturedLog([&] {
    Body().process(peaklistOf({{100.0, 1000.0f, 0.001}, {1100.0, 900.0f, 0.001}}),
                   driverParameters({PeakWidthBehavior::constantResolution, 50000.0}, 4, 2), result);
  });
  EXPECT_THAT(log, Not(HasSubstr("Overwriting max charge")));
  EXPECT_THAT(log, HasSubstr("harge 4 for mz=100"));
  EXPECT_THAT(log, HasSubstr("harge 2 for mz=100"));
  EXPECT_THAT(log, Not(HasSubstr("harge 5 for mz=100")));
  // The space before the digit and the "for" after it keep this from matching a longer number such
  // as 12.
  EXPECT_THAT(log, Not(HasSubstr("harge 1 for mz=100")));
}

// The refusal message for charge 2 serves as a probe for the width handed to the core: it appears
// only if that width is above the limit.
TEST(MsDeconvolutionDriver, PeakWidthOfTheCoreComesFromTheModel) {
  // The core refuses charge 2 when its peak width exceeds 0.95 * 1.00309 / 2 = 0.4765.
  struct Case {
    PeakWidthEstimator estimator;
    bool refused;
  };
  Case const cases[] = {
      {{PeakWidthBehavior::constantWidth, 0.5}, true},
      {{PeakWidthBehavior::constantWidth, 0.4}, false},
      // Estimated at 100 + 600 / 6 = 200: 0.4 (at 300 it would be 0.6).
      {{PeakWidthBehavior::constantResolution, 500.0}, false},
      // Estimated at 100 + 600 / 3 = 300: 0.5 (at 200 it would be 0.22).
      {{PeakWidthBehavior::ftmw, 0.5 / (300.0 * 300.0)}, true},
  };
  for (auto const& c : cases) {
    MsDeconvolutionCompoundList result;
    std::string const log = capturedLog([&] {
      // The peaks' own widths of 0.001 are far below the limit, so a refusal can only come from
      // the model. The fixed maximum of 2 makes sure that charge 2 is tried and keeps the
      // automatic rule out.
      Body().process(peaklistOf({{100.0, 1000.0f, 0.001}, {700.0, 900.0f, 0.001}}), driverParameters(c.estimator, 2),
                     result);
    });
    EXPECT_EQ(log.find("Resolution is not good enough to separate isotope peaks (mz=100, charge=2)") != std::string::npos,
              c.refused)
        << c.estimator.behavior << " " << c.estimator.parameter;
  }
}

TEST(MsDeconvolutionDriver, TheNodeHandsNoCallbackButAHostMay) {
  // Checked at compile time: a callback member or setter that the framework can detect on the body
  // would break the build here.
  static_assert(!qarn::mavo::detail::HasCallbackMember<Body> && !qarn::mavo::detail::HasCallbackSetter<Body>,
                "the node must not give the deconvolution a callback");
  MsDeconvolutionInputPeaklist const input =
      peaklistOf({{600.0, 1000.0f}, {600.0 + compoundIsotopeSpacing, 400.0f}, {700.0, 500.0f}});

  // Through the framework's body pool, as the node calls it.
  qarn::mavo::ConcurrentParameterizedBodyHandler<Body> handler;
  // The handler gets a parameter set made from its own definition; the search settings travel
  // separately, as the second input of the call.
  handler.setParameters(std::make_shared<qarn::mavo::ParameterSet const>(handler.getParameterDefinition()));
  auto body = handler.getBody();
  auto const in = std::make_tuple(std::make_shared<MsDeconvolutionInputPeaklist>(input),
                                  std::make_shared<MsDeconvolutionParameters>(coreParameters()));
  auto const out = std::make_tuple(std::make_shared<MsDeconvolutionCompoundList>());
  qarn::mavo::detail::callProcess(*body->body, in, out);
  // The two peaks one spacing apart form the compound; the single peak at 700 adds none.
  EXPECT_EQ(std::get<0>(out)->getCompounds().size(), 1u);

  // A host's callback gets the progress and can cancel.
  RecordingCallback callback(0);
  MsDeconvolutionCompoundList result;
  Body(&callback).process(input, coreParameters(), result);
  // Progress is reported once, at the start, and nothing follows the cancellation.
  EXPECT_EQ(callback.progress, std::vector<double>{0.0});
  EXPECT_TRUE(result.getCompounds().empty());
  // Cancelling leaves the table filled with all three input peaks, but without compounds, so a
  // caller still gets a usable peak list.
  EXPECT_EQ(result.peaks.size(), 3u);
}

}  // namespace
}  // namespace qarn::algorithm
