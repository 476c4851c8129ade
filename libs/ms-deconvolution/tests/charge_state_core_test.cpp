/*
 * Runs the charge state search over small planted spectra and checks what it keeps, logs and
 * reports to its callback. CoreRun drives whole runs, while SearchFixture calls single search
 * steps against a list whose claims can be set beforehand. Decisions that leave no trace in the
 * compound list, such as a skipped peak or an untried charge, are read from the log captured
 * around the call, so these tests depend on the exact wording of the messages. The last part
 * follows the search from one charge state to its neighbours.
 */
#include "compound_builders.hpp"
#include "core_fixtures.hpp"
#include "log_capture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm {
namespace {

using test::capturedLog;
using test::componentOver;
using test::CoreRun;
using test::coreParameters;
using test::envelope;
using test::indicesOf;
using test::mzsOf;
using test::PeakSpec;
using test::RecordingCallback;
using test::SearchFixture;
using test::searchParameters;
using testing::HasSubstr;
using testing::Not;

constexpr double maxDouble = std::numeric_limits<double>::max();

// The search resumes one character after each hit, so overlapping occurrences count too: "aa" is
// found twice in "aaa".
std::size_t occurrences(std::string const& text, std::string const& piece) {
  std::size_t n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

// A run must leave the peaks in ascending m/z however it ends, so this is also checked after a
// cancellation and after a run that tried no charge.
void expectSortedByMz(MsDeconvolutionCompoundList const& list) {
  std::vector<double> const mzs = mzsOf(list.peaks);
  EXPECT_TRUE(std::is_sorted(mzs.begin(), mzs.end()));
}

TEST(ChargeStateCore, ThePeakAtTheThresholdIsNoAnchorAndEndsTheWalk) {
  // Base peak 10000 with threshold 1 %: 100 is not above it.
  for (auto [anchor, compounds, queries] : {std::tuple(100.0f, 0u, 2u), std::tuple(100.5f, 1u, 3u)}) {
    RecordingCallback callback;
    // The lone base peak at 900 forms no compound, so the number of compounds tells only whether
    // the envelope at 600 was accepted.
    CoreRun r(std::vector<PeakSpec>{{900.0, 10000.0f}} + envelope(600.0, 1, {anchor, 40.0f, 15.0f}), coreParameters(),
              &callback);
    r.run();
    EXPECT_EQ(r.list.getCompounds().size(), compounds) << anchor;
    // One query per row read: the base peak, the candidate anchor, and (when it was one) the row
    // after it, at which the walk ends.
    EXPECT_EQ(callback.queries, queries) << anchor;
  }
}

// The range is [500, 600): an anchor at exactly 500 is skipped and one at exactly 600 is kept.
TEST(ChargeStateCore, ExclusionRangesHoldTheirStartButNotTheirEnd) {
  for (auto [mz, kept] : {std::pair(500.0, false), std::pair(600.0, true)}) {
    MsDeconvolutionParameters p = coreParameters();
    p.exclusionMasses.add(MsDeconvolutionParameters::MassInterval(500.0, 600.0, boost::icl::interval_bounds::right_open()));
    CoreRun r(envelope(mz, 1, {1000.0f, 400.0f, 150.0f}), p);
    std::string const log = capturedLog([&] { r.run(); });
    // In the excluded case the isotopes near 501 and 502 lie inside the range as well, so none of
    // them can anchor a compound in place of the first peak.
    ASSERT_EQ(r.list.getCompounds().size(), kept ? 1u : 0u) << mz;
    if (kept) {
      EXPECT_EQ(r.list.getCompounds()[0].getComponents()[0].getMainPeak().get<tags::MZ>(), mz);
    } else {
      EXPECT_THAT(log, HasSubstr("Peak is inside exclusion mass ranges. Skipping. Deconvoluted Peak: {mz = 500, "));
    }
  }
}

TEST(ChargeStateCore, ReporterIonWindowIsOpenAtOneAndAHalfPeakWidths) {
  double const reporter = 126.127726;  // first TMT2 reporter
  // This is 0.015, which puts the edges of the window at 126.112726 and 126.142726.
  double const w = 1.5 * 0.01;
  struct Case {
    double mz;
    bool skipped;
  };
  // Both edges themselves are still tried. One representable double inside the upper edge is
  // enough to be skipped, which pins the comparison as a strict one.
  Case const cases[] = {{reporter + w, false}, {reporter - w, false}, {std::nextafter(reporter + w, 0.0), true},
                        {reporter, true}};
  for (auto const& c : cases) {
    MsDeconvolutionParameters p = coreParameters();
    p.reporterIonList = ReporterIonMassList(ReporterIonMassList::Kit::TMT2);
    // A single peak yields no compound whether it is skipped or tried, so the log has to tell the
    // two outcomes apart.
    CoreRun r({{c.mz, 1000.0f}}, p);
    std::string const log = capturedLog([&] { r.run(); });
    EXPECT_EQ(log.find("Peak is within 1.5*fwhm of a reporter ion for Kit 'TMT2'. Skipping. Deconvoluted Peak: {mz = ") !=
                  std::string::npos,
              c.skipped)
        << c.mz;
    EXPECT_EQ(log.find("====== Trying charges for peak at mz = ") != std::string::npos, !c.skipped) << c.mz;
  }
}

TEST(ChargeStateCore, MassBoundsSkipHighChargesAndStopAtLowOnes) {
  // Neutral mass of the anchor at charges 1 to 4: about 499.5, 999, 1498.5 and 1998.
  struct Case {
    double lower, upper;
    std::vector<int> tried;
  };
  // With an upper bound of 1200, charges 4 and 3 (1998 and 1498.5) are too heavy and are passed
  // over, and the search goes on to 2. With a lower bound of 600, charge 1 (499.5) is too light.
  // Only membership in the list is checked below, not the order of the attempts.
  Case const cases[] = {{0.0, maxDouble, {4, 3, 2, 1}},
                        {0.0, 1200.0, {2, 1}},
                        {600.0, maxDouble, {4, 3, 2}},
                        {600.0, 1200.0, {2}}};
  for (auto const& c : cases) {
    MsDeconvolutionParameters p = coreParameters();
    p.massRange = MsDeconvolutionParameters::MassInterval(c.lower, c.upper, boost::icl::interval_bounds::right_open());
    CoreRun r(envelope(500.5, 2, {1000.0f, 550.0f, 200.0f}), p);
    std::string const log = capturedLog([&] { r.run(); });
    for (int z = 1; z <= 4; ++z) {
      bool const tried = std::find(c.tried.begin(), c.tried.end(), z) != c.tried.end();
      // The first letter is left out so that both "Charge" and "charge" match.
      EXPECT_EQ(log.find("harge " + std::to_string(z) + " for mz=500.5") != std::string::npos, tried)
          << c.lower << " " << c.upper << " charge " << z;
    }
    // Charge 2, at a mass of about 999, lies within the bounds of each case, so the result stays
    // the same while the set of tried charges changes.
    ASSERT_EQ(r.list.getCompounds().size(), 1u);
    EXPECT_EQ(r.list.getCompounds()[0].getComponents()[0].charge, 2);
  }
}

TEST(ChargeStateCore, ChargeMaxBelowChargeMinTriesNoCharge) {
  MsDeconvolutionParameters p = coreParameters();
  // The lower bound 3 lies above the upper bound 2, so no charge fulfils both.
  p.chargeRange = MsDeconvolutionParameters::ChargeInterval(3, 2, boost::icl::interval_bounds::right_open());
  CoreRun r(envelope(500.5, 2, {1000.0f, 550.0f, 200.0f}) + envelope(300.0, 1, {900.0f, 300.0f}), p);
  std::string const log = capturedLog([&] { r.run(); });
  EXPECT_TRUE(r.list.getCompounds().empty());
  // No peak gets claimed, so each of the 3 + 2 peaks becomes an anchor in its own right and ends
  // with its own message.
  EXPECT_EQ(occurrences(log, "checkChargeStates: No charge state match found for "), 5u);
  EXPECT_THAT(log, Not(HasSubstr("tryChargeState")));
  expectSortedByMz(r.list);
}

TEST(ChargeStateCore, CancellationBeforeTheFirstRowTriesNothing) {
  // With 0 the callback cancels at its first query, which comes before any work on row 0.
  RecordingCallback callback(0);
  CoreRun r(envelope(700.0, 1, {400.0f, 200.0f}) + envelope(500.5, 2, {1000.0f, 550.0f, 200.0f}), coreParameters(),
            &callback);
  std::string const log = capturedLog([&] { r.run(); });
  // Progress for row 0 is reported before the cancellation is noticed, hence one entry rather than
  // none.
  EXPECT_EQ(callback.progress, std::vector<double>{0.0});
  EXPECT_TRUE(r.list.getCompounds().empty());
  EXPECT_THAT(log, HasSubstr("[INFO ] qarn.algorithm.MsDeconvolutionV2: Algorithm was canceled. Stopping at 0 of 5 peaks."));
  EXPECT_THAT(log, Not(HasSubstr("Trying charges")));
  // Stopping early must not bypass the final ordering of the peaks, nor lose any of the five.
  expectSortedByMz(r.list);
  EXPECT_EQ(r.list.peaks.size(), 5u);
}

TEST(ChargeStateCore, ProgressEveryHundredRowsAndCompoundsKeptBeforeACancellation) {
  // An envelope first, then 250 single peaks, all above the threshold; cancelled at row 200.
  std::vector<PeakSpec> specs = envelope(500.5, 2, {20000.0f, 11000.0f, 4000.0f});
  // A distance of 3 m/z keeps these peaks from being taken for isotopes of one another, and the
  // slowly falling heights (10000 down to 9751) give them a definite order in the walk.
  for (int i = 0; i < 250; ++i) specs.push_back({800.0 + 3.0 * i, 10000.0f - static_cast<float>(i)});
  RecordingCallback callback(200);
  CoreRun r(specs, coreParameters(), &callback);
  std::string const log = capturedLog([&] { r.run(); });
  double const n = static_cast<double>(specs.size());
  // Progress is a fraction of the 253 rows, reported at rows 0, 100 and 200: 0, about 0.395 and
  // about 0.791.
  EXPECT_EQ(callback.progress, (std::vector<double>{0.0, 100 / n, 200 / n}));
  // Cancellation is queried at each row, not just at the hundreds: rows 0 to 199 let the run go on
  // and the query at row 200 stops it.
  EXPECT_EQ(callback.queries, 201u);
  EXPECT_THAT(log, HasSubstr("Algorithm was canceled. Stopping at 200 of 253 peaks."));
  ASSERT_EQ(r.list.getCompounds().size(), 1u);
  // The three claims are those of the envelope, which was found at the start of the walk; the
  // single peaks add none.
  EXPECT_EQ(r.list.getAssignments().size(), 3u);
  expectSortedByMz(r.list);
}

TEST(ChargeStateCore, AnEmptyPeakListIsAnError) {
  CoreRun r({});
  // An empty input is reported by an exception and not by an empty result, so a caller has to
  // handle it.
  EXPECT_THROW(r.run(), std::out_of_range);
}

TEST(ChargeStateCore, ASecondRunStartsFromAClearedList) {
  CoreRun r(envelope(500.5, 2, {1000.0f, 550.0f, 200.0f}) + envelope(700.0, 1, {800.0f, 300.0f, 90.0f}));
  r.run();
  ASSERT_EQ(r.list.getCompounds().size(), 2u);
  std::vector<std::uint64_t> const firstPeaks = indicesOf(r.list.peaks);
  // The same list is filled again. Without clearing, the compounds of the first run would be
  // doubled, or their claims would keep peaks from being used as anchors.
  r.run();
  EXPECT_EQ(r.list.getCompounds().size(), 2u);
  EXPECT_EQ(indicesOf(r.list.peaks), firstPeaks);
  test::expectClaimsOfAFullRerun(r.list);
}

TEST(NearestUnassignedPeak, TheLowestUnclaimedPeakOfTheWindowWins) {
  struct Case {
    char const* name;
    std::vector<PeakSpec> peaks;
    std::vector<std::size_t> claimed;
    std::optional<double> massAgreement;
    std::optional<std::size_t> found;
  };
  // The last member is the expected row, or nothing if no peak qualifies. Once massAgreement is
  // set, it decides the window in place of the peak's own width: 500.03 is found although its
  // width is 0.001, and 500.06 is refused although its width is 0.5.
  Case const cases[] = {
      {"both sides: the lower, not the nearer", {{499.99, 10.0f, 0.02}, {500.005, 20.0f, 0.02}}, {}, {}, 0},
      {"claimed peaks are passed over", {{499.99, 10.0f, 0.02}, {500.005, 20.0f, 0.02}}, {0}, {}, 1},
      {"every peak claimed", {{499.99, 10.0f, 0.02}, {500.005, 20.0f, 0.02}}, {0, 1}, {}, {}},
      {"outside its own width", {{500.03, 10.0f, 0.02}}, {}, {}, {}},
      {"inside the mass agreement window", {{500.03, 10.0f, 0.001}}, {}, 1.0, 0},
      {"outside the mass agreement window", {{500.06, 10.0f, 0.5}}, {}, 1.0, {}},
      // The binary search judges each probed peak by its own width, so a broad peak can lie before
      // the start and is met by the downward walk once the narrow peak above it is claimed.
      {"downward walk behind a claimed peak", {{499.9, 10.0f, 0.2}, {499.95, 20.0f, 0.01}}, {1}, {}, 0},
      {"downward walk stopped by an unclaimed peak", {{499.9, 10.0f, 0.2}, {499.95, 20.0f, 0.01}}, {}, {}, {}},
  };
  for (auto const& c : cases) {
    MsDeconvolutionParameters p = searchParameters();
    p.massAgreement = c.massAgreement;
    SearchFixture f(c.peaks, p);
    // Claims come into being by appending a compound that holds the peaks; its charge plays no
    // part here.
    if (!c.claimed.empty()) f.list.appendCompound(MsDeconvolutionCompound({componentOver(f.table, c.claimed, 1)}));
    std::optional<MsDeconvolutionPeak> const found = f.core.findNearestUnassignedPeak(500.0);
    ASSERT_EQ(found.has_value(), c.found.has_value()) << c.name;
    if (found) {
      // getIndex gives the row in the table, which matches the order of the peaks in the case.
      EXPECT_EQ(found->getIndex(), *c.found) << c.name;
    }
  }
}

}  // namespace
}  // namespace qarn::algorithm

namespace qarn::algorithm {
namespace {

// The charges findRelatedPeaks looked at, in order, read from its log.
std::vector<int> chargesLookedAt(std::string const& log) {
  std::vector<int> charges;
  std::string const marker = "findRelatedPeaks: looking for related mz ";
  for (std::size_t at = log.find(marker); at != std::string::npos; at = log.find(marker, at + 1)) {
    std::size_t const comma = log.find(", charge ", at);
    // The offset 9 is the length of ", charge ", so stoi starts at the number and stops at the
    // first character that is not part of it.
    charges.push_back(std::stoi(log.substr(comma + 9)));
  }
  return charges;
}

TEST(RelatedCharges, UpwardWhileFoundThenDownwardWhileTooSmall) {
  // Neutral mass 1200 seen at charge 3 (four peaks, so a related envelope needs three); the
  // other charges carry a kept envelope (3 peaks), a too small one (2) or nothing (0).
  double const mass = 1200.0;
  struct Case {
    char const* name;
    std::vector<std::pair<int, int>> planted;  // charge, number of peaks
    std::vector<int> lookedAt;
    std::vector<int> kept;
  };
  // In the first case charge 4 is kept, 5 is too small but does not end the climb, and 6 has
  // nothing, which does. Going down, 2 is kept and so 1 is not looked at. In the second case 2 has
  // nothing, which ends the descent before the planted charge 1. In the third, 2 is too small, so
  // the descent goes on to 1.
  Case const cases[] = {
      {"up through a small one, down once", {{4, 3}, {5, 2}, {2, 3}, {1, 3}}, {4, 5, 6, 2}, {4, 2}},
      {"all up, one try down", {{4, 3}, {5, 3}, {6, 3}, {1, 3}}, {4, 5, 6, 2}, {4, 5, 6}},
      {"down while too small", {{2, 2}, {1, 3}}, {4, 2, 1}, {1}},
      {"down stops at the first kept", {{2, 3}, {1, 3}}, {4, 2}, {2}},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<PeakSpec> specs = envelope(mass / 3 + hydrogenAtomMass, 3, {1000.0f, 500.0f, 200.0f, 80.0f});
    for (auto [z, peaks] : c.planted) {
      std::vector<float> const heights = {900.0f - 10.0f * z, 400.0f - z, 150.0f - z};
      specs = specs + envelope(mass / z + hydrogenAtomMass, z,
                               std::vector<float>(heights.begin(), heights.begin() + peaks));
    }
    MsDeconvolutionParameters p = searchParameters();
    // Charge 6 itself is still tried although the interval is built right-open; the second case
    // relies on it.
    p.chargeRange = MsDeconvolutionParameters::ChargeInterval(1, 6, boost::icl::interval_bounds::right_open());
    SearchFixture f(specs, p);
    std::optional<MsDeconvolutionComponent> const anchor = f.find(0, 3);
    ASSERT_TRUE(anchor.has_value());
    // Guards the fixture: the required size of a related envelope depends on this count, and the
    // planted sizes 2 and 3 are chosen to fall on either side of it.
    ASSERT_EQ(anchor->getPeaks().size(), 4u);
    std::vector<MsDeconvolutionComponent> related;
    std::string const log = capturedLog([&] { related = f.core.findRelatedPeaks(*anchor); });
    EXPECT_EQ(chargesLookedAt(log), c.lookedAt);
    std::vector<int> kept;
    // A component without a charge would show up as 0, which no case expects.
    for (auto const& component : related) kept.push_back(component.charge.value_or(0));
    EXPECT_EQ(kept, c.kept);
  }
}

}  // namespace
}  // namespace qarn::algorithm
