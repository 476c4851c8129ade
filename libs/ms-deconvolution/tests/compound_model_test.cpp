/*
 * Checks the data model of a search result: components hold peak handles in m/z order, compounds
 * hold components, and the compound list holds compounds together with a map from peak index to
 * the component claiming it. Components point back to their compound and claims point at
 * components, so each copy, move, growth or removal has to renew those addresses. Much of the code
 * here provokes such changes and compares the pointers afterwards. The rest pins down the mass
 * arithmetic, the text forms and the errors for bad arguments. Peaks are handles into a shared
 * table, so computed values are read back from its columns.
 */
#include "log_capture.hpp"
#include "peak_fixtures.hpp"

#include <ms-deconvolution/deconvolution_constants.hpp>
#include <ms-deconvolution/ms_deconvolution_compound_list.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

namespace qarn::algorithm {
namespace {

using test::capturedLog;
using test::handlesOf;
using test::indexOffset;
using test::indicesOf;
using test::makePeakTable;
using test::messageOf;
using test::PeakSpec;
using testing::HasSubstr;
using testing::Not;

using TablePtr = boost::shared_ptr<MsDeconvolutionPeakTable>;

// Leaves the main peak undesignated, so a test that needs one sets it itself. Without the last
// argument the component has no charge, a state the mass calculations refuse. The peaks end up in
// m/z order, whatever the order of the rows given.
MsDeconvolutionComponent componentOf(TablePtr const& table, std::vector<std::size_t> const& rows,
                                     std::optional<std::int32_t> charge = std::nullopt) {
  MsDeconvolutionComponent c;
  for (std::size_t row : rows) c.addIsotopePeak(MsDeconvolutionPeak(table, row));
  c.charge = charge;
  return c;
}

MsDeconvolutionCompound compoundOf(std::vector<MsDeconvolutionComponent> components) {
  return MsDeconvolutionCompound(std::move(components));
}

// These are table rows, not values of the Index tag, which are higher by indexOffset.
std::vector<std::size_t> rowsOf(MsDeconvolutionPeakList const& peaks) {
  std::vector<std::size_t> rows;
  for (auto const& p : peaks) rows.push_back(p.getIndex());
  return rows;
}

// Checks every back reference and every claim of `list` against what its compounds say: each
// component names the compound holding it, and each peak is claimed by the last component (in
// list order) that holds it, and by nothing else.
void expectConsistent(MsDeconvolutionCompoundList const& list) {
  // Assigning through operator[] replaces an earlier entry, so walking the compounds in list order
  // leaves the last holder of each peak, which is the rule the list has to follow.
  std::map<std::uint64_t, MsDeconvolutionComponent const*> expected;
  for (auto const& compound : list.getCompounds()) {
    for (auto const& component : compound.getComponents()) {
      // Compares addresses, so a back reference left over from before the storage moved is caught
      // even if the contents are equal.
      EXPECT_EQ(component.getCompound(), &compound);
      for (auto const& peak : component.getPeaks()) expected[peak.get<tags::Index>()] = &component;
    }
  }
  // Map equality covers both directions: a missing claim fails, and so does a stale one for a peak
  // that no component holds any more.
  EXPECT_EQ(list.getAssignments(), expected);
}

TEST(MsDeconvolutionComponent, AddIsotopePeakKeepsAscendingMzAndInsertionOrderOfEqualMz) {
  struct Case {
    std::vector<double> mzInRowOrder;
    std::vector<std::size_t> addRows;
    std::vector<std::size_t> expectedRows;
  };
  // In the first two cases rows 0 and 2 share m/z 501. Adding 0 before 2 gives 1, 0, 2 and adding
  // 2 before 0 gives 1, 2, 0, so ties follow the order of the calls and not the row number.
  Case const cases[] = {
      {{501.0, 500.0, 501.0}, {0, 1, 2}, {1, 0, 2}},
      {{501.0, 500.0, 501.0}, {2, 1, 0}, {1, 2, 0}},
      {{502.0, 500.0, 501.0, 500.0}, {0, 1, 2, 3}, {1, 3, 2, 0}},
      {{500.0, 500.0, 500.0}, {2, 0, 1}, {2, 0, 1}},
  };
  for (auto const& c : cases) {
    std::vector<PeakSpec> specs;
    for (double mz : c.mzInRowOrder) specs.push_back({mz, 100.0f});
    auto const table = makePeakTable(specs);
    EXPECT_EQ(rowsOf(componentOf(table, c.addRows).getPeaks()), c.expectedRows);
  }
}

TEST(MsDeconvolutionComponent, MainPeakOperationsCheckTheirArguments) {
  auto const table = makePeakTable({{500.0, 10.0f}, {500.5, 20.0f}, {501.0, 30.0f}});
  MsDeconvolutionComponent c = componentOf(table, {0, 1, 2}, 2);
  char const* const idxText =
      "MsDeconvolutionComponent::setMainPeakIdx: idx must fulfill 0 <= idx < peaks.size(). idx given is '";
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { c.setMainPeakIdx(-1); }), std::string(idxText) + "-1'");
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { c.setMainPeakIdx(3); }), std::string(idxText) + "3'");
  // A refused index must not leave a half-set main peak behind.
  EXPECT_FALSE(c.hasMainPeak());

  c.setMainPeakIdx(2);
  EXPECT_EQ(c.getMainPeak(), MsDeconvolutionPeak(table, 2));

  // The same row of an equal but different table is another peak.
  auto const copy = boost::make_shared<MsDeconvolutionPeakTable>(*table);
  // Peak identity is the table together with the row, so equal contents in a copied table do not
  // count.
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { c.setMainPeak(MsDeconvolutionPeak(copy, 1)); }),
            "MsDeconvolutionComponent::setMainPeak: main peak must be contained in the peaklist of this component");
  // The failed call keeps the earlier choice, position 2.
  EXPECT_EQ(c.getMainPeakIdx(), 2);
  c.setMainPeak(MsDeconvolutionPeak(table, 1));
  EXPECT_EQ(c.getMainPeakIdx(), 1);
}

TEST(MsDeconvolutionComponent, SetMainPeakTakesTheFirstHandleOfThatPeak) {
  auto const table = makePeakTable({{500.0, 10.0f}, {501.0, 30.0f}});
  // Row 1 is added twice and both handles are kept, at positions 1 and 2, so the lookup below has
  // two candidates.
  MsDeconvolutionComponent c = componentOf(table, {0, 1, 1});
  c.setMainPeak(MsDeconvolutionPeak(table, 1));
  EXPECT_EQ(c.getMainPeakIdx(), 1);
}

TEST(MsDeconvolutionComponent, MainPeakOfAFreshComponentIsAnErrorNamingTheComponent) {
  auto const table = makePeakTable({{500.0, 10.0f}, {501.0, 30.0f}});
  MsDeconvolutionComponent const c = componentOf(table, {0, 1});
  // The error text embeds toString, which therefore has to cope with a component that has neither
  // a charge nor a main peak.
  std::string const message = messageOf<std::runtime_error>([&] { c.getMainPeak(); });
  EXPECT_EQ(message,
            "Can't get main peak because it has not been designated. Use 'hasMainPeak' to check first. This component: " +
                c.toString());
  EXPECT_THAT(message, HasSubstr("unknown charge"));
  // The "[x] " mark belongs to the main peak alone, so it must be absent here.
  EXPECT_THAT(message, Not(HasSubstr("[x] ")));
}

TEST(MsDeconvolutionComponent, TextFormsOfComponentAndPeak) {
  auto const table = makePeakTable({{500.25, 1234.5f, 0.012}, {500.75, 800.0f, 0.013}});
  // Only row 0 gets computed values. Row 1 keeps its unset columns, which print as nan in the
  // component text below.
  table->getColumn<PredictedMz>()[0] = 500.2501;
  table->getColumn<NeutralMass>()[0] = 998.485;
  MsDeconvolutionComponent c = componentOf(table, {0, 1}, -2);
  c.setMainPeakIdx(0);

  // Numbers are printed with the stream's default six significant digits, so 500.2501 appears as
  // 500.25.
  std::ostringstream peakText;
  peakText << MsDeconvolutionPeak(table, 0);
  EXPECT_EQ(peakText.str(),
            "Deconvoluted Peak: {mz = 500.25, idx = 100, I = 1234.5, fwhm = 0.012, predicted mz = 500.25, "
            "predicted neutral mass = 998.485}");

  // Lines of other peaks start with four blanks, the width of the "[x] " mark, which keeps the
  // columns aligned.
  EXPECT_EQ(c.toString(),
            "<MsDeconvolutionComponent>\n"
            "Charge = -2\n"
            "<Peaks>\n"
            "    MZ Idx Intensity FWHM<MZ> PredictedMz\n"
            "[x] 500.25 100 1234.5 0.012 500.25\n"
            "    500.75 101 800 0.013 nan\n"
            "</Peaks>\n"
            "</MsDeconvolutionComponent>\n");

  // The arguments are sum, average and centroid, while the text lists the sum last. The block
  // appears only once statistics are set; the text checked above has none.
  c.statistics = MsDeconvolutionComponentStatistics(2034.5f, 500.446, 500.4445);
  EXPECT_THAT(c.toString(), HasSubstr("</Peaks>\n"
                                      "<MsDeconvolutionComponentStatistics>\n"
                                      "Average MZ = 500.446\n"
                                      "Centroid MZ = 500.445\n"
                                      "Sum Intensity = 2034.5\n"
                                      "</MsDeconvolutionComponentStatistics>\n"
                                      "</MsDeconvolutionComponent>\n"));
}

TEST(MsDeconvolutionCompound, EqualityComparesPeakIdentityOnly) {
  auto const table = makePeakTable({{500.0, 1.0f}, {500.5, 1.0f}, {501.0, 1.0f}});
  // Same values in the same rows but a different table object, which makes its peaks different
  // ones.
  auto const other = boost::make_shared<MsDeconvolutionPeakTable>(*table);
  MsDeconvolutionCompound a = compoundOf({componentOf(table, {0, 1}, 2)});
  a.neutralMass = 998.0;
  struct Case {
    char const* what;
    MsDeconvolutionCompound b;
    bool equal;
  };
  // Differs from a in everything except its peaks, and must still compare equal.
  MsDeconvolutionCompound withMasses = compoundOf({componentOf(table, {0, 1}, 3)});
  withMasses.neutralMass = 1.0;
  withMasses.rmse = 5.0;
  withMasses.getComponent(0).setMainPeakIdx(1);
  Case const cases[] = {
      {"other charge, masses and main peak", withMasses, true},
      {"one peak more", compoundOf({componentOf(table, {0, 1, 2}, 2)}), false},
      {"other peak", compoundOf({componentOf(table, {0, 2}, 2)}), false},
      {"same rows of another table", compoundOf({componentOf(other, {0, 1}, 2)}), false},
      {"a second component", compoundOf({componentOf(table, {0, 1}, 2), componentOf(table, {2}, 1)}), false},
      {"no component", MsDeconvolutionCompound(), false},
  };
  EXPECT_TRUE(a == a);
  for (auto const& c : cases) {
    // Compared both ways, because a comparison that walked only the peaks of its left side would
    // accept a right side holding one peak more.
    EXPECT_EQ(a == c.b, c.equal) << c.what;
    EXPECT_EQ(c.b == a, c.equal) << c.what;
  }
}

TEST(MsDeconvolutionCompound, AverageNeutralMainMassProjectsEveryPeakOntoTheFirst) {
  double const H = hydrogenAtomMass;
  double const sp = compoundIsotopeSpacing;
  double const M = 1000.0;
  // The charge 3 rows start one isotope higher than the charge 2 rows. Relative to the first peak
  // the four neutral masses lie 0, 1, 1 and 2 spacings up, and each has to be brought back by its
  // own number of spacings to reach M.
  auto const table = makePeakTable({{M / 2 + H, 100.0f},
                                    {(M + sp) / 2 + H, 300.0f},
                                    {(M + sp) / 3 + H, 50.0f},
                                    {(M + 2 * sp) / 3 + H, 70.0f}});
  // Two charge states of one molecule: every peak lands on M.
  MsDeconvolutionCompound both = compoundOf({componentOf(table, {0, 1}, 2), componentOf(table, {2, 3}, 3)});
  EXPECT_NEAR(both.averageNeutralMainMass(H), M, 1e-9);
  // The sign of the charge records only the polarity.
  MsDeconvolutionCompound negative = compoundOf({componentOf(table, {0, 1}, -2), componentOf(table, {2, 3}, -3)});
  // Exact equality is intended: with the same magnitude of charge the arithmetic is the same step
  // by step.
  EXPECT_EQ(negative.averageNeutralMainMass(H), both.averageNeutralMainMass(H));

  // With no peak to average the result is NaN, both for a compound without components and for a
  // component without peaks, so callers must test for it.
  EXPECT_TRUE(std::isnan(MsDeconvolutionCompound().averageNeutralMainMass(H)));
  EXPECT_TRUE(std::isnan(compoundOf({componentOf(table, {}, 2)}).averageNeutralMainMass(H)));
}

TEST(MsDeconvolutionCompound, AverageNeutralMainMassTruncatesTheIsotopeCountTowardZero) {
  double const sp = compoundIsotopeSpacing;
  // Neutral masses (charge 1, no adduct) 1000 and 1000 - 1.6: (-1.6 / sp) + 0.5 = -1.09 is
  // truncated to -1 (rounding down would give -2), so the second peak moves up by one spacing.
  struct Case {
    double offset;
    int n;
  };
  // Half is added before truncating, which treats the two directions differently. An offset of +2
  // spacings gives 2.5, cut to 2, and the peak lands on 1000. An offset of -2 spacings gives -1.5,
  // cut to -1, and the peak lands one spacing below 1000.
  Case const cases[] = {{-1.6, -1}, {-0.7, 0}, {+1.6, 2}, {+2.0 * sp, 2}, {-2.0 * sp, -1}};
  for (auto const& c : cases) {
    auto const table = makePeakTable({{1000.0, 100.0f}, {1000.0 + c.offset, 300.0f}});
    // The peaks sit in two components on purpose. Within one component they would be sorted by
    // m/z, and for a negative offset the second peak would become the reference.
    MsDeconvolutionCompound compound = compoundOf({componentOf(table, {0}, 1), componentOf(table, {1}, 1)});
    double const projected = 1000.0 + c.offset - c.n * sp;
    // The mean is weighted by intensity, 100 to 300. For the offset -0.7 the second peak stays at
    // 999.3, which gives 399790 / 400 = 999.475.
    EXPECT_NEAR(compound.averageNeutralMainMass(0.0), (1000.0 * 100.0 + projected * 300.0) / 400.0, 1e-9)
        << c.offset;
  }
}

TEST(MsDeconvolutionCompound, PredictedMzUsesTheWholeDaltonDifference) {
  double const H = hydrogenAtomMass;
  double const sp = compoundIsotopeSpacing;
  double const M = 1200.0;
  struct Case {
    double neutralOffset;
    int n;
  };
  // n is the mass difference in Da rounded by truncation, not divided by the spacing.
  Case const cases[] = {{2.0 * sp, 2}, {-1.6, -1}, {-0.7, 0}, {2.6, 3}, {0.0, 0}};
  std::vector<PeakSpec> specs;
  // Inverts the neutral mass at charge 2: (m/z - H) * 2 gives back M plus the offset.
  for (auto const& c : cases) specs.push_back({(M + c.neutralOffset) / 2 + H, 100.0f});
  auto const table = makePeakTable(specs);
  MsDeconvolutionComponent component = componentOf(table, {0, 1, 2, 3, 4}, -2);
  // After sorting by m/z, position 0 is the peak with offset -1.6. The expected values below are
  // nevertheless measured from M, so the main peak merely has to exist for the component not to be
  // skipped.
  component.setMainPeakIdx(0);
  MsDeconvolutionCompound compound = compoundOf({component});
  compound.calculatePredictedPeakMzs(H, M);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // NeutralMass holds the measured mass of each peak and PredictedMz the theoretical position.
    // For the offset 2.6 the first is 1202.6, while the second uses 3 spacings because 2.6 + 0.5
    // is cut to 3. Both are written to the shared table, so they are visible here although the
    // compound holds its own copy of the component.
    EXPECT_NEAR(table->getColumn<NeutralMass>()[i], M + cases[i].neutralOffset, 1e-9) << i;
    EXPECT_NEAR(table->getColumn<PredictedMz>()[i], (cases[i].n * sp + M) / 2 + H, 1e-12) << i;
  }
}

TEST(MsDeconvolutionCompound, PredictedMzSkipsComponentsWithoutMainPeakWithAnError) {
  auto const table = makePeakTable({{500.0, 1.0f}, {600.0, 1.0f}});
  MsDeconvolutionComponent withMain = componentOf(table, {0}, 1);
  withMain.setMainPeakIdx(0);
  // The component without a main peak comes first, so the test also shows that skipping it does
  // not end the loop.
  MsDeconvolutionCompound compound = compoundOf({componentOf(table, {1}, 1), withMain});
  std::string const log = capturedLog([&] { compound.calculatePredictedPeakMzs(0.0, 500.0); });
  EXPECT_THAT(log, HasSubstr("[ERROR] algorithm.MsDeconvolutionComponent.calculatePredictedPeakMzs: Trying to calculate "
                             "predicted mzs for component without main peak! Skipping that component. (in Compound at "
                             "M = 500)"));
  // Columns of the skipped component keep NaN, their unset value.
  EXPECT_TRUE(std::isnan(table->getColumn<PredictedMz>()[1]));
  EXPECT_TRUE(std::isnan(table->getColumn<NeutralMass>()[1]));
  // With no adduct, a mass of 500 at charge 1 is predicted at exactly 500.
  EXPECT_EQ(table->getColumn<PredictedMz>()[0], 500.0);
}

TEST(MsDeconvolutionCompound, MassesOfAComponentWithoutChargeAreRefused) {
  auto const table = makePeakTable({{500.0, 1.0f}});
  MsDeconvolutionCompound compound = compoundOf({componentOf(table, {0})});
  // The main peak is set so that the missing charge is the reason for the refusal; without one,
  // the prediction would log an error and skip the component instead.
  compound.getComponent(0).setMainPeakIdx(0);
  EXPECT_THAT(messageOf<std::invalid_argument>([&] { compound.averageNeutralMainMass(0.0); }),
              HasSubstr("component without charge"));
  EXPECT_THAT(messageOf<std::invalid_argument>([&] { compound.calculatePredictedPeakMzs(0.0, 500.0); }),
              HasSubstr("component without charge"));
}

TEST(MsDeconvolutionCompound, ComponentsAlwaysNameTheCompoundHoldingThem) {
  auto const table = makePeakTable({{500.0, 1.0f}, {501.0, 1.0f}});
  MsDeconvolutionCompound a = compoundOf({componentOf(table, {0}, 1)});
  // Adding a component can move the ones already held, so both are checked, not just the new one.
  a.addComponent(componentOf(table, {1}, 2));
  for (auto const& c : a.getComponents()) EXPECT_EQ(c.getCompound(), &a);

  MsDeconvolutionCompound copy(a);
  for (auto const& c : copy.getComponents()) EXPECT_EQ(c.getCompound(), &copy);
  // Moving gives the compound a new address, so the references have to be rewritten even though
  // the components are not copied one by one.
  MsDeconvolutionCompound moved(std::move(copy));
  for (auto const& c : moved.getComponents()) EXPECT_EQ(c.getCompound(), &moved);
  MsDeconvolutionCompound assigned;
  assigned = a;
  for (auto const& c : assigned.getComponents()) EXPECT_EQ(c.getCompound(), &assigned);

  // A component copied out keeps naming its source; assigning into a held component keeps the holder.
  MsDeconvolutionComponent outside = a.getComponents()[0];
  // This reference is valid only as long as the source compound stays where it is.
  EXPECT_EQ(outside.getCompound(), &a);
  assigned.getComponent(0) = a.getComponents()[1];
  EXPECT_EQ(assigned.getComponent(0).getCompound(), &assigned);
  EXPECT_EQ(assigned.getComponent(0).charge, 2);
}

// A list over six peaks (Index 100..105), its peaks in reverse row order.
struct ClaimFixture {
  TablePtr table = makePeakTable(
      {{500.0, 6.0f}, {500.5, 5.0f}, {501.0, 4.0f}, {501.5, 3.0f}, {502.0, 2.0f}, {502.5, 1.0f}});
  MsDeconvolutionCompoundList list;
  ClaimFixture() {
    // Testing before decrementing lets the unsigned index run from 5 down to 0 and stop there. The
    // reverse order makes list order differ from both row order and m/z order, so a function that
    // sorted its result would be noticed.
    for (std::size_t i = table->size(); i-- > 0;) list.peaks.push_back(MsDeconvolutionPeak(table, i));
  }
  MsDeconvolutionComponent const* claimOf(std::size_t row) const {
    // The list is keyed by the Index tag, hence the offset. The result is null for a peak without
    // a claim.
    return list.getAssignedComponent(row + indexOffset);
  }
};

TEST(MsDeconvolutionCompoundList, TheLastClaimWinsAndUnclaimedPeaksKeepListOrder) {
  ClaimFixture f;
  EXPECT_EQ(indicesOf(f.list.getUnassignedPeaks()), indicesOf(f.list.peaks));

  auto const& a = f.list.appendCompound(compoundOf({componentOf(f.table, {0, 1, 2}, 2)}));
  auto const& aComponent = a.getComponents()[0];
  EXPECT_EQ(f.claimOf(2), &aComponent);
  f.list.appendCompound(compoundOf({componentOf(f.table, {2, 3}, 3)}));
  // Both compounds are fetched again because the append may have moved the stored ones, after
  // which a and aComponent can no longer be used.
  auto const& b = f.list.getCompounds()[1];
  auto const& first = f.list.getCompounds()[0];
  // Row 2 is held by both compounds and goes to the later one, while row 1, held by the first
  // alone, stays with it.
  EXPECT_EQ(f.claimOf(2), &b.getComponents()[0]);
  EXPECT_EQ(f.claimOf(1), &first.getComponents()[0]);
  EXPECT_TRUE(f.list.isAssigned(MsDeconvolutionPeak(f.table, 3)));
  EXPECT_FALSE(f.list.isAssigned(MsDeconvolutionPeak(f.table, 4)));
  // Rows 4 and 5 are left, reported as 105 before 104 because the list holds its peaks in reverse.
  EXPECT_EQ(indicesOf(f.list.getUnassignedPeaks()), (std::vector<std::uint64_t>{105, 104}));
  expectConsistent(f.list);

  // Applying the claims again, in turn, hands the shared peak to the compound applied last.
  f.list.updateAssignments(b);
  f.list.updateAssignments(first);
  EXPECT_EQ(f.claimOf(2), &first.getComponents()[0]);
  f.list.updateAssignments(b);
  EXPECT_EQ(f.claimOf(2), &b.getComponents()[0]);
}

TEST(MsDeconvolutionCompoundList, ClaimsOfACompoundItDoesNotHoldAreRefused) {
  ClaimFixture f;
  f.list.appendCompound(compoundOf({componentOf(f.table, {0}, 1)}));
  // This copy equals the stored compound but lives at another address. Accepting it would make
  // claims point at components outside the list, so here the address counts and not equality.
  MsDeconvolutionCompound outside = f.list.getCompounds()[0];
  EXPECT_THAT(messageOf<std::invalid_argument>([&] { f.list.updateAssignments(outside); }),
              HasSubstr("not held by this list"));
  expectConsistent(f.list);
}

TEST(MsDeconvolutionCompoundList, RemovingACompoundRebuildsEveryClaim) {
  ClaimFixture f;
  f.list.appendCompound(compoundOf({componentOf(f.table, {0, 1, 2}, 2)}));
  f.list.appendCompound(compoundOf({componentOf(f.table, {2, 3}, 3)}));
  f.list.appendCompound(compoundOf({componentOf(f.table, {2, 4}, 1)}));

  // An equal compound (same peaks, other charge) stands for the stored one.
  f.list.removeCompound(compoundOf({componentOf(f.table, {2, 4}, 5)}));
  ASSERT_EQ(f.list.getCompounds().size(), 2u);
  // All three compounds hold row 2, so its claim falls back to the second, the last of those left,
  // and not to the first. Row 4 was held only by the removed compound and becomes free.
  EXPECT_EQ(f.claimOf(2), &f.list.getCompounds()[1].getComponents()[0]);
  EXPECT_EQ(f.claimOf(4), nullptr);
  expectConsistent(f.list);

  // The argument refers to an element of the very list being changed, so it must not be needed any
  // more once that element is gone.
  f.list.removeCompound(f.list.getCompounds()[0]);
  ASSERT_EQ(f.list.getCompounds().size(), 1u);
  EXPECT_EQ(f.list.getCompounds()[0].getComponents()[0].charge, 3);
  // Only the compound over rows 2 and 3 remains, so the claims on rows 0 and 1 are gone as well.
  EXPECT_EQ(indicesOf(f.list.getUnassignedPeaks()), (std::vector<std::uint64_t>{105, 104, 101, 100}));
  expectConsistent(f.list);

  EXPECT_EQ(messageOf<std::runtime_error>([&] { f.list.removeCompound(compoundOf({componentOf(f.table, {5}, 1)})); }),
            "Tried to remove non-existing compound from list.");
  // A removal that fails leaves compounds and claims as they were.
  EXPECT_EQ(f.list.getCompounds().size(), 1u);
  expectConsistent(f.list);
}

TEST(MsDeconvolutionCompoundList, RemoveTakesTheFirstOfEqualCompounds) {
  ClaimFixture f;
  f.list.appendCompound(compoundOf({componentOf(f.table, {0, 1}, 2)}));
  f.list.appendCompound(compoundOf({componentOf(f.table, {0, 1}, 3)}));
  // Although the second compound is passed, the search goes by equality and finds the first, so
  // the one with charge 3 stays. Duplicates cannot be picked out by reference.
  f.list.removeCompound(f.list.getCompounds()[1]);
  ASSERT_EQ(f.list.getCompounds().size(), 1u);
  EXPECT_EQ(f.list.getCompounds()[0].getComponents()[0].charge, 3);
  expectConsistent(f.list);
}

TEST(MsDeconvolutionCompoundList, EveryPeakClaimedLeavesNoUnassignedPeak) {
  ClaimFixture f;
  // One compound is enough: the claims of both its components count.
  f.list.appendCompound(compoundOf({componentOf(f.table, {0, 1, 2}, 1), componentOf(f.table, {3, 4, 5}, 2)}));
  EXPECT_TRUE(f.list.getUnassignedPeaks().empty());
}

TEST(MsDeconvolutionCompoundList, BackReferencesAndClaimsSurviveGrowthRemovalAndMoves) {
  std::vector<PeakSpec> specs;
  for (int i = 0; i < 200; ++i) specs.push_back({300.0 + i, 1.0f + static_cast<float>(i)});
  auto const table = makePeakTable(specs);
  MsDeconvolutionCompoundList list;
  for (std::size_t i = 0; i < table->size(); ++i) list.peaks.push_back(MsDeconvolutionPeak(table, i));

  // Compounds of two components over overlapping peaks, appended until the storage moved a few times.
  int reallocations = 0;
  for (std::size_t k = 0; k + 4 < table->size() && reallocations < 4; k += 3) {
    std::size_t const capacity = list.getCompounds().capacity();
    // Neighbouring compounds overlap. For k = 0 the components cover rows 0, 1, 2 and 2, 4, for k
    // = 3 rows 3, 4, 5 and 5, 7, so row 4 passes to the later compound, and row 2 is shared within
    // a single one.
    list.appendCompound(compoundOf({componentOf(table, {k, k + 1, k + 2}, 2), componentOf(table, {k + 2, k + 4}, 3)}));
    // A changed capacity means that the stored compounds moved, which is the moment when pointers
    // into them go stale.
    if (list.getCompounds().capacity() != capacity) ++reallocations;
    expectConsistent(list);
  }
  // The loop also ends when the rows run out; this makes sure that it ended because of the four
  // moves.
  ASSERT_EQ(reallocations, 4);
  std::size_t const count = list.getCompounds().size();

  // Removing from the middle shifts the later compounds down by one place, so their addresses
  // change without any growth.
  list.removeCompound(list.getCompounds()[1]);
  expectConsistent(list);

  MsDeconvolutionCompoundList moved(std::move(list));
  EXPECT_EQ(moved.getCompounds().size(), count - 1);
  expectConsistent(moved);
  // The source must be empty, claims included, since a claim left behind would point at components
  // now owned by the other list.
  EXPECT_TRUE(list.getCompounds().empty());
  EXPECT_TRUE(list.getAssignments().empty());
  EXPECT_TRUE(list.peaks.empty());

  MsDeconvolutionCompoundList target;
  target = std::move(moved);
  EXPECT_EQ(target.getCompounds().size(), count - 1);
  expectConsistent(target);
  // After two moves the list must still take new compounds and record their claims correctly.
  target.appendCompound(compoundOf({componentOf(table, {199}, 1)}));
  expectConsistent(target);
  EXPECT_TRUE(moved.getAssignments().empty());
}

}  // namespace
}  // namespace qarn::algorithm
