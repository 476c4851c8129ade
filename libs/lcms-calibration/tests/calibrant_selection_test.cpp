/*
 * Tests the selection of calibrant peaks and spectra, from matching single peaks to reference
 * masses up to the spectrum range that LCMSCalibration reports. The early tests pass hand-written
 * rows to the free functions; the later ones send a synthetic run through the list choice, the
 * constraint cascade and determineCalibrantSpectra. Results come back through output arguments: a
 * vector with one peak table per reference mass, in the order of the reference list, and a vector
 * of spectrum indices. Several tests also compare literal log text, so wording and logger name are
 * part of what is pinned here. Outputs are often preset to impossible values, which separates
 * "left untouched" from "written".
 */
#include "log_capture.hpp"
#include "recording_parameter_set.hpp"
#include "synthetic_spectra.hpp"

#include <lcms-calibration/detail/calibrant_selection.hpp>
#include <lcms-calibration/lcms_calibration.hpp>

#include <mavo/nodes/i_algorithm_callback.hpp>
#include <mavo/nodes/processing_event.hpp>

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace qarn::algorithm {
namespace {

using namespace details_lcmscalibration;
using test::capturedLog;
using Row = CalibrantPeakTable::row_type;
using Tables = std::vector<CalibrantPeakTable>;
using U64s = std::vector<std::uint64_t>;

// The expected log lines below contain this name literally, so the two have to change together.
logging::Logger logger() { return logging::Logger::getLogger("qarn.algorithm.LcmsCalibration"); }

// No float intensity reaches the largest double, so the saturation limit has no effect unless a
// test passes its own.
constexpr double kUnlimited = std::numeric_limits<double>::max();

// The first three arguments are integers that convert into each other silently: calibrants first,
// then spectra, then frequency. Swapping them compiles and changes what a test checks.
fixedSelectionCriteria criteria(std::uint64_t minimalCalibrants, std::uint64_t minimalSpectra, int minimalFrequency = 1,
                                double threshold = 500.0, double saturation = kUnlimited) {
  fixedSelectionCriteria c;
  c.intensityThreshold = threshold;
  c.saturationIntensity = saturation;
  c.minimalNumberOfCalibrants = minimalCalibrants;
  c.minimalFrequencyOfCalibrants = minimalFrequency;
  c.minimalNumberOfMatchingSpectra = minimalSpectra;
  return c;
}

// Relative tolerance, so the absolute window grows with the mass: 0.003 at 300 and 0.012 at 1200.
MassTolerance<double> const k10ppm{MassToleranceUnit::ppm, 10.0};
// A position in this list is also the position in the table vector and the key in a
// SpectrumCalibrantMap. The masses lie 300 apart, so a peak can match one reference at most.
std::vector<double> const kRefs{300.0, 600.0, 900.0, 1200.0};

/// One spectrum at RT 5 with the given peaks.
LCMSSpectrumTable oneSpectrum(std::vector<std::pair<double, float>> const& peaks) {
  LCMSSpectrumTable t;
  t.push_back(LCMSSpectrumTable::row_type(5.f, 0, 1, test::peaklistOf(peaks, {}), {}));
  return t;
}

// Keeps one entry per reference, so a reference without peaks shows as 0 in its place and does not
// shift the others.
std::vector<std::size_t> rowCounts(Tables const& tables) {
  std::vector<std::size_t> counts;
  for (auto const& t : tables) counts.push_back(t.size());
  return counts;
}

// The acceptance threshold is the larger of the configured 500 and 1 % of the strongest calibrant.
// With 100000 it is 1000, which 800 and 600 miss; one calibrant is left, fewer than 3, and the
// whole spectrum contributes nothing. With 9000 it stays at 500, and three peaks pass while 40
// does not.
TEST(CalibrantMatching, AcceptanceThresholdFollowsTheLargestCalibrant) {
  auto log = logger();
  struct Case {
    float first;
    std::vector<std::size_t> counts;
  };
  // Found intensities (first, 800, 600, 40), threshold 500, at least 3 calibrants per spectrum.
  for (Case const& c : {Case{100000.f, {0, 0, 0, 0}}, Case{9000.f, {1, 1, 1, 0}}}) {
    auto const table = oneSpectrum({{300.0, c.first}, {600.0, 800.f}, {900.0, 600.f}, {1200.0, 40.f}});
    Tables tables;
    U64s spectra;
    // The index range is inclusive, so 0, 0 covers the single spectrum. The last argument switches
    // the base peak condition on; it holds here because the strongest peak is itself a calibrant.
    peaksForPrimaryCalibration(log, table, 0, 0, kRefs, tables, spectra, criteria(3, 1), k10ppm, true);
    EXPECT_EQ(rowCounts(tables), c.counts) << c.first;
    // A rejected spectrum leaves table 0 empty, so reading its first row is possible in the
    // accepted case alone.
    if (c.counts[0]) {
      EXPECT_EQ(spectra, U64s{0});
      EXPECT_EQ(tables[0].getColumn<tags::RT>()[0], 5.0) << "the spectrum's retention time";
    }
  }
}

TEST(CalibrantMatching, LimitsAreStrict) {
  auto log = logger();
  // 10000 is the largest: threshold max(100, 500) = 500. A peak at exactly 500 or exactly at the
  // saturation intensity 20000 is not accepted.
  auto const table = oneSpectrum({{300.0, 10000.f}, {600.0, 500.f}, {900.0, 20000.f}, {1200.0, 501.f}});
  Tables tables;
  U64s spectra;
  // The minimum of 2 calibrants is just met by the peaks at 300 and 1200. A minimum of 3 would
  // reject the spectrum and turn the counts into zeros, hiding which peaks passed the limits.
  peaksForPrimaryCalibration(log, table, 0, 0, kRefs, tables, spectra, criteria(2, 1, 1, 500.0, 20000.0), k10ppm, false);
  EXPECT_EQ(rowCounts(tables), (std::vector<std::size_t>{1, 0, 0, 1}));
}

// The peak at 700 matches no reference and is more than 100 times as intense as the best
// calibrant. With the condition on, it costs the spectrum its four calibrants. With it off they
// pass, because the threshold follows the largest calibrant (max(90, 500) = 500) and not the base
// peak, whose 1 % would be 10000.
TEST(CalibrantMatching, BasePeakConditionRejectsSpectraDominatedByOtherPeaks) {
  auto log = logger();
  auto const table =
      oneSpectrum({{300.0, 9000.f}, {600.0, 8000.f}, {700.0, 1e6f}, {900.0, 7000.f}, {1200.0, 6000.f}});
  for (bool const basePeak : {true, false}) {
    Tables tables;
    U64s spectra;
    peaksForPrimaryCalibration(log, table, 0, 0, kRefs, tables, spectra, criteria(2, 1), k10ppm, basePeak);
    EXPECT_EQ(numberOfCalibrants(tables), basePeak ? 0u : 4u);
  }
}

TEST(WeakCalibrant, AddedBelowTheLowestMatchWithinTheLimits) {
  auto log = logger();
  // Keys are reference indices. References 1 and 2 are matched, so reference 0 at 300 is the next
  // one below the lowest match and the one the call may add.
  SpectrumCalibrantMap base;
  base.emplace(1, Row(5.0, 600.001, 0.0, 9000.f));
  base.emplace(2, Row(5.0, 900.001, 0.0, 9000.f));
  struct Case {
    double mz;
    float intensity;
    bool added;
  };
  // Limits 500 and 20000, both accepted; within 3 x 0.001 of 300.
  Case const cases[] = {{300.002, 500.f, true}, {300.002, 20000.f, true}, {300.002, 499.f, false},
                        {300.002, 20001.f, false}, {300.0031, 1000.f, false}};
  for (Case const& c : cases) {
    // The call inserts into the map, so each case needs a fresh copy. With reference 0 left over
    // from an earlier case, nothing below the lowest match would remain to be added.
    SpectrumCalibrantMap map = base;
    LCMSPeaklist const peaks = test::peaklistOf({{c.mz, c.intensity}, {600.001, 9000.f}}, {});
    // Both limits are inclusive here, unlike the strict ones in peaksForPrimaryCalibration. The
    // retention time 7.0 differs from the 5.0 of the existing rows, so the check below proves that
    // the new row takes it from this argument.
    bool const added = additionalWeakCalibrantPeaks(log, peaks, kRefs, k10ppm, 7.0, map, 500.0, 20000.0);
    EXPECT_EQ(added, c.added) << c.mz << " " << c.intensity;
    EXPECT_EQ(map.size(), c.added ? 3u : 2u);
    if (c.added) {
      EXPECT_EQ(map.at(0).get<tags::RT>(), 7.0);
    }
  }
  // Reference 0 is already matched and has no reference below it, so the call returns false
  // although the peak itself lies within the limits.
  SpectrumCalibrantMap lowest;
  lowest.emplace(0, Row(5.0, 300.0, 0.0, 9000.f));
  EXPECT_FALSE(additionalWeakCalibrantPeaks(log, test::peaklistOf({{300.0, 9000.f}}, {}), kRefs, k10ppm, 7.0, lowest,
                                            500.0, 20000.0));
}

// The most frequent calibrant has 20 peaks, so the limit is max(4, 20 / 2) = 10. Nine peaks are
// dropped although they exceed the configured 4, and exactly ten are kept. A dropped table is
// emptied, not erased, so the remaining ones keep their reference index.
TEST(CalibrantChecks, FrequencyLimitIsHalfTheMostFrequent) {
  auto log = logger();
  Tables tables(3);
  for (int i = 0; i < 20; ++i) tables[0].push_back(Row(1.0, 300.0, 0.0, 1.f));
  for (int i = 0; i < 9; ++i) tables[1].push_back(Row(1.0, 600.0, 0.0, 1.f));
  for (int i = 0; i < 10; ++i) tables[2].push_back(Row(1.0, 900.0, 0.0, 1.f));
  frequencyCheckOfSuggestedCalibrants(log, tables, 4);
  EXPECT_EQ(rowCounts(tables), (std::vector<std::size_t>{20, 0, 10}));
  // Without tables there is no most frequent calibrant to derive a limit from; the call just has
  // to return.
  Tables none;
  frequencyCheckOfSuggestedCalibrants(log, none, 4);
  // A negative minimal frequency widened to an unsigned count empties everything; the configuration
  // refuses such values.
  Tables some(1);
  some[0].push_back(Row(1.0, 300.0, 0.0, 1.f));
  frequencyCheckOfSuggestedCalibrants(log, some, static_cast<std::uint64_t>(std::int64_t{-1}));
  EXPECT_TRUE(some[0].empty());
}

TEST(CalibrantChecks, ScatterAboveFivePpmIsDropped) {
  auto log = logger();
  Tables tables(3);
  // Reference 1000: two equally intense peaks 0.02 apart give a standard error of 0.01 (10 ppm).
  tables[0].push_back(Row(1.0, 999.99, 0.0, 100.f));
  tables[0].push_back(Row(2.0, 1000.01, 0.0, 100.f));
  // 0.006 apart: 3 ppm, kept.
  tables[1].push_back(Row(1.0, 1999.997, 0.0, 100.f));
  // The spacing is 3 ppm of 2000. The standard error of two equally weighted values is half their
  // spacing, here 0.003 or 1.5 ppm, well under the limit of 5.
  tables[1].push_back(Row(2.0, 2000.003, 0.0, 100.f));
  // One peak far off: no standard deviation, never dropped here.
  tables[2].push_back(Row(1.0, 3000.5, 0.0, 100.f));
  // The third peak is about 167 ppm away from its reference and still stays: this check looks at
  // the scatter of the peaks, not at their offset from the reference mass.
  checkOfSuggestedCalibrants(log, tables, {1000.0, 2000.0, 3000.0});
  EXPECT_EQ(rowCounts(tables), (std::vector<std::size_t>{0, 2, 1}));
}

/// Candidate spectra with their calibrant intensity; each map holds one peak of reference 0.
struct Candidates {
  // Runs parallel to intensities: entry i of both describes the same candidate.
  U64s spectra;
  std::vector<double> intensities;
  // Indexed by spectrum index, not by position in the candidate list, so non-candidates have an
  // empty map.
  std::vector<SpectrumCalibrantMap> maps;
};

Candidates candidates(std::vector<std::pair<std::uint64_t, double>> const& list) {
  Candidates c;
  // Large enough for the spectrum indices used in these tests, the highest being 31. An index of
  // 64 or more would write past the end, since operator[] does not check.
  c.maps.resize(64);
  for (auto const& [s, v] : list) {
    c.spectra.push_back(s);
    c.intensities.push_back(v);
    c.maps[s].emplace(0, Row(static_cast<double>(s), 300.0, 0.0, static_cast<float>(v)));
  }
  return c;
}

// Spectra 30 and 31 carry the highest intensity, yet a run of two is shorter than the required
// five and is discarded before the dominant spectrum is chosen. That leaves 12 with 10000, and 5 %
// of it is 500: 400 in spectrum 14 falls below, 600 does not. Spectrum 10 with 1000 belongs to the
// block either way.
TEST(DominantBlock, RunFilterGrowthAndRejection) {
  auto log = logger();
  struct Case {
    double intensity14;
    U64s block;
    bool rejected;
  };
  // Candidates 10..14 and 30..31, at least 5 connected spectra: 30 and 31 never count. The dominant
  // spectrum is 12; spectrum 14 below 5 % of it ends the block at 13 (four spectra: rejected).
  for (Case const& c : {Case{400.0, {}, true}, Case{600.0, {10, 11, 12, 13, 14}, false}}) {
    Candidates const cand = candidates({{10, 1000.0}, {11, 2000.0}, {12, 10000.0}, {13, 3000.0}, {14, c.intensity14},
                                        {30, 50000.0}, {31, 50000.0}});
    U64s spectra;
    // This function is handed one table per reference, whereas SelectCalibrantsFromBestRange below
    // starts from an empty vector and sizes it itself.
    Tables tables(1);
    std::string const out = capturedLog([&] {
      SelectCalibrantsFromDominantRange(log, cand.intensities, cand.spectra, spectra, cand.maps, criteria(2, 5), tables);
    });
    EXPECT_EQ(spectra, c.block);
    EXPECT_EQ(tables[0].size(), c.block.size());
    // The first number is the position in the candidate lists, the second the spectrum index:
    // candidates 10, 11, 12 put spectrum 12 at position 2. The line is expected for the rejected
    // block as well.
    EXPECT_NE(out.find("metaIndex... 2 index of dominant spectrum 12"), std::string::npos) << out;
    // Compares two booleans, so the message must appear for the rejected block and must be absent
    // for the accepted one.
    EXPECT_EQ(out.find("calibrants rejected, not enough connected spectra with enough calibrants") != std::string::npos,
              c.rejected)
        << out;
  }
}

TEST(DominantBlock, MismatchedCandidateListsAreLogged) {
  auto log = logger();
  Candidates cand = candidates({{1, 100.0}, {2, 100.0}});
  // Leaves two spectra but one intensity, which breaks the rule that both lists have the same
  // length.
  cand.intensities.pop_back();
  U64s spectra;
  Tables tables(1);
  std::string const out = capturedLog([&] {
    SelectCalibrantsFromDominantRange(log, cand.intensities, cand.spectra, spectra, cand.maps, criteria(1, 1), tables);
  });
  EXPECT_NE(out.find("[ERROR] qarn.algorithm.LcmsCalibration: internal error with the selection of calibrant peaks "
                     "basePeakIntensitiesOfCalibrationSpectra.size() 1 does not match indicesOfCalibrationSpectra.size() 2"),
            std::string::npos)
      << out;
  // The mismatch is logged, not thrown, and selection goes on: spectrum 1, which still has an
  // intensity, is chosen and spectrum 2 is not.
  EXPECT_EQ(spectra, U64s{1});
}

// With a minimum of 5, the five spectra 10..14 are not enough and the six spectra 10..15 are. The
// dominant block above accepts exactly five for the same minimum, so the two length rules must not
// be merged.
TEST(FallbackRanges, ARangeNeedsOneSpectrumMoreThanTheMinimum) {
  auto log = logger();
  for (std::uint64_t const lastSpectrum : {14u, 15u}) {
    std::vector<std::pair<std::uint64_t, double>> list;
    for (std::uint64_t s = 10; s <= lastSpectrum; ++s) list.emplace_back(s, 1000.0);
    Candidates const cand = candidates(list);
    // The 99 tells an untouched output from a cleared one. When a range is found it disappears, so
    // the result replaces the old content and is not appended to it.
    U64s spectra{99};
    Tables tables;
    SelectCalibrantsFromBestRange(log, cand.intensities, cand.spectra, criteria(1, 5), {300.0}, spectra, cand.maps, tables);
    if (lastSpectrum == 14) {
      EXPECT_EQ(spectra, U64s{99}) << "no range recorded: the outputs keep what they held";
    } else {
      EXPECT_EQ(spectra, (U64s{10, 11, 12, 13, 14, 15}));
      ASSERT_EQ(tables.size(), 1u);
      EXPECT_EQ(tables[0].size(), 6u);
    }
  }
}

// With a minimum of 1 spectrum, a range of two is just long enough, so both ranges qualify by
// length. The first yields one calibrant where two are needed, and the second is taken; nothing of
// the first attempt may remain in the outputs.
TEST(FallbackRanges, TriesRangesInOrderUntilEnoughCalibrants) {
  auto log = logger();
  // Range 1..2 has only reference 0; range 5..6 has references 0 and 1.
  Candidates cand = candidates({{1, 10.0}, {2, 10.0}, {5, 10.0}, {6, 10.0}});
  for (std::uint64_t s : {5u, 6u}) cand.maps[s].emplace(1, Row(1.0, 600.0, 0.0, 10.f));
  U64s spectra;
  Tables tables;
  SelectCalibrantsFromBestRange(log, cand.intensities, cand.spectra, criteria(2, 1), {300.0, 600.0}, spectra, cand.maps,
                                tables);
  EXPECT_EQ(spectra, (U64s{5, 6}));
  // Two spectra with two references each give four peaks, but the result is 2: the function counts
  // references that have peaks, not the peaks.
  EXPECT_EQ(numberOfCalibrants(tables), 2u);
}

// The other settings keep the defaults of SyntheticRun. The expectations below rely on them:
// calibrants are found in spectra 20..39, and spectrum i lies at i + 1 seconds.
test::SyntheticRun syntheticRun(std::vector<double> const& refs) {
  test::SyntheticRun run;
  run.references = refs;
  return run;
}

// The masses 2301.1 and 2302.2 are not planted, so lists 0 and 1 reach five matches out of six and
// tie; the lower index wins. List 2 matches all six and beats both once it takes part.
TEST(ReferenceListChoice, MostCalibrantsWinsTiesGoToTheFirst) {
  auto log = logger();
  auto const refs = test::referenceMasses(8);
  LCMSSpectrumTable const table = test::makeRun(syntheticRun(refs));
  // List 0 holds 5 planted masses, list 1 another 5, list 2 six.
  std::vector<std::vector<double>> const lists{{refs[0], refs[1], refs[2], refs[3], refs[4], 2301.1},
                                               {refs[3], refs[4], refs[5], refs[6], refs[7], 2302.2},
                                               {refs[0], refs[1], refs[2], refs[3], refs[4], refs[5]}};
  Tables tables;
  U64s spectra;
  std::string out = capturedLog([&] {
    EXPECT_EQ(detailedCheckRefMZListsForPrimaryCalibration(log, table, 0, 59, {lists[0], lists[1]}, tables, spectra,
                                                           criteria(4, 5, 4, 5000.0), k10ppm, false),
              0u);
  });
  EXPECT_NE(out.find("Reference m/z list # 1 gives 5 matches"), std::string::npos) << out;
  EXPECT_NE(out.find("Index of best reference list: 0"), std::string::npos) << out;
  EXPECT_NE(out.find("Range of calibration spectra: [20,39] idx / [21,40] s"), std::string::npos) << out;
  // Reuses the filled outputs of the previous call. Table 0 holding 20 peaks afterwards, one for
  // each of spectra 20..39, shows that they were replaced; appending would give 40.
  EXPECT_EQ(detailedCheckRefMZListsForPrimaryCalibration(log, table, 0, 59, lists, tables, spectra,
                                                         criteria(4, 5, 4, 5000.0), k10ppm, false),
            2u);
  EXPECT_EQ(numberOfCalibrants(tables), 6u);
  EXPECT_EQ(tables.size(), 6u);
  EXPECT_EQ(tables[0].size(), 20u);
  // Too few calibrants for the criteria: the number of lists, outputs empty.
  out = capturedLog([&] {
    // Seven calibrants are required and the best list has six. The return value 3 equals the
    // number of lists and means "none", so a caller has to compare it with that number before
    // using it as an index.
    EXPECT_EQ(detailedCheckRefMZListsForPrimaryCalibration(log, table, 0, 59, lists, tables, spectra,
                                                           criteria(7, 5, 4, 5000.0), k10ppm, false),
              3u);
  });
  EXPECT_TRUE(tables.empty() && spectra.empty());
  EXPECT_NE(out.find("No best reference list could be determined (0)"), std::string::npos) << out;
}

// The level tells which constraints were relaxed: 1 drops the base peak condition, 2 widens the
// tolerance, 3 does both. An error of 15 ppm is outside the 10 ppm tolerance but within the
// widened one, 100 ppm is outside both. Level 3 is also reported when nothing is found, so success
// has to be read from the returned position, not from the level.
TEST(ConstraintCascade, LevelTellsWhichPassSucceeded) {
  auto log = logger();
  auto const refs = test::referenceMasses(6);
  struct Case {
    char const* name;
    double ppmError;
    bool noisyBasePeak;
    std::int32_t level;
    std::uint64_t calibrants;
  };
  Case const cases[] = {
      {"clean", 2.0, false, 0, 6},
      {"base peak elsewhere", 2.0, true, 1, 6},
      {"error above the tolerance", 15.0, false, 2, 6},
      {"both", 15.0, true, 3, 6},
      {"nothing found", 100.0, false, 3, 0},
  };
  for (Case const& c : cases) {
    test::SyntheticRun run = syntheticRun(refs);
    run.ppmError = c.ppmError;
    if (c.noisyBasePeak) {
      // Planted in the run but missing from the list that is searched, so its peak is the base
      // peak without being a calibrant. It is entry 6 of the references, which is the k the
      // intensity function tests for; both depend on there being six regular masses.
      run.references.push_back(2400.0);
      run.intensity = [](std::size_t, std::size_t k) { return k == 6 ? 1e7f : 1e5f; };
    }
    LCMSSpectrumTable const table = test::makeRun(run);
    Tables tables;
    U64s spectra;
    // Matches none of the levels, so a call that never writes the level fails the test.
    std::int32_t level = -1;
    std::uint64_t const position = checkRefMZListsForPrimaryCalibrationWithDifferentConstraints(
        log, table, 0, 59, {refs}, tables, spectra, criteria(5, 5, 4, 5000.0), k10ppm, level);
    EXPECT_EQ(level, c.level) << c.name;
    EXPECT_EQ(numberOfCalibrants(tables), c.calibrants) << c.name;
    // One list is passed in, so position 1 means that no list was suitable.
    EXPECT_EQ(position, c.calibrants ? 0u : 1u) << c.name;
    if (c.calibrants) {
      EXPECT_EQ(spectra.front(), 20u) << c.name;
    }
  }
}

// Counts the polls and answers true exactly once, at poll number cancelAtPoll, counted from 1. The
// default -1 is not reached by the count, so it never cancels. Since the following poll would
// answer false again, the calibration has to act on the single true reply.
class Callback : public mavo::IAlgorithmCallback {
public:
  mutable int polls = 0;
  int cancelAtPoll = -1;
  bool cancellationRequested() const override { return ++polls == cancelAtPoll; }
  void reportProgress(double) const override {}
  void reportEvent(mavo::ProcessingEvent const&) const override {}
};

struct NoCharacteristics {};
using Body = LCMSCalibration<LCMSSpectrumTable, LCMSSpectrumTable, NoCharacteristics>;

// Builds a calibration from the declared defaults, then a valid basic configuration, then the
// change of the test. The change comes last so that it can override any earlier value, and
// setParameters follows because the body has to see the final set.
Body bodyWith(std::function<void(test::RecordingParameterSet&)> const& change) {
  test::RecordingParameterSet set;
  Body::getParameterDefinition(set);
  set.set("refMZ", std::vector<std::vector<double>>{test::referenceMasses(6)});
  // The model determines the smallest number of calibrants, 2 for this one, which
  // OneCalibrantIsNotEnough depends on.
  set.set("calibrationModels", std::vector<std::string>{"Linear Minimal Peaks"});
  set.set("rawMassTolerance", 10.0);
  set.set("rawMassToleranceUnit", std::string("ppm"));
  change(set);
  Body body;
  body.setParameters(set);
  return body;
}

// Turns the outcome into a name to compare. "(none)" stands for a normal return, which includes a
// cancelled run, so tests that need the difference also look at the range or the log. Exceptions
// of other types pass through and fail the test.
std::string eventOf(Body const& body, LCMSSpectrumTable const& table, std::pair<std::int32_t, std::int32_t>& range) {
  try {
    body.determineCalibrantSpectra(table, range);
  } catch (mavo::ProcessingEvent const& e) {
    EXPECT_EQ(e.getInfo(), "");
    return e.getName();
  }
  return "(none)";
}

TEST(CalibrantSpectra, RangeAndEvents) {
  LCMSSpectrumTable const table = test::makeRun(syntheticRun(test::referenceMasses(6)));
  using Lists = std::vector<std::vector<double>>;
  struct Case {
    char const* name;
    std::function<void(test::RecordingParameterSet&)> change;
    std::string event;
  };
  // One list of six masses is configured, so group IDs need one list of six entries: two lists
  // fail by number, three entries by length. The window ending at 15 s does contain spectra, but
  // the first calibrants appear at 21 s, hence the different event.
  Case const cases[] = {
      {"found", [](auto&) {}, "(none)"},
      {"no lists", [](auto& s) { s.set("refMZ", Lists{}); }, "NoReferenceMZLists"},
      {"group lists in number", [](auto& s) { s.set("refMZGroupID", std::vector<std::vector<int>>{{1}, {2}}); },
       "ReferenceMZListsGroupIDMismatch"},
      {"group lists in length", [](auto& s) { s.set("refMZGroupID", std::vector<std::vector<int>>{{1, 1, 2}}); },
       "ReferenceMZListsGroupIDMismatch"},
      {"matching group lists", [](auto& s) { s.set("refMZGroupID", std::vector<std::vector<int>>{{1, 1, 1, 2, 2, 2}}); },
       "(none)"},
      {"window outside", [](auto& s) { s.set("retentionTimeInSecondsStart", 500.0); }, "CalibrantSpectraRTWindowInvalid"},
      {"window before the calibrants", [](auto& s) { s.set("retentionTimeInSecondsEnd", 15.0); }, "NotEnoughCalibrants"},
  };
  for (Case const& c : cases) {
    Body const body = bodyWith(c.change);
    // Negative indices cannot be a result, so -5 still standing after an event proves that the
    // range was not written.
    std::pair<std::int32_t, std::int32_t> range{-5, -5};
    EXPECT_EQ(eventOf(body, table, range), c.event) << c.name;
    auto const expected = c.event == "(none)" ? std::pair<std::int32_t, std::int32_t>{20, 39}
                                              : std::pair<std::int32_t, std::int32_t>{-5, -5};
    EXPECT_EQ(range, expected) << c.name;
  }
}

TEST(CalibrantSpectra, OneCalibrantIsNotEnough) {
  // Two planted masses; the second scatters by +-25 ppm from spectrum to spectrum, so the check of
  // the averaged calibrants drops it and one calibrant remains. One is below the selection's own
  // minimum (2, from the model), so the best-list choice hands out no tables: the count reported
  // is that of the handed-out tables, 0.
  test::SyntheticRun run = syntheticRun(test::referenceMasses(6));
  run.intensity = [](std::size_t, std::size_t k) { return k < 2 ? 1e5f : 0.f; };
  // Over spectra 20..39 the signs balance, and 20 equally weighted values of +-25 ppm have a
  // standard error of 25 / sqrt(19), about 5.7 ppm. That is just above the limit of 5; a run with
  // clearly more calibrant spectra would push it below and keep the calibrant.
  run.errorPpm = [](std::size_t i, std::size_t k) { return k == 1 ? (i % 2 ? 25.0 : -25.0) : 2.0; };
  LCMSSpectrumTable const table = test::makeRun(run);
  // The usual 10 ppm would already miss peaks that are 25 ppm off, and the scatter check would
  // never see them.
  Body const body = bodyWith([](auto& s) { s.set("rawMassTolerance", 30.0); });
  std::pair<std::int32_t, std::int32_t> range{-5, -5};
  std::string event;
  std::string const out = capturedLog([&] { event = eventOf(body, table, range); });
  EXPECT_EQ(event, "NotEnoughCalibrants");
  EXPECT_NE(out.find("Reference m/z list # 0 gives 1 matches"), std::string::npos) << out;
  EXPECT_NE(out.find("[INFO ] qarn.algorithm.LcmsCalibration: no calibration possible because only 0 instead of at least "
                     "2 calibrants have been found\n"),
            std::string::npos)
      << out;
}

// Cancelling at the first and at the second poll covers two different points of the calculation.
// Both end with a normal return and a debug line, not with an event, and leave the range as it
// was.
TEST(CalibrantSpectra, CancellationLeavesTheRange) {
  LCMSSpectrumTable const table = test::makeRun(syntheticRun(test::referenceMasses(6)));
  for (int const poll : {1, 2}) {
    Body body = bodyWith([](auto&) {});
    Callback callback;
    callback.cancelAtPoll = poll;
    body.setAlgorithmCallbackInfo(&callback);
    std::pair<std::int32_t, std::int32_t> range{-5, -5};
    std::string const out = capturedLog([&] { EXPECT_EQ(eventOf(body, table, range), "(none)"); });
    EXPECT_EQ(range, (std::pair<std::int32_t, std::int32_t>{-5, -5}));
    EXPECT_NE(out.find("[DEBUG] qarn.algorithm.LcmsCalibration: lcms-calibration cancelled.\n"), std::string::npos);
  }
}

}  // namespace
}  // namespace qarn::algorithm
