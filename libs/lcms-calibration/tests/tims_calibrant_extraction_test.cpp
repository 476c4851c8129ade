/*
 * Checks how calibrant peaks are extracted from a mobility frame. Parameters give lists of
 * reference masses and a tolerance, from which m/z windows are made; a frame's scans are summed
 * over the raw indices of these windows, peaks are picked in the sums, and one row with the peak
 * list is added to a spectrum table. An extraction needs its parameters set before frames are
 * submitted to it. The frames are computed from the same transformation that is passed to the
 * extraction, so the true position of every peak is known. Window building and summing are also
 * tested on their own, and the frame tests run once per TOF model.
 */
#include <lcms-calibration/selective_projection.hpp>
#include <lcms-calibration/tims_calibrant_extraction.hpp>

#include "calibrant_fixtures.hpp"
#include "recording_parameter_set.hpp"

#include <calibration-core/factories/ftms_constants_factory.hpp>
#include <parameters/parameter_set.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace qarn::algorithm {
namespace {

using Extraction = TimsCalibrantExtraction<DataFrame<int, int>, LCMSSpectrumTable>;
using Projection = SelectiveProjection<DataFrame<int, int>>;
using test::RecordingParameterSet;
using Lists = std::vector<std::vector<double>>;

/// An ion of a synthetic frame: m/z, apex scan and apex height (per point of the scan's apex).
struct Ion {
  // Must lie where the transformation gives indices well away from 1000 to 1006, which hold the
  // background points.
  double mz;
  double scan;
  double height;
};

/// A frame of `scans` scans: every ion is a Gaussian in mobility (sigma 15 scans) and in raw
/// index (sigma 0.8 indices around the ion's fractional index under `trafo`), plus one
/// background point of intensity 2 per scan far from every ion.
DataFrame<int, int> syntheticFrame(calibration::ICalibrationTransformator const& trafo, std::vector<Ion> const& ions,
                                   std::size_t scans = 900) {
  DataFrame<int, int> frame;
  // A map keeps the points in ascending index, the order in which they are written to the scan,
  // and lets overlapping ions add up at one index.
  std::map<int, double> points;
  for (std::size_t s = 0; s < scans; ++s) {
    points.clear();
    points[1000 + static_cast<int>(s % 7)] = 2.0;
    for (Ion const& ion : ions) {
      double const zs = (static_cast<double>(s) - ion.scan) / 15.0;
      double const h = ion.height * std::exp(-0.5 * zs * zs);
      double const centre = trafo.MassToDIndex(ion.mz);
      // Indices left out are at least 4 away from the centre, which is 5 sigma; the Gaussian is
      // below 4e-6 of its height there.
      for (int i = static_cast<int>(centre) - 3; i <= static_cast<int>(centre) + 4; ++i) {
        double const zi = (static_cast<double>(i) - centre) / 0.8;
        points[i] += h * std::exp(-0.5 * zi * zi);
      }
    }
    // Points below 1 would become 0 in the integer cast and are dropped. They are collected first
    // because the number of points must be known when the scan is started.
    std::vector<std::pair<int, int>> kept;
    for (auto const& [x, y] : points)
      if (y >= 1.0) kept.emplace_back(x, static_cast<int>(y));
    auto [x, y] = frame.startWriteScan(kept.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
      x[i] = kept[i].first;
      y[i] = kept[i].second;
    }
    // Every scan is closed with the same count it was started with, including scans that hold only
    // the background point.
    frame.endWriteScan(kept.size());
  }
  return frame;
}

// Declares the parameters first and then overwrites four of them, so the resolution stays at its
// declared default of 20000. A NaN lock mass, the default here, means that there is none.
RecordingParameterSet parameters(Lists const& refs, double tolerance = 0.02, std::string const& unit = "Da",
                                 double lock = std::numeric_limits<double>::quiet_NaN()) {
  RecordingParameterSet set;
  Extraction::getParameterDefinition(set);
  set.set("refMZ", refs);
  set.set("rawMassTolerance", tolerance);
  set.set("rawMassToleranceUnit", unit);
  set.set("lockMZ", lock);
  return set;
}

// Neither TOF1 nor TOF2, for the tests that expect a refusal.
TrafoPtr ftmsModel() {
  return calibration::createCalibrationTransformatorFTMS(0.0, -50.0, 5e4, 1e8, 5e5, 100001u, false, 0, 0);
}

TEST(TimsCalibrantExtractionParameters, DeclarationTable) {
  RecordingParameterSet set;
  Extraction::getParameterDefinition(set);
  ASSERT_EQ(set.declarations.size(), 5u);
  struct Row {
    char const* key;
    char const* description;
    bool required;
    bool constrained;
  };
  // Compared by position, so the order of declaration counts as well as the content. For
  // constraints only their presence is checked, not their limits.
  Row const rows[] = {{"rawMassTolerance", "m/z tolerance for matching uncalibrated peaks", true, true},
                      {"rawMassToleranceUnit", "m/z tolerance unit", true, false},
                      {"refMZ", "vector of vectors with m/z of reference peaks", true, true},
                      {"resolution", "resolution mz/delta mz assumed for peak picking", true, true},
                      {"lockMZ", "value of lock mass if any", false, false}};
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(rows[i].key);
    EXPECT_EQ(set.declarations[i].key, rows[i].key);
    EXPECT_EQ(set.declarations[i].description, rows[i].description);
    EXPECT_EQ(set.declarations[i].required, rows[i].required);
    EXPECT_EQ(set.declarations[i].constraint != nullptr, rows[i].constrained);
  }
  EXPECT_EQ(boost::any_cast<double>(set.values["rawMassTolerance"]), 0.01);
  EXPECT_EQ(boost::any_cast<std::string>(set.values["rawMassToleranceUnit"]), "Da");
  EXPECT_TRUE(boost::any_cast<Lists>(set.values["refMZ"]).empty());
  EXPECT_EQ(boost::any_cast<double>(set.values["resolution"]), 20000.0);
  EXPECT_TRUE(std::isnan(boost::any_cast<double>(set.values["lockMZ"])));
  // The real parameter tree takes the declarations and their defaults.
  mavo::ParameterSet tree("CalibrantExtraction");
  Extraction::getParameterDefinition(tree);
  // lockMZ is left out on purpose: the NaN read back below has to come from its declared default.
  tree.setParameterValue("rawMassTolerance", 0.01);
  tree.setParameterValue("rawMassToleranceUnit", std::string("Da"));
  tree.setParameterValue("refMZ", Lists{{500.0}});
  tree.setParameterValue("resolution", 20000.0);
  Extraction extraction;
  extraction.setParameters(tree);
  EXPECT_EQ(extraction.tolerance().unit, MassToleranceUnit::Da);
  EXPECT_EQ(extraction.tolerance().value, 0.01);
  EXPECT_TRUE(std::isnan(extraction.lockMass()));
  EXPECT_EQ(extraction.referenceLists(), (Lists{{500.0}}));
}

TEST(TimsCalibrantExtractionParameters, ListsSortedDeduplicatedAndLockMassAppended) {
  struct Case {
    char const* name;
    Lists refs;
    double lock;
    Lists expected;
  };
  double const nan = std::numeric_limits<double>::quiet_NaN();
  // Sorting and removing repeats happen within a list, while the lists keep their order. The lock
  // mass becomes a list of its own at the end, even though 622.03 lies between the 200 and 900 of
  // the first list.
  Case const cases[] = {
      {"no lists, no lock mass", {}, nan, {}},
      {"sorted without repeats", {{500.0, 500.0, 300.0}}, nan, {{300.0, 500.0}}},
      {"lock mass as a last list", {{900.0, 200.0}, {400.0}}, 622.03, {{200.0, 900.0}, {400.0}, {622.03}}},
      {"lock mass alone", {}, 622.03, {{622.03}}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    Extraction extraction;
    extraction.setParameters(parameters(c.refs, 0.01, "Da", c.lock));
    EXPECT_EQ(extraction.referenceLists(), c.expected);
  }
}

TEST(TimsCalibrantExtractionParameters, UnknownUnitIsRefusedAndPointsOnlyAtTheFirstSubmit) {
  Extraction extraction;
  // A unit that is not known at all already fails when the parameters are set, unlike points
  // below, which is a valid unit and fails later.
  EXPECT_THROW(extraction.setParameters(parameters({{500.0}}, 0.01, "mDa")), std::runtime_error);

  extraction.setParameters(parameters({{500.0}}, 3.0, "points"));
  EXPECT_EQ(extraction.tolerance().unit, MassToleranceUnit::points);
  LCMSSpectrumTable table;
  auto const trafo = test::tof2Model();
  try {
    extraction.submit(syntheticFrame(*trafo, {{500.0, 450.0, 1000.0}}, 10), trafo, 1.0f, table);
    FAIL() << "points were accepted";
  } catch (std::runtime_error const& e) {
    EXPECT_STREQ(e.what(), "points not supported for mzRangeUnit");
  }
  // The refusal comes before a row is added, so a failed submit leaves the table as it was.
  EXPECT_EQ(table.size(), 0u);
}

TEST(SelectiveProjectionWindows, WidthsAndMerging) {
  struct Case {
    char const* name;
    MassToleranceUnit::Type unit;
    double tolerance;
    Lists refs;
    std::vector<std::pair<double, double>> expected;
  };
  // The tolerance is the whole window, half on each side: 0.01 Da at 500 gives 499.995 to 500.005,
  // and 10 ppm of 1000 is 0.01, so again 0.005 each way. In the merging case 499.999 to 500.009
  // and 499.995 to 500.005 overlap and become 499.995 to 500.009, although the masses come from
  // different lists in descending order.
  Case const cases[] = {
      {"Da is the full width", MassToleranceUnit::Da, 0.01, {{500.0}}, {{499.995, 500.005}}},
      {"ppm is the full width", MassToleranceUnit::ppm, 10.0, {{1000.0}}, {{999.995, 1000.005}}},
      {"overlapping windows merge", MassToleranceUnit::Da, 0.01, {{500.004}, {500.0}}, {{499.995, 500.009}}},
      {"same mass in two lists", MassToleranceUnit::Da, 0.01, {{500.0}, {500.0, 600.0}},
       {{499.995, 500.005}, {599.995, 600.005}}},
      {"no lists", MassToleranceUnit::Da, 0.01, {}, {}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    // Holds an old window so that the size check also proves that the output is replaced; without
    // lists it must end up empty.
    std::vector<std::pair<double, double>> windows{{1.0, 2.0}};
    Projection::mzWindows(c.unit, c.tolerance, c.refs, windows);
    ASSERT_EQ(windows.size(), c.expected.size());
    for (std::size_t i = 0; i < windows.size(); ++i) {
      EXPECT_NEAR(windows[i].first, c.expected[i].first, 1e-9);
      EXPECT_NEAR(windows[i].second, c.expected[i].second, 1e-9);
    }
  }
  std::vector<std::pair<double, double>> windows;
  EXPECT_THROW(Projection::mzWindows(MassToleranceUnit::points, 1.0, {{500.0}}, windows), std::runtime_error);
}

TEST(SelectiveProjection, SumPeakFinderTakesC0OfTof1AndZeroForTof2) {
  Projection const tof1(test::tof1Model(150.0), 20000.0);
  EXPECT_EQ(tof1.sumPeakFinder().C0(), 150.0);
  EXPECT_EQ(tof1.sumPeakFinder().timeDelay(), test::kDelay);
  EXPECT_EQ(tof1.sumPeakFinder().timeBase(), test::kBase);
  EXPECT_EQ(tof1.sumPeakFinder().resolution(), 20000.0);
  // Also built with 150, yet the peak finder gets 0: C0 is handed on only for TOF1.
  Projection const tof2(test::tof2Model(150.0), 15000.0);
  EXPECT_EQ(tof2.sumPeakFinder().C0(), 0.0);
  EXPECT_EQ(tof2.sumPeakFinder().resolution(), 15000.0);
}

TEST(SelectiveProjection, OtherTransformatorsAreRefused) {
  try {
    Projection const p(ftmsModel(), 20000.0);
    FAIL() << "an FTMS transformation was accepted";
  } catch (std::runtime_error const& e) {
    EXPECT_STREQ(e.what(), "wrong transformator type, only TOF1 and TOF2 are OK");
  }
  Extraction extraction;
  extraction.setParameters(parameters({{500.0}}));
  LCMSSpectrumTable table;
  // The frame is empty, so the refusal depends on the transformation alone and not on any data. No
  // row is added either.
  EXPECT_THROW(extraction.submit(DataFrame<int, int>(), ftmsModel(), 1.0f, table), std::runtime_error);
  EXPECT_EQ(table.size(), 0u);
}

TEST(SelectiveProjection, ProjectionSumsSaturateAtTheIntMaximum) {
  // Three scans of 10^9 at index 10 overflow 32 bits; index 11 stays exact.
  DataFrame<int, int> frame;
  for (int s = 0; s < 3; ++s) {
    auto [x, y] = frame.startWriteScan(3);
    // Index 5 lies below the projected range of 8 to 12 and must not show up in the result.
    x[0] = 5;
    y[0] = 7;
    x[1] = 10;
    y[1] = 1'000'000'000;
    x[2] = 11;
    y[2] = 100;
    frame.endWriteScan(3);
  }
  std::vector<std::int64_t> sums;
  std::vector<int> profile;
  Projection::project(frame, 8, 12, sums, profile);
  // Both ends of the range are included, which gives five entries, and entry 0 stands for index 8.
  // Index 10 sums to 3 * 10^9: the 64-bit sums keep it, while the int profile is cut to 2147483647
  // instead of wrapping to a negative value.
  EXPECT_EQ(sums, (std::vector<std::int64_t>{0, 0, 3'000'000'000, 300, 0}));
  EXPECT_EQ(profile, (std::vector<int>{0, 0, std::numeric_limits<int>::max(), 300, 0}));
  // A frame without scans projects to zeros.
  Projection::project(DataFrame<int, int>(), 8, 12, sums, profile);
  // The vectors still hold the results of the call before, so zeros show that they are reset.
  EXPECT_EQ(profile, std::vector<int>(5, 0));
}

class ExtractionOnSyntheticFrames : public ::testing::TestWithParam<char const*> {
protected:
  // The parameter is turned into a std::string because comparing two char pointers would compare
  // addresses. Any name other than TOF1 selects the TOF2 model.
  TrafoPtr trafo() const {
    return std::string(GetParam()) == "TOF1" ? test::tof1Model(150.0, 4e5, 0.0) : test::tof2Model(150.0, 4e5, 0.0, 0.0);
  }
};

TEST_P(ExtractionOnSyntheticFrames, PeaksAtTheReferenceMassesAndTheLockMass) {
  TrafoPtr const model = trafo();
  // Calibrants (two lists and the lock mass), plus ions far from every window.
  std::vector<Ion> const ions = {{322.0481, 300.0, 2000.0},  {622.0290, 450.0, 5000.0},  {922.0098, 600.0, 3000.0},
                                 {1221.9906, 200.0, 800.0},  {1521.9715, 700.0, 1500.0}, {700.5, 450.0, 9000.0},
                                 {1100.25, 300.0, 9000.0}};
  DataFrame<int, int> const frame = syntheticFrame(*model, ions);
  Extraction extraction;
  // The masses are spread unsorted over two lists and the lock mass, yet the peaks must come out
  // as a single ascending list. A tolerance of 0.05 Da reaches 0.025 to each side.
  extraction.setParameters(parameters({{922.0098, 322.0481, 1221.9906}, {1521.9715}}, 0.05, "Da", 622.0290));
  LCMSSpectrumTable table;
  extraction.submit(frame, model, 12.5f, table);
  extraction.submit(frame, model, 13.5, table);  // double retention times are taken too
  ASSERT_EQ(table.size(), 2u);

  EXPECT_EQ(table.getColumn<tags::RT>(), (std::vector<float>{12.5f, 13.5f}));
  // Index and id are 0 in both rows: submit does not number the rows it adds.
  EXPECT_EQ(table.getColumn<tags::IndexRT>(), (std::vector<std::uint64_t>{0, 0}));
  EXPECT_EQ(table.getColumn<tags::SpectrumId>(), (std::vector<std::uint64_t>{0, 0}));
  EXPECT_EQ(table.getColumn<tags::Trafo>()[0].get(), model.get());  // shared, not copied

  auto const& peaks = table.getColumn<tags::Peaklist>()[0];
  std::vector<double> const expected = {322.0481, 622.0290, 922.0098, 1221.9906, 1521.9715};
  ASSERT_EQ(peaks.size(), expected.size());
  auto const& mz = peaks.getColumn<tags::MZ>();
  auto const& index = peaks.getColumn<tags::Index>();
  auto const& intensity = peaks.getColumn<tags::Intensity>();
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i]);
    EXPECT_NEAR((mz[i] - expected[i]) / expected[i] * 1e6, 0.0, 2.0);
    EXPECT_NEAR(index[i], model->MassToDIndex(expected[i]), 0.25);
    // The mass is exactly the transformation of the reported index, so the two columns cannot
    // drift apart.
    EXPECT_DOUBLE_EQ(mz[i], model->DIndexToMass(index[i]));
    EXPECT_GT(intensity[i], 0.0f);
    if (i > 0) {
      EXPECT_GT(index[i], index[i - 1]);
    }
  }
  // The most intense calibrant is the most intense peak.
  EXPECT_EQ(std::max_element(intensity.begin(), intensity.end()) - intensity.begin(), 1);
  // The same frame submitted twice gives identical peaks, so nothing is carried over from one
  // submit to the next.
  EXPECT_EQ(table.getColumn<tags::Peaklist>()[1], peaks);
}

TEST_P(ExtractionOnSyntheticFrames, SaturatingCalibrantIsStillFound) {
  TrafoPtr const model = trafo();
  // About 2.7e10 summed at the apex index: far beyond the 32-bit range.
  DataFrame<int, int> const frame = syntheticFrame(*model, {{622.0290, 450.0, 8e8}, {922.0098, 450.0, 3000.0}});
  Extraction extraction;
  extraction.setParameters(parameters({{622.0290, 922.0098}}));
  LCMSSpectrumTable table;
  extraction.submit(frame, model, 1.0f, table);
  auto const& peaks = table.getColumn<tags::Peaklist>()[0];
  ASSERT_EQ(peaks.size(), 2u);
  // The saturated top is flat over about three indices: its middle is within one index.
  EXPECT_NEAR(peaks.getColumn<tags::Index>()[0], model->MassToDIndex(622.0290), 1.0);
  // The cast rounds the int maximum up to 2147483648, so the intensity must reach at least that
  // value.
  EXPECT_GE(peaks.getColumn<tags::Intensity>()[0], static_cast<float>(std::numeric_limits<int>::max()));
  // The second calibrant is far from saturation and has to stay accurate to 5 ppm next to the
  // saturated one.
  EXPECT_NEAR(peaks.getColumn<tags::MZ>()[1], 922.0098, 922.0098 * 5e-6);
}

TEST_P(ExtractionOnSyntheticFrames, FramesWithoutPeaksStillAddARow) {
  TrafoPtr const model = trafo();
  struct Case {
    char const* name;
    Lists refs;
    DataFrame<int, int> frame;
  };
  // The three ways to get no peaks: no windows at all, a window with no ion in it, and no data.
  // Each must still add a row, so that the table keeps one row per submitted frame.
  Case const cases[] = {
      {"no reference lists", {}, syntheticFrame(*model, {{622.0290, 450.0, 5000.0}})},
      {"no calibrant in the frame", {{622.0290}}, syntheticFrame(*model, {{922.0098, 450.0, 5000.0}})},
      {"frame without scans", {{622.0290}}, DataFrame<int, int>()},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    Extraction extraction;
    extraction.setParameters(parameters(c.refs));
    LCMSSpectrumTable table;
    extraction.submit(c.frame, model, 3.0f, table);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_TRUE(table.getColumn<tags::Peaklist>()[0].empty());
  }
}

// The names are matched as text in trafo(), so a new one needs a branch there or it silently runs
// the TOF2 model again.
INSTANTIATE_TEST_SUITE_P(Tof, ExtractionOnSyntheticFrames, ::testing::Values("TOF1", "TOF2"));

}  // namespace
}  // namespace qarn::algorithm
