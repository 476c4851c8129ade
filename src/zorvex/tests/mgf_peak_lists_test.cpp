// The peak lines of MGF records (deisotoped with fill peaks, raw) and the precursor ion
// fractions, on small hand-built deconvolution results.
#include <zorvex/algos/mgf_peak_list_writer.hpp>

#include "compound_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace zorvex_sink_test;
using qarn::zvx::MgfPeakListWriter;

// The meaning of `value` depends on the strategy and on the method called later. For "topN" it is
// a peak count; for "threshold" it is a fraction of the largest intensity in deisotoped output but
// an absolute intensity in raw output.
MgfPeakListWriter writer(std::string const& strategy, double value, bool convert) {
  MgfPeakListWriter w(qarn::logging::Logger::getLogger("qarn.zvx.MGFOutput"));
  w.setPeakListSettings(strategy, value, convert);
  return w;
}

// `limit` is the largest neutral mass an entry may have to be written; left empty, no entry is
// dropped for its mass. The precursor is the same in each call, so differences in the text come
// from the writer settings, the list and the limit.
std::string deisotoped(MgfPeakListWriter const& w, alg::MsDeconvolutionCompoundList const& list,
                       std::optional<double> limit = std::nullopt) {
  std::ostringstream out;
  w.writeDeisotopedMsmsPeaklist(out, list, makePrecursor(17, 60.0, 500.0, 2), limit);
  return out.str();
}

std::string raw(MgfPeakListWriter const& w, alg::MsDeconvolutionCompoundList const& list) {
  std::ostringstream out;
  w.writeMsmsPeaklist(out, list);
  return out.str();
}

// getline drops the line ends and gives no extra element after a final newline, so the size of the
// result is the number of peak lines, and empty text gives an empty vector.
std::vector<std::string> linesOf(std::string const& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

/// Unassigned peaks of the given intensities at m/z 100, 101, ... after `lead` peaks that the
/// components use.
std::vector<PeakDef> peaksWith(std::vector<PeakDef> lead, std::vector<float> const& unassigned) {
  // The lead peaks must stay in front: components refer to peaks by row number, so appending the
  // unassigned ones keeps rows 0 to n - 1 valid for singleComponents().
  for (std::size_t i = 0; i < unassigned.size(); ++i) lead.push_back({100.0 + static_cast<double>(i), unassigned[i]});
  return lead;
}

/// One singly charged component per given (m/z, intensity) peak, each its own compound.
std::vector<CompoundDef> singleComponents(std::size_t n) {
  // Component i takes table row i as its single and main peak. The table given to makeList()
  // therefore needs at least n rows, with the assigned peaks first.
  std::vector<CompoundDef> compounds;
  for (std::size_t i = 0; i < n; ++i) compounds.push_back({ComponentDef{1, {i}, 0}});
  return compounds;
}

TEST(MgfPeakLines, ChargeFieldsWithoutConversion) {
  auto const list = makeList({{300.0, 1000.0f}, {300.5, 500.0f}, {400.0, 800.0f}, {401.0, 400.0f}, {500.0, 300.0f},
                              {250.0, 7.0f}},
                             {{ComponentDef{-2, {0, 1}, 0}, ComponentDef{2, {2, 3}, 0}}, {ComponentDef{{}, {4}, 0}},
                              {ComponentDef{12, {5}, 0}}});
  // Each component gives one line with the m/z of its main peak and the summed intensity of its
  // peaks, such as 1000 + 500 = 1500 at 300. The lines follow the order of compounds and
  // components, not m/z, so 250 comes last. An unknown charge is written as a plain 0.
  EXPECT_EQ(deisotoped(writer("topN", 0.0, false), list),
            "300.000000 1500 2-\n"
            "400.000000 1200 2+\n"
            "500.000000 300 0\n"
            "250.000000 7 12+\n");
}

TEST(MgfPeakLines, SingleChargeConversionAveragesTheNeutralMassesOverAllComponents) {
  double const a = kProtonAdduct;
  struct Case {
    char const* name;
    std::vector<PeakDef> peaks;
    CompoundDef compound;
    std::string expected;
  };
  // An m/z of 400 + a at charge 2 stands for a neutral mass of 2 x 400 = 800. In the first case
  // (800 + 802) / 2 = 801, plus one adduct mass, gives 802.007276. With an unknown second charge
  // it is 800 / 2 = 400, giving 401.007276. The intensities of both components are added in either
  // case.
  std::vector<Case> const cases = {
      {"charges 2 and 3 with neutral masses 800 and 802",
       {{400.0 + a, 1000.0f}, {802.0 / 3.0 + a, 600.0f}},
       {ComponentDef{2, {0}, 0}, ComponentDef{3, {1}, 0}},
       "802.007276 1600 1+\n"},
      {"a component of unknown charge counts in the divisor only",
       {{400.0 + a, 1000.0f}, {300.0, 600.0f}},
       {ComponentDef{2, {0}, 0}, ComponentDef{{}, {1}, 0}},
       "401.007276 1600 1+\n"},
      {"a negative lead gives 1-",
       {{400.0 + a, 1000.0f}},
       {ComponentDef{-2, {0}, 0}},
       "801.007276 1000 1-\n"},
      {"a lead of unknown charge is written as it is, with its own intensity",
       {{300.0, 1000.0f}, {400.0 + a, 600.0f}},
       {ComponentDef{{}, {0}, 0}, ComponentDef{2, {1}, 0}},
       "300.000000 1000 0\n"},
  };
  for (Case const& c : cases) {
    // The adduct mass handed to the list is the one used to build the m/z values, so the neutral
    // masses come out as whole numbers.
    auto const list = makeList(c.peaks, {c.compound}, a);
    EXPECT_EQ(deisotoped(writer("topN", 0.0, true), list), c.expected) << c.name;
  }
}

TEST(MgfPeakLines, TopNFillPeaks) {
  // 200 unassigned peaks: the 120 most intense above 10, the others at 10 and below.
  std::vector<float> intensities;
  // The intensities run from 1000 down to 881 for the first 120 peaks, then from 8.8 down to about
  // 8.01, so the cutoff at 10 falls cleanly between the two groups.
  for (int i = 0; i < 200; ++i) intensities.push_back(i < 120 ? 1000.0f - static_cast<float>(i) : 10.0f - 0.01f * i);
  auto const many = makeList(peaksWith({}, intensities), {});
  // The 150 most intense peaks are chosen first, then the 30 of them below 10 are dropped, which
  // leaves 120 lines.
  EXPECT_EQ(linesOf(deisotoped(writer("topN", 150.0, true), many)).size(), 120u);
  // 2.5 rounds half up to 3 peaks.
  EXPECT_EQ(deisotoped(writer("topN", 2.5, true), many), "100.000000 1000\n101.000000 999\n102.000000 998\n");
  // A peak at 10 or below among the first N is skipped, not replaced.
  auto const low = makeList(peaksWith({}, {50.0f, 10.0f, 5.0f, 40.0f}), {});
  // By intensity the first three are 50, 40 and 10. The peak at exactly 10 is dropped, because the
  // cutoff itself does not pass, and two lines remain.
  EXPECT_EQ(deisotoped(writer("topN", 3.0, true), low), "100.000000 50\n103.000000 40\n");
  // Fill peaks come after the deconvoluted entries and never repeat their peaks.
  auto const mixed = makeList(peaksWith({{700.0, 5000.0f}}, {20.0f, 30.0f}), {{ComponentDef{1, {0}, 0}}});
  // A count larger than the number of unassigned peaks is no error: both are written. Fill peaks
  // are ordered by falling intensity, so m/z 101 precedes m/z 100.
  EXPECT_EQ(deisotoped(writer("topN", 5.0, false), mixed), "700.000000 5000 1+\n101.000000 30\n100.000000 20\n");
}

TEST(MgfPeakLines, ThresholdFillPeaksAfterTheFirstFifteenLines) {
  struct Case {
    char const* name;
    std::vector<float> unassigned;
    std::size_t expectedFill;
  };
  // Four deconvoluted lines, the largest of intensity 10000; value 0.01 gives the threshold 100.
  std::vector<Case> const cases = {
      {"eleven whatever their intensity, then none below 100",
       {250, 200, 150, 120, 110, 100, 99, 90, 80, 70, 60, 50, 40, 30, 20, 10},
       11},
      {"after the eleven, a peak at exactly 100 is written",
       {300, 300, 300, 300, 300, 300, 300, 300, 300, 300, 300, 100, 99.5f},
       12},
      {"fewer unassigned peaks than free lines: all of them", {1, 2, 3}, 3},
  };
  for (Case const& c : cases) {
    // The components use rows 0 to 3, so 15 - 4 = 11 lines are free for fill peaks. The largest
    // intensity belongs to the first of them, which makes the threshold 0.01 x 10000 = 100.
    auto const list = makeList(peaksWith({{900.0, 10000.0f}, {800.0, 50.0f}, {700.0, 60.0f}, {600.0, 70.0f}}, c.unassigned),
                               singleComponents(4));
    auto const lines = linesOf(deisotoped(writer("threshold", 0.01, false), list));
    EXPECT_EQ(lines.size(), 4 + c.expectedFill) << c.name;
  }
}

TEST(MgfPeakLines, ASkippedEntryStillCountsForTheFillRules) {
  // Entry A (neutral mass ~899, intensity 10000) exceeds the limit 500 and is not written, yet it
  // counts as a line and sets the largest intensity: threshold 0.05 x 10000 = 500.
  std::vector<float> unassigned;
  // The intensities fall from 1000 to 50 in steps of 50, so eleven of them reach the threshold of
  // 500. The 13 free lines still take the peaks at 450 and 400.
  for (int i = 0; i < 20; ++i) unassigned.push_back(1000.0f - 50.0f * static_cast<float>(i));
  auto const list = makeList(peaksWith({{900.0, 10000.0f}, {200.0, 100.0f}}, unassigned), singleComponents(2));
  auto const lines = linesOf(deisotoped(writer("threshold", 0.05, false), list, 500.0));
  // Both effects of the skipped entry show in this count. Were it not counted as a line, 14 fill
  // peaks would follow; were the largest intensity taken from the written entry, 100, the
  // threshold would be 5 and all 20 would pass.
  ASSERT_EQ(lines.size(), 1u + 13u) << "one written entry and 15 - 2 fill peaks";
  EXPECT_EQ(lines[0], "200.000000 100 1+");
  // The same entry over the limit is skipped when converted to one charge too.
  EXPECT_EQ(linesOf(deisotoped(writer("topN", 0.0, true), list, 500.0)), std::vector<std::string>{"200.000000 100 1+"});
}

TEST(MgfPeakLines, NoFillPeaksWithoutAPositiveValueOrAKnownStrategy) {
  auto const list = makeList(peaksWith({{700.0, 5000.0f}}, {20.0f, 30.0f}), {{ComponentDef{1, {0}, 0}}});
  // For "threshold" a value of 0 does not mean that every peak passes: it turns filling off, just
  // as a negative value does.
  for (double value : {0.0, -3.0})
    for (char const* strategy : {"topN", "threshold"})
      EXPECT_EQ(deisotoped(writer(strategy, value, false), list), "700.000000 5000 1+\n") << strategy << " " << value;
  // An unknown strategy name raises no error here; the deconvoluted entries are still written,
  // without fill peaks.
  EXPECT_EQ(deisotoped(writer("other", 5.0, false), list), "700.000000 5000 1+\n");
}

TEST(MgfPeakLines, RawPeakList) {
  // The peak at m/z 100 belongs to a component, yet it is expected in the raw output, which does
  // not set assigned peaks apart. Intensities 20 and 20.5 lie close together to show which peak is
  // cut off.
  auto const list = makeList({{300.0, 5.0f}, {100.0, 50.0f}, {200.0, 20.0f}, {150.0, 40.0f}, {250.0, 20.5f}},
                             {{ComponentDef{1, {1}, 0}}});
  // topN truncates: 3.9 gives the three most intense, in ascending m/z, every peak counted.
  EXPECT_EQ(raw(writer("topN", 3.9, true), list), "100.000000 50\n150.000000 40\n250.000000 20\n");
  // A count far beyond any integer type must act as "all peaks". The comparison is between text
  // lengths, with a raw threshold of 0 as the reference that lets all five peaks through.
  EXPECT_EQ(raw(writer("topN", 1e300, true), list).size(), raw(writer("threshold", 0.0, true), list).size());
  EXPECT_EQ(raw(writer("topN", -2.0, true), list), "") << "a negative count writes nothing";
  // threshold is an absolute intensity here.
  EXPECT_EQ(raw(writer("threshold", 20.5, true), list), "100.000000 50\n150.000000 40\n250.000000 20\n");
  EXPECT_EQ(raw(writer("other", 3.0, true), list), "");
}

TEST(MgfPeakLines, EmptyResultWritesNothing) {
  // With no peaks there is no largest intensity to derive a threshold from, and the result must
  // still be empty text rather than an error.
  auto const empty = makeList({}, {});
  EXPECT_EQ(deisotoped(writer("threshold", 0.01, true), empty), "");
  EXPECT_EQ(raw(writer("topN", 150.0, true), empty), "");
}

TEST(MgfPeakLines, FailuresOfBrokenResults) {
  // The compound without components is appended by hand because its neutral mass has to appear in
  // the message, while makeList() gives its compounds a fixed 1000.
  alg::MsDeconvolutionCompoundList noLead = makeList({{100.0, 1.0f}}, {});
  alg::MsDeconvolutionCompound empty;
  empty.neutralMass = 1234.5;
  noLead.appendCompound(empty);
  try {
    deisotoped(writer("topN", 0.0, true), noLead);
    ADD_FAILURE() << "no error";
  } catch (std::runtime_error const& e) {
    EXPECT_STREQ(e.what(), "Compound at M = 1234.500000 does not have a lead component.");
  }
  EXPECT_EQ(deisotoped(writer("topN", 0.0, false), noLead), "") << "without conversion a compound without components is empty";

  // A main position of -1 makes makeList() leave the main peak unset. The writer takes the m/z of
  // a line from that peak, so it throws even without conversion.
  auto const noMain = makeList({{100.0, 1.0f}}, {{ComponentDef{1, {0}, -1}}});
  EXPECT_THROW(deisotoped(writer("topN", 0.0, false), noMain), std::runtime_error);

  // Here writeOutputPeak() is called directly, with conversion on and its optional arguments
  // empty. This counts as a wrong call, hence std::invalid_argument instead of the
  // std::runtime_error used for broken results.
  auto const list = makeList({{100.0, 1.0f}}, {{ComponentDef{2, {0}, 0}}});
  std::ostringstream out;
  EXPECT_THROW(writer("topN", 0.0, true)
                   .writeOutputPeak(out, list.getCompounds()[0].getComponents()[0], std::nullopt, kProtonAdduct, 17,
                                    std::nullopt, std::nullopt),
               std::invalid_argument);
}

// ---- precursor ion fractions ----

using Profile = std::vector<std::pair<float, float>>;

// An empty optional means the feature has no profile at all, while an empty Profile is one without
// samples. calculatePifs() treats them differently: the first leads to NaN, the second counts as
// intensity 0.
MiniFeature3d featureWithProfile(std::uint64_t id, double mz, std::optional<Profile> profile) {
  return feature3d(id, mz, 2, 100.0f, std::nullopt, 60.0f, {55.0f, 65.0f, 3.0f}, makeMoreInfo(2, std::move(profile)));
}

// The isolation m/z of 500 gives the open window 499 to 501, so the m/z of a row decides whether
// it takes part and `precursorRt` decides which profile sample is read.
std::vector<double> pifs(double precursorRt, std::vector<MiniFeature3d> const& rows) {
  return writer("topN", 150.0, true).calculatePifs(makePrecursor(17, precursorRt, 500.0, 2), rows);
}

TEST(PrecursorIonFractions, SingleFeatureIsOneAndFeaturesOutsideTheWindowAreZero) {
  // A lone feature gets 1 without regard to the window: 800 lies far outside it. The window
  // matters once there are two rows.
  EXPECT_EQ(pifs(60.0, {featureWithProfile(1, 800.0, Profile{{60.0f, 5.0f}})}), std::vector<double>{1.0});
  EXPECT_EQ(pifs(60.0, {featureWithProfile(1, 800.0, Profile{{60.0f, 5.0f}}),
                        featureWithProfile(2, 500.5, Profile{{60.0f, 5.0f}})}),
            (std::vector<double>{0.0, 1.0}));
  // The window bounds (499, 501) are excluded.
  EXPECT_EQ(pifs(60.0, {featureWithProfile(1, 499.0, Profile{{60.0f, 5.0f}}),
                        featureWithProfile(2, 500.5, Profile{{60.0f, 5.0f}})}),
            (std::vector<double>{0.0, 1.0}));
}

TEST(PrecursorIonFractions, ProfileSampleNearestToThePrecursorTime) {
  Profile const profile{{50.0f, 1.0f}, {60.0f, 2.0f}, {70.0f, 3.0f}};
  struct Case {
    double rt;
    double expected;  // the sample's intensity a over a + 1
  };
  // At 55 the samples at 50 and 60 are equally near and the earlier one wins, giving 1 / (1 + 1).
  // Times before the first or after the last sample use that end sample, as 40 and 80 show.
  for (Case const& c : {Case{55.0, 1.0 / 2.0}, Case{56.0, 2.0 / 3.0}, Case{60.0, 2.0 / 3.0}, Case{80.0, 3.0 / 4.0},
                        Case{40.0, 1.0 / 2.0}, Case{64.0, 2.0 / 3.0}}) {
    // The second feature has one sample, at time 0, which is used however far away it is. Its
    // intensity of 1 is the constant part of each sum.
    auto const result = pifs(c.rt, {featureWithProfile(1, 500.2, profile), featureWithProfile(2, 500.5, Profile{{0.0f, 1.0f}})});
    ASSERT_EQ(result.size(), 2u);
    EXPECT_DOUBLE_EQ(result[0], c.expected) << "rt " << c.rt;
    EXPECT_DOUBLE_EQ(result[0] + result[1], 1.0);
  }
}

TEST(PrecursorIonFractions, EmptyProfilesNoFeatureInsideAndMissingProfiles) {
  EXPECT_EQ(pifs(60.0, {featureWithProfile(1, 500.2, Profile{}), featureWithProfile(2, 500.5, Profile{{60.0f, 4.0f}})}),
            (std::vector<double>{0.0, 1.0}));
  // No feature inside the window: every fraction is 0, not NaN.
  EXPECT_EQ(pifs(60.0, {featureWithProfile(1, 800.0, Profile{{60.0f, 4.0f}}),
                        featureWithProfile(2, 900.0, Profile{{60.0f, 4.0f}})}),
            (std::vector<double>{0.0, 0.0}));
  // Both features are inside but their intensities add up to 0; the fractions must be 0 rather
  // than the result of 0 / 0.
  EXPECT_EQ(pifs(60.0, {featureWithProfile(1, 500.2, Profile{}), featureWithProfile(2, 500.5, Profile{{60.0f, 0.0f}})}),
            (std::vector<double>{0.0, 0.0}));
  // A feature inside the window without any profile makes every fraction NaN.
  auto const unknown = pifs(60.0, {featureWithProfile(1, 500.2, std::nullopt), featureWithProfile(2, 500.5, Profile{{60.0f, 4.0f}}),
                                   featureWithProfile(3, 900.0, Profile{{60.0f, 4.0f}})});
  ASSERT_EQ(unknown.size(), 3u);
  // NaN never compares equal, so each value is tested by itself. Even the feature at 900, outside
  // the window, becomes NaN instead of 0.
  for (double v : unknown) EXPECT_TRUE(std::isnan(v));
}

TEST(PrecursorIonFractions, IonMobilityRowsAreReadAlike) {
  auto row = [](std::uint64_t id, double mz, float level) {
    return feature4d(id, mz, 2, 100.0f, 1.0f, std::nullopt, 60.0f, {55.0f, 65.0f, 3.0f}, {0.9f, 1.1f},
                     makeMoreInfo(2, Profile{{60.0f, level}}));
  };
  // The pifs() helper takes LC-MS rows, so calculatePifs() is called directly with ion-mobility
  // rows. Intensities 1 and 3 give 1 / 4 and 3 / 4.
  auto const result = writer("topN", 150.0, true).calculatePifs(makePrecursor(17, 60.0, 500.0, 2),
                                                                 std::vector<MiniFeature4d>{row(1, 500.2, 1.0f), row(2, 500.4, 3.0f)});
  EXPECT_EQ(result, (std::vector<double>{0.25, 0.75}));
}

}  // namespace
