// The deisotoping result, field by field: result clusters made from isotope clusters (figures,
// member handles, monoisotopic and fine-structure peaks, area, rows outside the component table)
// and the content hashes of clusters, maps, component rows and tables, bit by bit.
#include <cluster-deisotoping/isotope_cluster_base.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>
#include <cluster-deisotoping/result/deisotoped_cluster_map.hpp>
#include <cluster-deisotoping/store/peak_table.hpp>

#include <math-base/hash_combine.hpp>

#include "deisotoping2015_test_support.hpp"
#include "input_test_support.hpp"
#include "parameter_test_support.hpp"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

using test::messageOf;
using TimsMap = DeisotopedClusterMap<TimsInputClusterTable>;
using LcmsMap = DeisotopedClusterMap<LcmsInputClusterTable>;
using TimsResult = LcmsIsotopeCluster<TimsInputClusterTable>;

/// An input cluster with a chromatogram and fixed answers to the area queries, which records the
/// arguments it was asked with.
class AreaCluster : public test::FixedCluster {
public:
  // Clusters built here differ only in m/z. The 50 passed along with the m/z is the intensity that
  // the fine-structure test later finds for every peak.
  explicit AreaCluster(double mz) : FixedCluster(mz, 100.0f, Point2D{10.0f, 0.9f}, Point2D2{mz, 50.0f}) {}

  rt_range getChromatogramRtRange() const override { return chromRt; }
  intens_range getChromatogramIntensRange() const override { return chromIntensity; }
  // Keeps the arguments, then returns a preset interval that does not depend on them, so a test
  // has to check the arguments through the asked fields and the interval through areaRt.
  ClosedInterval<float> getChromatogramInterval(float fraction, float scale,
                                                ClosedInterval<float>* unscaled) const override {
    askedFraction = fraction;
    askedScale = scale;
    askedUnscaled = unscaled;
    return rtInterval;
  }
  // Leaves its two arguments unrecorded; an empty optional stands for a member without a
  // mobilogram, which is the state a new AreaCluster starts in.
  std::optional<ClosedInterval<float>> getMobilogramInterval(float, float) const override { return mobInterval; }
  // Returns the same area whatever range it is given. A wrong range therefore never shows in the
  // result's m_area, only in areaRt and areaMob.
  double getAreaIntensity(ClosedInterval<float> const& rt, std::optional<ClosedInterval<float>> const& mob,
                          bool normalise) const override {
    areaRt = rt;
    areaMob = mob;
    areaNormalised = normalise;
    return area;
  }

  std::vector<float> chromRt{9.0f, 10.0f, 11.0f};
  std::vector<float> chromIntensity{5.0f, 100.0f, 7.0f};
  ClosedInterval<float> rtInterval{9.5f, 10.5f};
  std::optional<ClosedInterval<float>> mobInterval;
  // Has more digits than a float can hold, so the area test can tell that the result stores the
  // value narrowed to single precision.
  double area = 1234.5678901;
  // The queries are const, so what they record must be mutable. The start value -1 differs from
  // the fraction and scale the area test sets, so a match proves that the query was made.
  mutable float askedFraction = -1.0f;
  mutable float askedScale = -1.0f;
  // Starts as a non-null marker that is never dereferenced. Finding nullptr here later means that
  // the conversion passed nullptr itself, and not merely that the query never ran.
  mutable ClosedInterval<float>* askedUnscaled = reinterpret_cast<ClosedInterval<float>*>(1);
  mutable ClosedInterval<float> areaRt;
  mutable std::optional<ClosedInterval<float>> areaMob;
  mutable bool areaNormalised = false;
};

/// An isotope cluster whose members and most intense member a test sets.
class TestIsotopeCluster : public IsotopeClusterBase {
public:
  void print(std::shared_ptr<InputDataBase const> const&, std::ostream&, int) override {}
  // Returns the pointer the test has set, null included; the null case drives the "maxIsotope
  // null" error.
  PeakCluster const* getMaxIsotope(std::shared_ptr<InputDataBase const> const&) const override { return maxIsotope; }
  std::vector<SimpleIsotope> getIsotopes() override { return members; }
  bool betterThan(IsotopeClusterBase const&, DeisotopingParameters const&, std::ostream*, int) override { return false; }
  // Leaves both output arguments untouched.
  void computeOverlap(IsotopeClusterBase const&, double&, double&) override {}

  std::vector<SimpleIsotope> members;
  // Not owned. In ResultFixture it points to a cluster held by the fixture's input, so the input
  // has to outlive its use.
  PeakCluster const* maxIsotope = nullptr;
};

// Builds rows whose values follow from the row number, so that a handle to the wrong row is
// noticed. Row 1, for instance, has index 1, m/z 501, retention time 11, mobility 0.91, intensity
// 2000, an m/z interval of 500.99 to 501.01 and a retention-time interval of 10 to 12.
boost::shared_ptr<TimsComponentTable> timsComponents(std::size_t rows) {
  auto table = boost::make_shared<TimsComponentTable>();
  for (std::size_t i = 0; i < rows; ++i) {
    float const f = static_cast<float>(i);
    table->push_back(TimsComponentTable::row_type(i, 500.0 + i, 10.0f + f, 0.9f + f / 100, 1000.0f * (f + 1),
                                                  ClosedInterval<double>(499.99 + i, 500.01 + i),
                                                  ClosedInterval<float>(9.0f + f, 11.0f + f),
                                                  ClosedInterval<float>(0.85f, 0.95f + f / 100)));
  }
  return table;
}

/// Three input clusters at m/z 500, 501 and 502 (the third the most intense) with matching
/// component rows and an isotope cluster of the first two.
struct ResultFixture {
  std::shared_ptr<test::FixedInput> input = std::make_shared<test::FixedInput>();
  boost::shared_ptr<TimsComponentTable> components = timsComponents(3);
  TestIsotopeCluster cluster;
  DeisotopingParameters params;
  // A non-owning view of the third input cluster, through which tests preset the intervals and
  // read back the recorded arguments.
  AreaCluster* max = nullptr;

  ResultFixture() {
    for (int i = 0; i < 3; ++i) {
      auto c = std::make_unique<AreaCluster>(500.0 + i);
      // The address has to be taken before the move below hands the cluster to the input, because
      // c can no longer be relied on afterwards.
      if (i == 2) max = c.get();
      input->add(std::move(c));
    }
    // The two retention times, 10.25 and 10.75, and the intervals differ from one another, so a
    // conversion that mixed up two fields would fail the comparison.
    cluster.m_charge = 2;
    cluster.m_monoMz = 500.25;
    // Row 1 is not among the members set below, so a correct monoisotopic handle can only come
    // from this field.
    cluster.m_monoisotopicComponent = 1;
    cluster.m_patternFitRt = 10.25f;
    cluster.m_compoundRt = 10.75f;
    cluster.m_error = 0.125f;
    cluster.m_mobility = 0.91f;
    cluster.m_rtInterval = ClosedInterval<float>(9.0f, 12.0f);
    cluster.m_mzInterval = ClosedInterval<double>(499.9, 501.1);
    cluster.m_mobInterval = ClosedInterval<float>(0.88f, 0.94f);
    cluster.m_fwhmRtInterval = ClosedInterval<float>(9.5f, 11.5f);
    cluster.m_rtFwhm = 1.5f;
    cluster.m_peakIntensity = 4321.0f;
    cluster.m_enforced = true;
    cluster.m_id = 77;
    // Rows 2 and 0 are listed in descending order on purpose: a result sorted by row number would
    // give 0 and 2 and fail the checks on member order. The last value of each entry is the
    // intensity that ends up in m_isotopeIntensities.
    cluster.members = {{2, true, 30.0f}, {0, false, 10.0f}};
    cluster.maxIsotope = max;
  }
  std::shared_ptr<InputDataBase const> in() const { return input; }
  // Converts the current state of cluster, components and params, so a test changes the fixture
  // first and then calls this. It can be called repeatedly on one fixture, with changes in
  // between.
  TimsResult make() { return makeLcmsIsotopeCluster<TimsInputClusterTable>(cluster, in(), components, params); }
};

TEST(ResultConversion, TheResultClusterCopiesEveryFigureAndOneHandleAndIntensityPerMemberInMemberOrder) {
  ResultFixture f;
  TimsResult const r = f.make();
  EXPECT_EQ(r.m_charge, 2);
  EXPECT_EQ(r.m_monoMz, 500.25);
  EXPECT_EQ(r.m_patternFitRt, 10.25f);
  EXPECT_EQ(r.m_compoundRt, 10.75f);
  EXPECT_EQ(r.m_mobility, 0.91f);
  EXPECT_EQ(r.m_rtInterval, ClosedInterval<float>(9.0f, 12.0f));
  EXPECT_EQ(r.m_mzInterval, ClosedInterval<double>(499.9, 501.1));
  EXPECT_EQ(r.m_mobInterval, ClosedInterval<float>(0.88f, 0.94f));
  EXPECT_EQ(r.m_rtFwhm, 1.5f);
  EXPECT_EQ(r.m_peakIntensity, 4321.0f);
  EXPECT_TRUE(r.m_enforced);
  EXPECT_FALSE(r.m_area) << "no area unless asked for";
  ASSERT_EQ(r.m_components.size(), 2u);
  EXPECT_EQ(r.m_components.getRow(0).getIndex(), 2u);
  EXPECT_EQ(r.m_components.getRow(1).getIndex(), 0u);
  // Compares the table pointers: the handle must refer to the caller's table itself and not to a
  // copy with equal rows. The hash tests rely on this when they edit the table behind an existing
  // result.
  EXPECT_EQ(r.m_components.getRow(0).getTable(), f.components);
  EXPECT_EQ(r.m_isotopeIntensities, (std::vector<float>{30.0f, 10.0f}));
  ASSERT_TRUE(r.m_monoisotopicComponent);
  EXPECT_EQ(r.m_monoisotopicComponent->getIndex(), 1u);
  EXPECT_EQ(r.m_monoisotopicComponent->getTable(), f.components);
  EXPECT_TRUE(r.m_monoisotopicPeaks.empty()) << "storeMonoisotopicPeaks is off";
  EXPECT_TRUE(r.m_fineStructurePeaks.empty()) << "reportFineStructure is off";

  // Without mobility and monoisotopic row the optional fields stay absent; no members, no lists.
  f.cluster.m_mobility.reset();
  f.cluster.m_mobInterval.reset();
  f.cluster.m_monoisotopicComponent.reset();
  f.cluster.members.clear();
  // Switched on so that the empty peak list checked below is due to the missing monoisotopic row
  // and not to the option being off.
  f.params.storeMonoisotopicPeaks = true;
  TimsResult const bare = f.make();
  EXPECT_FALSE(bare.m_mobility);
  EXPECT_FALSE(bare.m_mobInterval);
  EXPECT_FALSE(bare.m_monoisotopicComponent);
  EXPECT_TRUE(bare.m_components.empty());
  EXPECT_TRUE(bare.m_isotopeIntensities.empty());
  EXPECT_TRUE(bare.m_monoisotopicPeaks.empty()) << "no monoisotopic row, no peaks even when asked for";
}

TEST(ResultConversion, MonoisotopicAndFineStructurePeaksComeFromTheIsotopeClusterWhenAskedFor) {
  ResultFixture f;
  f.params.storeMonoisotopicPeaks = true;
  f.params.reportFineStructure = true;
  f.params.maxIsotopes = 3;
  f.params.fineStructureMassTolerance = 0.1;
  // The fixture's 500.25 lies 0.25 from the nearest input cluster, outside the tolerance of 0.1.
  // Starting at 500 with charge 1 puts the expected positions about one m/z unit apart, only 0,
  // 0.0025 and 0.005 away from the three clusters. Charge 2 would halve the spacing.
  f.cluster.m_monoMz = 500.0;
  f.cluster.m_charge = 1;
  TimsResult const r = f.make();
  // These are chromRt and chromIntensity of AreaCluster, passed on unchanged and in order.
  EXPECT_EQ(r.m_monoisotopicPeaks.getColumn<tags::RT>(), (std::vector<float>{9.0f, 10.0f, 11.0f}));
  EXPECT_EQ(r.m_monoisotopicPeaks.getColumn<tags::Intensity>(), (std::vector<float>{5.0f, 100.0f, 7.0f}));
  // The input's point query answers each cluster near 500, 501.0025 and 502.005.
  EXPECT_EQ(r.m_fineStructurePeaks.getColumn<tags::MZ>(), (std::vector<double>{500.0, 501.0, 502.0}));
  // The peaks carry the clusters' m/z values and the intensity 50 from the AreaCluster
  // constructor, not the 100 given there as well.
  EXPECT_EQ(r.m_fineStructurePeaks.getColumn<tags::Intensity>(), (std::vector<float>{50.0f, 50.0f, 50.0f}));
}

TEST(ResultConversion, TheAreaUsesTheMostIntenseMemberOverItsIntervalsWidenedToTheFeature) {
  struct Case {
    std::string name;
    ClosedInterval<float> memberRt;
    std::optional<ClosedInterval<float>> memberMob;
    std::optional<float> mobility;
    ClosedInterval<float> expectedRt;
    std::optional<ClosedInterval<float>> expectedMob;
  };
  // The compound retention time is 10.75 in each case. An interval that already holds it stays as
  // it is; otherwise the nearer end moves out to it, so 9 to 10 becomes 9 to 10.75 and 11 to 12
  // becomes 10.75 to 12. Mobility follows the same rule with 0.91, but only if both the feature's
  // mobility and the member's interval exist. A missing member interval is not made up from the
  // feature's mobility.
  std::vector<Case> const cases = {
      {"compound RT inside, mobility inside", {10.0f, 11.0f}, ClosedInterval<float>(0.9f, 0.95f), 0.91f,
       {10.0f, 11.0f}, ClosedInterval<float>(0.9f, 0.95f)},
      {"compound RT above, mobility below", {9.0f, 10.0f}, ClosedInterval<float>(0.92f, 0.95f), 0.91f,
       {9.0f, 10.75f}, ClosedInterval<float>(0.91f, 0.95f)},
      {"compound RT below, mobility above", {11.0f, 12.0f}, ClosedInterval<float>(0.8f, 0.9f), 0.91f,
       {10.75f, 12.0f}, ClosedInterval<float>(0.8f, 0.91f)},
      {"member without mobilogram: retention time alone", {10.0f, 11.0f}, std::nullopt, 0.91f, {10.0f, 11.0f},
       std::nullopt},
      {"feature without mobility takes the member's interval unchanged", {10.0f, 11.0f},
       ClosedInterval<float>(0.92f, 0.95f), std::nullopt, {10.0f, 11.0f}, ClosedInterval<float>(0.92f, 0.95f)},
      {"neither has mobility", {10.0f, 11.0f}, std::nullopt, std::nullopt, {10.0f, 11.0f}, std::nullopt},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fixture per case keeps arguments recorded in an earlier case from satisfying the
    // checks of this one.
    ResultFixture f;
    f.params.areaIntensity = true;
    // Fraction and scale get different values, so passing them in the wrong order would be
    // noticed.
    f.params.areaCalculationIntervalFactor = 0.25f;
    f.params.areaCalculationScale = 1.5f;
    f.params.areaCalculationNormalization = true;
    f.cluster.m_mobility = c.mobility;
    f.max->rtInterval = c.memberRt;
    f.max->mobInterval = c.memberMob;
    TimsResult const r = f.make();
    ASSERT_TRUE(r.m_area);
    EXPECT_EQ(*r.m_area, static_cast<float>(1234.5678901)) << "narrowed to single precision";
    EXPECT_EQ(f.max->askedFraction, 0.25f);
    EXPECT_EQ(f.max->askedScale, 1.5f);
    EXPECT_EQ(f.max->askedUnscaled, nullptr);
    EXPECT_TRUE(f.max->areaNormalised);
    EXPECT_EQ(f.max->areaRt, c.expectedRt);
    EXPECT_EQ(f.max->areaMob, c.expectedMob);
  }
}

TEST(ResultConversion, MissingMostIntenseMemberAndRowsOutsideTheComponentTableAreLogicErrors) {
  {
    ResultFixture f;
    f.params.areaIntensity = true;
    f.cluster.maxIsotope = nullptr;
    EXPECT_EQ(messageOf<std::logic_error>([&] { f.make(); }), "maxIsotope null");
    f.params.areaIntensity = false;
    EXPECT_NO_THROW(f.make()) << "the most intense member is only needed for the area";
  }
  {
    ResultFixture f;
    // The table has rows 0 to 2, so 3 is the first index past its end and tests the bound exactly.
    f.cluster.members.push_back({3, false, 1.0f});
    EXPECT_EQ(messageOf<std::logic_error>([&] { f.make(); }), "in makeLcmsIsotopeCluster: no such component");
  }
  {
    ResultFixture f;
    // The monoisotopic row is checked against the table separately from the members, which are all
    // valid here, and reports the same message.
    f.cluster.m_monoisotopicComponent = 3;
    EXPECT_EQ(messageOf<std::logic_error>([&] { f.make(); }), "in makeLcmsIsotopeCluster: no such component");
  }
  {
    ResultFixture f;
    // A missing table has its own message, so it can be told apart from an index that is out of
    // range.
    f.components.reset();
    EXPECT_EQ(messageOf<std::logic_error>([&] { f.make(); }), "in makeLcmsIsotopeCluster: no component table");
  }
}

TEST(ResultConversion, AnLcmsResultClusterHandlesRowsOfTheLcmsComponentTable) {
  ResultFixture f;
  // The LC-MS component rows have no mobility column, so the feature's mobility is removed as well
  // to match.
  f.cluster.m_mobility.reset();
  f.cluster.m_mobInterval.reset();
  auto lcms = boost::make_shared<LcmsComponentTable>();
  for (int i = 0; i < 3; ++i)
    lcms->push_back(LcmsComponentTable::row_type(i, 500.0 + i, 10.0f, 1.0f, ClosedInterval<double>(499.0, 501.0),
                                                 ClosedInterval<float>(9.0f, 11.0f), test::lcmsPeakList({})));
  // Runs the same isotope cluster and input against the other table type. Members 2 and 0 and
  // monoisotopic row 1 now lead to LC-MS rows, which is why the first member reads 502 and the
  // monoisotopic row 501.
  LcmsIsotopeCluster<LcmsInputClusterTable> const r =
      makeLcmsIsotopeCluster<LcmsInputClusterTable>(f.cluster, f.in(), lcms, f.params);
  ASSERT_EQ(r.m_components.size(), 2u);
  EXPECT_EQ(r.m_components.getRow(0).get<tags::MZ>(), 502.0);
  EXPECT_EQ(r.m_monoisotopicComponent->get<tags::MZ>(), 501.0);
}

TEST(ResultConversion, AFreshResultClusterHoldsNaNAndNothingElseAndMovesItsHandles) {
  TimsResult fresh;
  EXPECT_EQ(fresh.m_charge, 0);
  // NaN never compares equal to itself, so the unset figures have to be tested with isnan;
  // EXPECT_EQ against NaN would always fail.
  EXPECT_TRUE(std::isnan(fresh.m_monoMz));
  EXPECT_TRUE(std::isnan(fresh.m_patternFitRt));
  EXPECT_TRUE(std::isnan(fresh.m_compoundRt));
  EXPECT_TRUE(std::isnan(fresh.m_rtInterval.lower) && std::isnan(fresh.m_rtInterval.upper));
  EXPECT_TRUE(std::isnan(fresh.m_mzInterval.lower) && std::isnan(fresh.m_mzInterval.upper));
  EXPECT_TRUE(std::isnan(fresh.m_rtFwhm));
  EXPECT_TRUE(std::isnan(fresh.m_peakIntensity));
  EXPECT_FALSE(fresh.m_mobility || fresh.m_mobInterval || fresh.m_area || fresh.m_monoisotopicComponent);
  EXPECT_FALSE(fresh.m_enforced);
  EXPECT_TRUE(fresh.m_components.empty());
  EXPECT_EQ(fresh.hash(0), 0u);

  ResultFixture f;
  TimsResult r = f.make();
  TimsResult moved = std::move(r);
  EXPECT_EQ(moved.m_components.size(), 2u);
  // The move must leave the source without handles, not with copies of them.
  EXPECT_EQ(r.m_components.size(), 0u);  // NOLINT(bugprone-use-after-move): the moved-from state is specified
}

/// A result cluster with every field set, including peaks, area and member handles.
TimsResult fullCluster(ResultFixture& f) {
  f.params.storeMonoisotopicPeaks = true;
  f.params.reportFineStructure = true;
  f.params.areaIntensity = true;
  f.params.maxIsotopes = 2;
  f.params.fineStructureMassTolerance = 0.1;
  // As in the fine-structure test, the pattern has to start on an input cluster, with charge 1,
  // for peaks to be found within the tolerance.
  f.cluster.m_monoMz = 500.0;
  f.cluster.m_charge = 1;
  f.max->mobInterval = ClosedInterval<float>(0.85f, 0.95f);
  return f.make();
}

TEST(ResultConversion, EachHashBitCoversExactlyItsField) {
  struct Case {
    std::uint32_t bit;
    // Receives the fixture as well, because the member and monoisotopic hashes cover table rows
    // that the result only refers to.
    std::function<void(TimsResult&, ResultFixture&)> change;
  };
  // Each change sets a value that differs from the one fullCluster produces, such as charge -2
  // after 1. The cases for 0x1000 and 0x2000 edit the shared component table: row 0 is a member
  // and row 1 is the monoisotopic row but no member, so each edit reaches only one of the two
  // bits. They also show that the hash reads the rows when it is called and not when the cluster
  // is made.
  std::vector<Case> const cases = {
      {0x1, [](TimsResult& r, ResultFixture&) { r.m_charge = -2; }},
      {0x2, [](TimsResult& r, ResultFixture&) { r.m_monoMz += 0.001; }},
      {0x4, [](TimsResult& r, ResultFixture&) { r.m_patternFitRt += 1.0f; }},
      {0x8, [](TimsResult& r, ResultFixture&) { r.m_compoundRt += 1.0f; }},
      {0x10, [](TimsResult& r, ResultFixture&) { r.m_mobility = 0.5f; }},
      {0x20, [](TimsResult& r, ResultFixture&) { r.m_rtInterval.upper += 1.0f; }},
      {0x40, [](TimsResult& r, ResultFixture&) { r.m_mzInterval.lower -= 1.0; }},
      {0x80, [](TimsResult& r, ResultFixture&) { r.m_mobInterval->upper += 0.01f; }},
      {0x100, [](TimsResult& r, ResultFixture&) { r.m_rtFwhm += 1.0f; }},
      {0x200, [](TimsResult& r, ResultFixture&) { r.m_peakIntensity += 1.0f; }},
      {0x400, [](TimsResult& r, ResultFixture&) { r.m_area = 1.0f; }},
      {0x800, [](TimsResult& r, ResultFixture&) { r.m_enforced = false; }},
      {0x1000, [](TimsResult&, ResultFixture& f) { f.components->getRow(0).get<tags::Intensity>() += 1.0f; }},
      {0x2000, [](TimsResult&, ResultFixture& f) { f.components->getRow(1).get<tags::RT>() += 1.0f; }},
      {0x4000, [](TimsResult& r, ResultFixture&) { r.m_monoisotopicPeaks.getColumn<tags::Intensity>()[1] += 1.0f; }},
      {0x8000, [](TimsResult& r, ResultFixture&) { r.m_fineStructurePeaks.getColumn<tags::MZ>()[0] += 0.001; }},
      {0x10000, [](TimsResult& r, ResultFixture&) { r.m_isotopeIntensities[1] += 1.0f; }},
  };
  // The low 17 bits, one for each case above. The map's own bits, from 0x20000 on, start directly
  // above them.
  std::uint32_t constexpr kAll = 0x1FFFFu;
  for (Case const& c : cases) {
    SCOPED_TRACE(c.bit);
    // Has to be rebuilt for each case, since some changes alter the component table and would
    // carry over into the next one.
    ResultFixture f;
    TimsResult r = fullCluster(f);
    // All three values must be taken before the change. For bit 0x1 the last mask is 0x1FFFE, so
    // that hash covers every field except the charge.
    std::uint64_t const onlyBit = r.hash(c.bit), all = r.hash(kAll), allButBit = r.hash(kAll & ~c.bit);
    c.change(r, f);
    EXPECT_NE(r.hash(c.bit), onlyBit);
    EXPECT_NE(r.hash(kAll), all);
    // The counterpart to the two checks above: with its bit masked out, the changed field must
    // have no influence, so no other bit may cover it too.
    EXPECT_EQ(r.hash(kAll & ~c.bit), allButBit);
    EXPECT_EQ(r.hash(0), 0u);
  }
}

TEST(ResultConversion, TheHashCombinesFieldsInOrderAndSkipsAbsentOnes) {
  ResultFixture f;
  TimsResult r = fullCluster(f);
  std::uint64_t expected = 0;
  // The fields enter in ascending order of their bits, starting from 0. The charge is combined as
  // a 32-bit integer, and the mobility as its plain float, not as an optional.
  math::hashCombine(expected, std::int32_t{1});
  math::hashCombine(expected, 500.0);
  math::hashCombine(expected, r.m_mobility.value());
  EXPECT_EQ(r.hash(0x1 | 0x2 | 0x10), expected);

  // Absent optionals contribute nothing, not even a placeholder.
  r.m_mobility.reset();
  r.m_mobInterval.reset();
  r.m_area.reset();
  r.m_monoisotopicComponent.reset();
  // The four bits stand for mobility, mobility interval, area and monoisotopic row, all absent
  // now, so the hash keeps its start value 0.
  EXPECT_EQ(r.hash(0x10 | 0x80 | 0x400 | 0x2000), 0u);
  // The members count as one value: the combination of their row hashes.
  std::uint64_t members = 0;
  // The row hashes are folded in member order, row 2 before row 0, into a value of their own. That
  // value is then combined into the cluster's hash as a single step, so the expected value needs
  // two stages.
  math::hashCombineValue(members, componentHash4D(r.m_components.getRow(0)));
  math::hashCombineValue(members, componentHash4D(r.m_components.getRow(1)));
  std::uint64_t expectedMembers = 0;
  math::hashCombineValue(expectedMembers, members);
  EXPECT_EQ(r.hash(0x1000), expectedMembers);
  TimsResult none;
  std::uint64_t noMembers = 0;
  // An empty member list still combines a 0 into the hash, whereas the empty lists and absent
  // optionals leave it untouched.
  math::hashCombineValue(noMembers, 0);
  EXPECT_EQ(none.hash(0x1000), noMembers) << "no members: the sequence hash 0, combined";
  EXPECT_EQ(none.hash(0x4000 | 0x8000 | 0x10000), 0u) << "empty lists add nothing";
}

TEST(ResultConversion, ComponentRowHashesCoverTheirColumnsInOrder) {
  auto tims = timsComponents(2);
  TimsComponentTable::row_type const& row = tims->getRow(1);
  std::uint64_t expected = 0;
  // The order is index, m/z, retention time, mobility and intensity, then the intervals in m/z,
  // retention time and mobility, lower end before upper. The index goes in as a 64-bit integer, so
  // equal rows at different indices are hashed from different input.
  math::hashCombine(expected, std::uint64_t{1});
  math::hashCombine(expected, 501.0);
  math::hashCombine(expected, row.get<tags::RT>());
  math::hashCombine(expected, row.get<tags::Mobility>());
  math::hashCombine(expected, row.get<tags::Intensity>());
  math::hashCombine(expected, row.get<tags::PeakInterval<tags::MZ>>().lower);
  math::hashCombine(expected, row.get<tags::PeakInterval<tags::MZ>>().upper);
  math::hashCombine(expected, row.get<tags::PeakInterval<tags::RT>>().lower);
  math::hashCombine(expected, row.get<tags::PeakInterval<tags::RT>>().upper);
  math::hashCombine(expected, row.get<tags::PeakInterval<tags::Mobility>>().lower);
  math::hashCombine(expected, row.get<tags::PeakInterval<tags::Mobility>>().upper);
  EXPECT_EQ(componentHash4D({tims, 1}), expected);

  // The table hash folds the row hashes in row order and adds no row count, which is why a table
  // without rows gives 0.
  std::uint64_t table = 0;
  math::hashCombineValue(table, componentHash4D({tims, 0}));
  math::hashCombineValue(table, componentHash4D({tims, 1}));
  EXPECT_EQ(componentTableHash(tims), table);
  EXPECT_EQ(componentTableHash(boost::make_shared<TimsComponentTable>()), 0u);
  EXPECT_EQ(componentTableHash(boost::make_shared<LcmsComponentTable>()), 0u);

  auto lcms = boost::make_shared<LcmsComponentTable>();
  LcmsPeakList const peaks = test::lcmsPeakList({{1.0f, 500.0, 10.0f}, {2.0f, 500.001, 20.0f}});
  lcms->push_back(LcmsComponentTable::row_type(0, 500.0, 1.5f, 20.0f, ClosedInterval<double>(500.0, 500.001),
                                               ClosedInterval<float>(1.0f, 2.0f), peaks));
  std::uint64_t lcmsExpected = 0;
  // Same scheme as the four-dimensional row without mobility and its interval. The literals keep
  // the column types, double for m/z and float for the rest, because the combined value is hashed
  // by type.
  math::hashCombine(lcmsExpected, std::uint64_t{0});
  math::hashCombine(lcmsExpected, 500.0);
  math::hashCombine(lcmsExpected, 1.5f);
  math::hashCombine(lcmsExpected, 20.0f);
  math::hashCombine(lcmsExpected, 500.0);
  math::hashCombine(lcmsExpected, 500.001);
  math::hashCombine(lcmsExpected, 1.0f);
  math::hashCombine(lcmsExpected, 2.0f);
  // The peak list goes in last, as one finished hash.
  math::hashCombineValue(lcmsExpected, peakTableHash(peaks));
  EXPECT_EQ(componentHash3D({lcms, 0}), lcmsExpected);
  // lcmsExpected was computed before this edit, so it stands for the old content, with 20 as the
  // second intensity.
  lcms->getRow(0).get<tags::Peaklist>().getColumn<tags::Intensity>()[1] = 21.0f;
  EXPECT_NE(componentHash3D({lcms, 0}), lcmsExpected) << "the peak list is part of an LC-MS row";

  // Index 2 is the first past the end of the two-row table. The empty handle in the next check has
  // no table at all and is reported with the same wording.
  EXPECT_EQ(messageOf<std::logic_error>([&] { componentHash4D({tims, 2}); }),
            "in componentHash4D: no such component row");
  EXPECT_EQ(messageOf<std::logic_error>([&] { componentHash3D({}); }), "in componentHash3D: no such component row");
}

TEST(ResultConversion, TheMapHashFollowsItsMask) {
  ResultFixture f;
  TimsMap map;
  map.m_clusters.push_back(fullCluster(f));
  // A fresh cluster beside a full one shows that with flags 0 the content does not matter: both
  // hash to 0.
  map.m_clusters.push_back(TimsResult{});
  map.m_componentTable = f.components;

  // Flags 0: every cluster contributes the combination of 0, so only their number counts.
  std::uint64_t twoZeros = 0;
  math::hashCombineValue(twoZeros, 0);
  math::hashCombineValue(twoZeros, 0);
  EXPECT_EQ(map.hash(0), twoZeros);
  TimsMap other;
  other.m_clusters.resize(2);
  // An assignment in only one of the two maps shows that it has no effect without its own bit.
  other.m_assignments[3] = {0, 1};
  EXPECT_EQ(other.hash(0), map.hash(0));
  other.m_clusters.resize(3);
  EXPECT_NE(other.hash(0), map.hash(0));

  // The clusters in order with the same flags.
  std::uint64_t clusters = 0;
  math::hashCombineValue(clusters, map.m_clusters[0].hash(0x3));
  // The fresh cluster's m/z is NaN. The comparison still works because it is between hashes and
  // not between the NaN values.
  math::hashCombineValue(clusters, map.m_clusters[1].hash(0x3));
  EXPECT_EQ(map.hash(0x3), clusters);

  // The component table and the raw peaks only under their bits and when present.
  std::uint64_t withTable = twoZeros;
  math::hashCombineValue(withTable, componentTableHash(f.components));
  EXPECT_EQ(map.hash(0x20000), withTable);
  EXPECT_EQ(map.hash(0x40000), twoZeros) << "no raw peaks";
  map.m_rawPeaks = std::make_shared<FlatClusterContainer>();
  map.m_rawPeaks->append(test::storeTable({{1.0f, 0.9f, 500.0, 10.0f}}));
  std::uint64_t withRaw = twoZeros;
  math::hashCombineValue(withRaw, map.m_rawPeaks->hash());
  EXPECT_EQ(map.hash(0x40000), withRaw);
  // Removes only the map's own pointer; with the bit still set, the hash falls back to that of the
  // clusters alone.
  map.m_componentTable.reset();
  EXPECT_EQ(map.hash(0x20000), twoZeros) << "no component table";
}

TEST(ResultConversion, TheAssignmentHashAddsOneValuePerPrecursorAndIgnoresThePositionsOrder) {
  LcmsMap map;
  map.m_assignments[7] = {2, 0, 5};
  map.m_assignments[9] = {1};
  // The start value is the sum of the positions, which here happens to equal the key; the entry
  // for 9, starting at 1, keeps the two apart.
  std::uint64_t seven = 7;  // 2 + 0 + 5, then the key combined in
  math::hashCombine(seven, std::uint64_t{7});
  std::uint64_t nine = 1;
  math::hashCombine(nine, std::uint64_t{9});
  // The values per precursor are added, so the order in which the map is walked cannot matter.
  // There are no clusters, so nothing else enters the hash.
  EXPECT_EQ(map.hash(0x80000), seven + nine);
  EXPECT_EQ(map.hash(0), 0u) << "without the bit the assignments are not hashed";

  LcmsMap reordered;
  reordered.m_assignments[7] = {5, 2, 0};
  reordered.m_assignments[9] = {1};
  EXPECT_EQ(reordered.hash(0x80000), map.hash(0x80000));
  // The sum for precursor 9 drops from 1 to 0 while its key stays, so the hash must change.
  reordered.m_assignments[9] = {0};
  EXPECT_NE(reordered.hash(0x80000), map.hash(0x80000));
  // Puts entry 9 back, so that the last comparison differs in entry 7 alone, where 5 + 1 = 6
  // replaces 7.
  reordered.m_assignments[9] = {1};
  reordered.m_assignments[7] = {5, 1};
  EXPECT_NE(reordered.hash(0x80000), map.hash(0x80000));
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
