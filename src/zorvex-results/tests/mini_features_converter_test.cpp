// The compact feature table and the precursor map made from a deisotoping result.
#include <zorvex/mini_features_converter.hpp>

#include "deisotoping_result_fixture.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <vector>

namespace {

using namespace zorvex_test;
using qarn::zvx::FeatureFinder4d;
using qarn::zvx::FeatureInfoTag;
using qarn::zvx::MiniFeatures4d;
using qarn::zvx::MobilityInfo;
using qarn::zvx::MobilityInfoTag;
using qarn::zvx::MonoisotopicFlag;
using qarn::zvx::RtInfo;
using qarn::zvx::RtInfoTag;
using qarn::zvx::TriggerPrecursorAssignmentMap;
namespace tags = qarn::algorithm::tags;

using Converter = qarn::zvx::MiniFeaturesConverter<FeatureFinder4d, cd::TimsInputClusterTable>;

// Holds both outputs of one conversion, so a test can check that the ids in the assignments fit
// the rows of the features.
struct Converted {
  MiniFeatures4d features;
  TriggerPrecursorAssignmentMap assignments;
};

Converted convert(TimsMap const& map) {
  Converted out;
  Converter().process(map, out.features, out.assignments);
  return out;
}

// Two clusters cover opposite cases: the first has mobility, area, a monoisotopic member and
// stored peaks, the second has none of them. Values that both rows share are written directly in
// the loop instead of in the table.
TEST(MiniFeaturesConverter, RowsFollowTheIsotopeClustersCaseByCase) {
  TimsMap const map = makeSmallResult(true);
  Converted const out = convert(map);
  // The loop below reads rows 0 and 1, so a wrong row count has to end the test first.
  ASSERT_EQ(out.features.size(), 2u);

  struct Case {
    float mobility;
    MobilityInfo mobilityInfo;
    std::optional<float> area;
    int enforced;
    std::vector<double> isotopeMz;
    std::vector<float> isotopeIntensity;
    std::vector<bool> monoFlags;
    std::size_t monoPeaks;
    bool fineStructure;
    int charge;
  };
  Case const cases[] = {
      // mobility, area, enforced, monoisotopic member, stored peaks and fine structure
      {0.81f, {0.79f, 0.83f}, 5000.0f, 1, {500.0, 501.0}, {100.0f, 50.0f}, {true, false}, 2, true, 2},
      // no mobility, no area, no monoisotopic member, nothing stored
      {0.0f, {0.0f, 0.0f}, std::nullopt, 0, {501.0, 502.0}, {100.0f, 50.0f}, {false, false}, 0, false, 3},
  };
  for (std::size_t k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    Case const& c = cases[k];
    auto const& row = out.features.getRow(k);
    // The ID is the row index, counted from 0. The assignments rely on this, as they name features
    // by that number.
    EXPECT_EQ(row.get<tags::ID>(), k);
    EXPECT_EQ(row.get<tags::MZ>(), map.m_clusters[k].m_monoMz);
    EXPECT_EQ(row.get<tags::RT>(), 61.5f);  // the feature's own retention time, not the fit's
    EXPECT_EQ(row.get<tags::Intensity>(), 2000.0f);  // the peak intensity also when an area exists
    // A missing area stays an empty optional. It isn't replaced by 0 or by the intensity.
    EXPECT_EQ(row.get<tags::Area>(), c.area);
    EXPECT_EQ(row.get<tags::Charge>(), c.charge);
    EXPECT_EQ(row.get<tags::Mobility>(), c.mobility);
    EXPECT_EQ(row.get<MobilityInfoTag>(), c.mobilityInfo);
    EXPECT_EQ(row.get<RtInfoTag>(), (RtInfo{58.0f, 65.0f, 3.0f}));

    auto const& info = row.get<FeatureInfoTag>();
    EXPECT_EQ(info.enforced, c.enforced);
    EXPECT_EQ(info.isotopes.getColumn<tags::MZ>(), c.isotopeMz);
    EXPECT_EQ(info.isotopes.getColumn<tags::Intensity>(), c.isotopeIntensity);
    // One flag for each isotope, in member order. The second cluster has no monoisotopic member,
    // so both of its flags are false and none is picked as a substitute.
    EXPECT_EQ(info.isotopes.getColumn<MonoisotopicFlag>(), c.monoFlags);
    ASSERT_TRUE(info.monoisotopicPeaks.has_value());  // engaged even when empty
    EXPECT_EQ(info.monoisotopicPeaks->size(), c.monoPeaks);
    // Unlike the monoisotopic peaks, the fine structure is left disengaged when nothing is stored,
    // so readers have to test it before use.
    EXPECT_EQ(info.fineStructurePeaks.has_value(), c.fineStructure);
  }
  auto const& first = out.features.getRow(0).get<FeatureInfoTag>();
  // The two retention times belong to the 2 monoisotopic peaks counted for the first row above.
  EXPECT_EQ(first.monoisotopicPeaks->getColumn<tags::RT>(), (std::vector<float>{60.0f, 61.0f}));
  EXPECT_EQ(first.fineStructurePeaks->getColumn<tags::MZ>(), std::vector<double>{500.5});

  // The map is passed on unchanged. With 2 features, the ids in it must be 0 or 1 to be usable as
  // row indices.
  EXPECT_EQ(out.assignments, map.m_assignments);
  for (auto const& [precursor, ids] : out.assignments)
    for (std::uint64_t id : ids) EXPECT_LT(id, out.features.size()) << precursor;
}

TEST(MiniFeaturesConverter, MonoisotopicFlagNeedsTheSameTableNotOnlyTheSameRow) {
  TimsMap map = makeSmallResult(false);
  // A handle to row 0 of an equal copy of the component table is not the member.
  map.m_clusters[0].m_monoisotopicComponent = ComponentHandle(makeComponents(5), 0);
  // Row 2 of the shared table is the second member of this cluster, so the flag moves to index 1.
  // This is the counterpart to the first cluster, where a matching row number alone isn't enough.
  map.m_clusters[1].m_monoisotopicComponent = ComponentHandle(map.m_componentTable, 2);
  Converted const out = convert(map);
  EXPECT_EQ(out.features.getRow(0).get<FeatureInfoTag>().isotopes.getColumn<MonoisotopicFlag>(),
            (std::vector<bool>{false, false}));
  EXPECT_EQ(out.features.getRow(1).get<FeatureInfoTag>().isotopes.getColumn<MonoisotopicFlag>(),
            (std::vector<bool>{false, true}));
}

// With the interval removed, the mobility 0.81 serves as both bounds. The result {0.81, 0.81}
// differs from {0, 0}, which stands for a cluster that has no mobility at all.
TEST(MiniFeaturesConverter, MobilityWithoutIntervalGivesThePointInterval) {
  TimsMap map = makeSmallResult(false);
  map.m_clusters[0].m_mobInterval.reset();
  Converted const out = convert(map);
  EXPECT_EQ(out.features.getRow(0).get<MobilityInfoTag>(), (MobilityInfo{0.81f, 0.81f}));
}

TEST(MiniFeaturesConverter, EmptyResultGivesEmptyTableAndCopiedMap) {
  TimsMap map;
  // A precursor without features keeps its key 3 and its empty list, even though there are no
  // clusters to convert.
  map.m_assignments[3] = {};
  Converted const out = convert(map);
  EXPECT_TRUE(out.features.empty());
  EXPECT_EQ(out.assignments, map.m_assignments);
}

TEST(MiniFeaturesConverter, MoreIsotopeIntensitiesThanMembersIsOutOfRange) {
  TimsMap map = makeSmallResult(false);
  // The cluster has two members, so this third intensity has no component to take an m/z from. The
  // converter must throw instead of dropping the surplus value.
  map.m_clusters[1].m_isotopeIntensities.push_back(1.0f);
  MiniFeatures4d features;
  TriggerPrecursorAssignmentMap assignments;
  // Calls the converter directly with local outputs. Their content after the exception isn't
  // checked, so callers can't count on it from this test.
  EXPECT_THROW(Converter().process(map, features, assignments), std::out_of_range);
}

}  // namespace
