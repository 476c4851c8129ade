// Joining a deconvoluted precursor with the features assigned to it: which rows, in which order,
// what is logged, and that the inputs shared with other consumers stay untouched.
#include <zorvex/trigger_precursor_assignment.hpp>

#include <qarn/test_support/log_capture.hpp>

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

namespace tags = qarn::algorithm::tags;
using qarn::algorithm::MsDeconvolutionCompound;
using qarn::algorithm::MsDeconvolutionCompoundList;
using qarn::algorithm::MsDeconvolutionComponent;
using qarn::algorithm::MsDeconvolutionPeak;
using qarn::algorithm::MsDeconvolutionPeakTable;
using qarn::algorithm::PrecursorInfo;
using qarn::test_support::capturedLog;
using qarn::test_support::countOf;
using qarn::test_support::linesOf;
using namespace qarn::zvx;

/// An ion-mobility feature row with the given ID at m/z 500 + ID.
MiniFeature4d feature4d(std::uint64_t id) {
  // The values reappear in the trace test: ID 2 gives m/z 502, the range [10,12.5]s and z=2. The
  // single isotope makes each row log one isotope entry.
  MiniFeature4d row;
  row.get<tags::ID>() = id;
  row.get<tags::MZ>() = 500.0 + static_cast<double>(id);
  row.get<tags::Charge>() = 2;
  row.get<RtInfoTag>() = RtInfo{10.0f, 12.5f, 1.0f};
  row.get<FeatureInfoTag>().isotopes.push_back({500.0 + static_cast<double>(id), 100.0f, true});
  return row;
}

template <class FF>
ZvxMsResult<FF> resultWith(std::vector<std::uint64_t> const& ids, TriggerPrecursorAssignmentMap assignments) {
  // Rows keep the order of the given IDs, so a test decides whether an ID equals its row's
  // position. Fields other than ID and m/z stay at their defaults.
  ZvxMsResult<FF> result;
  for (std::uint64_t id : ids) {
    typename MiniFeatures<FF>::row_type row;
    row.template get<tags::ID>() = id;
    row.template get<tags::MZ>() = 500.0 + static_cast<double>(id);
    result.featureTable.push_back(std::move(row));
  }
  result.precursorAssignments = std::move(assignments);
  return result;
}

PrecursorInfo precursor(unsigned long number) {
  // The number is the key looked up in the assignment map, so a test selects its entry with it.
  PrecursorInfo p;
  p.number = number;
  p.charge = 2;
  return p;
}

// Keeps the stored order, since the tests check the order of rows as well as their presence.
std::vector<std::uint64_t> idsOf(std::vector<MiniFeature4d> const& rows) {
  std::vector<std::uint64_t> out;
  for (auto const& r : rows) out.push_back(r.get<tags::ID>());
  return out;
}

TEST(TriggerPrecursorAssignment, AssignedRowsFollowTheTableOrder) {
  struct Case {
    char const* what;
    std::vector<std::uint64_t> tableIds;
    TriggerPrecursorAssignmentMap assignments;
    std::vector<std::uint64_t> expected;
    bool notFoundLine;
  };
  // Here each ID equals its row index. The tables {3, 5, 7} break that equality, so an ID used
  // directly as an index would pick a wrong row or run past the end: ID 3 is row 0, and the table
  // has no row 3.
  std::vector<std::uint64_t> const positional{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  Case const cases[] = {
      {"key missing", positional, {{8, {1}}}, {}, true},
      {"empty list", positional, {{7, {}}}, {}, false},
      {"positional IDs, listed out of order and twice", positional, {{7, {9, 2, 5, 2}}}, {2, 5, 9}, false},
      {"unknown IDs ignored", positional, {{7, {3, 10, 400}}}, {3}, false},
      {"IDs that are not positions: table order", {3, 5, 7}, {{7, {7, 3}}}, {3, 7}, false},
      {"IDs that are not positions, none known", {3, 5, 7}, {{7, {4, 9}}}, {}, false},
      {"empty table", {}, {{7, {0, 1}}}, {}, false},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    // For the list {9, 2, 5, 2} the result is {2, 5, 9}: the repeated 2 yields one row, and the
    // table's order replaces the list's. With {3, 10, 400}, the IDs beyond the ten rows are
    // dropped without an error.
    ZvxMsResult<FeatureFinder4d> const result = resultWith<FeatureFinder4d>(c.tableIds, c.assignments);
    MsDeconvolutionCompoundList const deconvolution;
    ZorvexCompound compound;
    std::string const log = capturedLog([&] {
      TriggerPrecursorAssignment<FeatureFinder4d>().process(result, deconvolution, precursor(7), compound);
    });
    EXPECT_EQ(idsOf(compound.assignedFeatures4d), c.expected);
    EXPECT_TRUE(compound.assignedFeatures3d.empty());
    // The precursor is copied into the compound even when no feature was assigned.
    EXPECT_EQ(compound.precursorInfo.number, 7u);
    std::string const debug = linesOf(log, "DEBUG", "qarn.zvx.CompoundAssignment");
    EXPECT_EQ(countOf(debug, "Looking for clusters for " + precursor(7).toString()), 1u);
    // This line is tied to a missing map key. An empty list, unknown IDs or an empty table under
    // an existing key do not produce it.
    EXPECT_EQ(countOf(debug, precursor(7).toString() + ": Not found in assignment map!"), c.notFoundLine ? 1u : 0u);
    // This line depends on the outcome, not on its cause, so a missing key gives both messages
    // while an empty list gives this one alone.
    EXPECT_EQ(countOf(debug, "No clusters were found for precursor #7 by unsupervised deisotoping algorithm."),
              c.expected.empty() ? 1u : 0u);
  }
}

TEST(TriggerPrecursorAssignment, TheLcmsInstanceFillsOnlyItsOwnList) {
  // The list {2, 0} is again out of order, so the 3D instance must also return rows 0 and 2 in
  // table order.
  ZvxMsResult<FeatureFinder3d> const result = resultWith<FeatureFinder3d>({0, 1, 2}, {{4, {2, 0}}});
  MsDeconvolutionCompoundList const deconvolution;
  ZorvexCompound compound;
  TriggerPrecursorAssignment<FeatureFinder3d>().process(result, deconvolution, precursor(4), compound);
  ASSERT_EQ(compound.assignedFeatures3d.size(), 2u);
  EXPECT_EQ(compound.assignedFeatures3d[0].get<tags::ID>(), 0u);
  EXPECT_EQ(compound.assignedFeatures3d[1].get<tags::ID>(), 2u);
  EXPECT_TRUE(compound.assignedFeatures4d.empty());
}

TEST(TriggerPrecursorAssignment, OneBodyServesTwoAnalysesWithTheirOwnFeatures) {
  // A pooled body must not keep the first analysis's features for later items.
  ZvxMsResult<FeatureFinder4d> first;
  ZvxMsResult<FeatureFinder4d> second;
  for (std::uint64_t id = 0; id < 3; ++id) {
    first.featureTable.push_back(feature4d(id));
    MiniFeature4d other = feature4d(id);
    // Both tables use the same IDs and the same assignment, so m/z is what tells them apart: row 1
    // is 501 in the first analysis and 901 in the second.
    other.get<tags::MZ>() = 900.0 + static_cast<double>(id);
    second.featureTable.push_back(std::move(other));
  }
  first.precursorAssignments = {{1, {1}}};
  second.precursorAssignments = {{1, {1}}};
  // One const body handles both calls. Anything it remembered by ID or position from the first
  // result would show up as 501 in the second compound.
  TriggerPrecursorAssignment<FeatureFinder4d> const body;
  MsDeconvolutionCompoundList const deconvolution;
  ZorvexCompound a;
  ZorvexCompound b;
  body.process(first, deconvolution, precursor(1), a);
  body.process(second, deconvolution, precursor(1), b);
  ASSERT_EQ(a.assignedFeatures4d.size(), 1u);
  ASSERT_EQ(b.assignedFeatures4d.size(), 1u);
  EXPECT_EQ(a.assignedFeatures4d[0].get<tags::MZ>(), 501.0);
  EXPECT_EQ(b.assignedFeatures4d[0].get<tags::MZ>(), 901.0);
}

TEST(TriggerPrecursorAssignment, TheSharedDeconvolutionResultStaysIntact) {
  auto table = boost::make_shared<MsDeconvolutionPeakTable>();
  double const nan = std::numeric_limits<double>::quiet_NaN();
  // Gives peaks at 400.0, 400.5 and 401.0. The spacing of 0.5 fits the charge of 2 set on the
  // component below.
  for (std::uint64_t i = 0; i < 3; ++i) table->push_back({400.0 + 0.5 * i, i, 100.0f, 0.01, nan, nan});
  MsDeconvolutionCompoundList deconvolution;
  // Peaks are handles made of the shared table and a row index, so the component's peaks 0 and 1
  // refer to the same rows as the list's first two.
  for (std::size_t i = 0; i < 3; ++i) deconvolution.peaks.push_back(MsDeconvolutionPeak(table, i));
  deconvolution.adductName = "+H";
  deconvolution.adductMass = 1.007276;
  MsDeconvolutionComponent component;
  component.addIsotopePeak(MsDeconvolutionPeak(table, 0));
  component.addIsotopePeak(MsDeconvolutionPeak(table, 1));
  component.charge = 2;
  // The compound covers peaks 0 and 1, leaving peak 2 unassigned.
  deconvolution.appendCompound(MsDeconvolutionCompound({component}));

  // No assignments are given, because this test looks at the deconvolution input and not at the
  // features.
  ZvxMsResult<FeatureFinder4d> const result = resultWith<FeatureFinder4d>({0}, {});
  ZorvexCompound first;
  ZorvexCompound second;
  TriggerPrecursorAssignment<FeatureFinder4d> const body;
  body.process(result, deconvolution, precursor(1), first);
  // A second consumer of the same input still sees all of it.
  body.process(result, deconvolution, precursor(1), second);
  // Checking both outputs matters: had the first call moved the contents out of the input, the
  // second compound would come out empty.
  for (ZorvexCompound const* c : {&first, &second}) {
    EXPECT_EQ(c->compoundList.peaks.size(), 3u);
    ASSERT_EQ(c->compoundList.getCompounds().size(), 1u);
    // Three peaks less the two in the component leave one, so the assignment state was carried
    // over along with the peaks.
    EXPECT_EQ(c->compoundList.getUnassignedPeaks().size(), 1u);
    EXPECT_EQ(c->compoundList.adductName, "+H");
  }
  EXPECT_EQ(deconvolution.peaks.size(), 3u);
  EXPECT_EQ(deconvolution.getCompounds().size(), 1u);
  // Peak 0 leads to a different component in the output than in the input, so the compound owns
  // its own copy and changing it does not reach the shared result.
  EXPECT_NE(first.compoundList.getAssignedComponent(0), deconvolution.getAssignedComponent(0));
}

TEST(TriggerPrecursorAssignment, EachAssignedFeatureIsLoggedAtTrace) {
  ZvxMsResult<FeatureFinder4d> result;
  for (std::uint64_t id = 0; id < 4; ++id) result.featureTable.push_back(feature4d(id));
  // Row 1 is left out, so a count of three shows that assigned rows are logged rather than the
  // whole table of four.
  result.precursorAssignments = {{3, {0, 2, 3}}};
  MsDeconvolutionCompoundList const deconvolution;
  ZorvexCompound compound;
  std::string const log = capturedLog([&] {
    TriggerPrecursorAssignment<FeatureFinder4d>().process(result, deconvolution, precursor(3), compound);
  });
  std::string const trace = linesOf(log, "TRACE", "qarn.zvx.CompoundAssignment");
  EXPECT_EQ(countOf(trace, "Assignment: " + precursor(3).toString() + " <-> Cluster (ID #"), 3u);
  // Checks one line in full for ID 2, at 500 + 2 = 502, with the time range and charge set by
  // feature4d.
  EXPECT_EQ(countOf(trace, "Cluster (ID #2) at 502: [10,12.5]s, z=2"), 1u);
  EXPECT_EQ(countOf(log, "components:"), 3u);
  // Three assigned features with one isotope each give three entries.
  EXPECT_EQ(countOf(log, "MonoisotopicFlag"), 3u);
}

}  // namespace
