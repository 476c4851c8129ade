// The result of a deisotoping run: result clusters made of isotope clusters, the area interval,
// and the content hashes under their masks.
#include <cluster-deisotoping/isotope_cluster_base.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>
#include <cluster-deisotoping/result/deisotoped_cluster_map.hpp>

#include "deisotoping2015_test_support.hpp"

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

/// A member whose chromatogram interval and area are fixed and recorded.
class AreaCluster : public test::FixedCluster {
public:
  using FixedCluster::FixedCluster;
  // The interval ends at 11, short of the fixture's compound retention time of 12, so that the
  // widening shows in the recorded argument.
  ClosedInterval<float> getChromatogramInterval(float, float, ClosedInterval<float>*) const override {
    return {9.0f, 11.0f};
  }
  std::optional<ClosedInterval<float>> getMobilogramInterval(float, float) const override { return mobilogram; }
  // Keeps the intervals it is handed, for the tests to inspect afterwards, and returns a constant
  // that does not depend on them.
  double getAreaIntensity(ClosedInterval<float> const& rt, std::optional<ClosedInterval<float>> const& mob,
                          bool) const override {
    areaRt = rt;
    areaMob = mob;
    return 1234.5;
  }
  // What getMobilogramInterval answers; empty unless a test sets it.
  std::optional<ClosedInterval<float>> mobilogram;
  // Mutable because the recording happens in a const method. Each call overwrites the values, so
  // they describe the latest one.
  mutable ClosedInterval<float> areaRt;
  mutable std::optional<ClosedInterval<float>> areaMob;
};

// A stand-alone isotope cluster whose isotopes are the list a test assigns; comparison, overlap
// and printing are inert.
class Members : public IsotopeClusterBase {
public:
  void print(std::shared_ptr<InputDataBase const> const&, std::ostream&, int) override {}
  // Takes the first member as the most intense without comparing intensities, so a test must list
  // that one first. Its id is used as an index into the input's clusters, and an empty list gives
  // null.
  PeakCluster const* getMaxIsotope(std::shared_ptr<InputDataBase const> const& input) const override {
    return members.empty() ? nullptr : input->clusters[members.front().id];
  }
  std::vector<SimpleIsotope> getIsotopes() override { return members; }
  bool betterThan(IsotopeClusterBase const&, DeisotopingParameters const&, std::ostream*, int) override { return false; }
  void computeOverlap(IsotopeClusterBase const&, double&, double&) override {}
  std::vector<SimpleIsotope> members;
};

// One isotope cluster of three members with its input and component table. The numbers 0 to 2
// serve at once as position in the input, row of the table and member id, so the three must be
// filled in the same order.
struct Fixture {
  Fixture() {
    for (int i = 0; i < 3; ++i) {
      auto c = std::make_unique<AreaCluster>(500.0 + i, 100.0f, Point2D{10.0f, std::nullopt}, Point2D2{500.0 + i, 100.0f});
      // The raw pointer has to be taken before the move below, which leaves `c` null.
      clusters.push_back(c.get());
      input->add(std::move(c));
      table->push_back(LcmsComponentTable::row_type(static_cast<std::uint64_t>(i), 500.0 + i, 10.0f, 100.0f,
                                                    ClosedInterval<double>{500.0 + i, 500.0 + i},
                                                    ClosedInterval<float>{9.0f, 11.0f}, LcmsPeakList{}));
    }
    cluster.m_charge = -2;
    cluster.m_monoMz = 500.0;
    cluster.m_patternFitRt = 10.0f;
    // Lies beyond the 11 at which the members' chromatogram interval ends.
    cluster.m_compoundRt = 12.0f;
    cluster.m_rtInterval = {9.0f, 12.0f};
    cluster.m_mzInterval = {500.0, 502.0};
    cluster.m_rtFwhm = 1.5f;
    cluster.m_peakIntensity = 100.0f;
    cluster.m_enforced = true;
    cluster.m_monoisotopicComponent = 0;
    // The intensities fall from 100 to 20 while the input clusters are all built with 100, so a
    // result holding 60 and 20 must have read them from this list.
    cluster.members = {{0, true, 100.0f}, {1, false, 60.0f}, {2, false, 20.0f}};
  }
  std::shared_ptr<test::FixedInput> input = std::make_shared<test::FixedInput>();
  boost::shared_ptr<LcmsComponentTable> table = boost::make_shared<LcmsComponentTable>();
  // Non-owning views for reading the recorded intervals; the clusters were handed over to `input`.
  std::vector<AreaCluster*> clusters;
  Members cluster;
  DeisotopingParameters params;
};

TEST(DeisotopingResult, AResultClusterCopiesEveryFieldAndReferencesTheComponentRows) {
  Fixture f;
  auto const r = makeLcmsIsotopeCluster<LcmsInputClusterTable>(f.cluster, f.input, f.table, f.params);
  EXPECT_EQ(r.m_charge, -2);
  EXPECT_EQ(r.m_monoMz, 500.0);
  EXPECT_EQ(r.m_patternFitRt, 10.0f);
  EXPECT_EQ(r.m_compoundRt, 12.0f);
  EXPECT_FALSE(r.m_mobility);
  EXPECT_EQ(r.m_rtInterval, (ClosedInterval<float>{9.0f, 12.0f}));
  EXPECT_EQ(r.m_mzInterval, (ClosedInterval<double>{500.0, 502.0}));
  EXPECT_FALSE(r.m_mobInterval);
  EXPECT_EQ(r.m_rtFwhm, 1.5f);
  EXPECT_EQ(r.m_peakIntensity, 100.0f);
  EXPECT_TRUE(r.m_enforced);
  // The fixture leaves areaIntensity at its default, and no area is computed then.
  EXPECT_FALSE(r.m_area);
  ASSERT_EQ(r.m_components.size(), 3u);
  EXPECT_EQ(r.m_components.getRow(2).getIndex(), 2u);
  // The row refers to the very table passed in, not to a copy of it.
  EXPECT_EQ(r.m_components.getRow(2).getTable(), f.table);
  EXPECT_EQ(r.m_isotopeIntensities, (std::vector<float>{100.0f, 60.0f, 20.0f}));
  ASSERT_TRUE(r.m_monoisotopicComponent);
  EXPECT_EQ(r.m_monoisotopicComponent->getIndex(), 0u);
  EXPECT_EQ(r.m_monoisotopicPeaks.size(), 0u);
  EXPECT_EQ(r.m_fineStructurePeaks.size(), 0u);
}

TEST(DeisotopingResult, TheAreaIntervalIsWidenedToTheCompoundRetentionTime) {
  Fixture f;
  f.params.areaIntensity = true;
  auto const r = makeLcmsIsotopeCluster<LcmsInputClusterTable>(f.cluster, f.input, f.table, f.params);
  ASSERT_TRUE(r.m_area);
  EXPECT_FLOAT_EQ(*r.m_area, 1234.5f);
  // The member's interval of 9 to 11 has its upper end moved to the compound retention time of 12;
  // the lower end stays.
  EXPECT_EQ(f.clusters[0]->areaRt, (ClosedInterval<float>{9.0f, 12.0f}));
  EXPECT_FALSE(f.clusters[0]->areaMob);
  // With a mobility: the member's mobilogram interval widened to it; without interval, none.
  f.cluster.m_mobility = 1.2f;
  f.clusters[0]->mobilogram = ClosedInterval<float>{0.9f, 1.0f};
  // The returned cluster is dropped, since what matters is the interval recorded in the member.
  // The mobility of 1.2 lies above the mobilogram interval of 0.9 to 1.0, so its upper end moves
  // to 1.2.
  makeLcmsIsotopeCluster<LcmsInputClusterTable>(f.cluster, f.input, f.table, f.params);
  EXPECT_EQ(f.clusters[0]->areaMob, (std::optional<ClosedInterval<float>>{ClosedInterval<float>{0.9f, 1.2f}}));
  // Without mobility: the member's interval as it is.
  f.cluster.m_mobility.reset();
  makeLcmsIsotopeCluster<LcmsInputClusterTable>(f.cluster, f.input, f.table, f.params);
  EXPECT_EQ(f.clusters[0]->areaMob, (std::optional<ClosedInterval<float>>{ClosedInterval<float>{0.9f, 1.0f}}));
  // No most intense member.
  f.cluster.members.clear();
  // With the list empty, getMaxIsotope returns null, and this has to end in an exception rather
  // than a result without an area.
  EXPECT_THROW(makeLcmsIsotopeCluster<LcmsInputClusterTable>(f.cluster, f.input, f.table, f.params), std::logic_error);
}

TEST(DeisotopingResult, HashMasksSelectFieldsAndTheAssignmentsHashIgnoresTheOrderOfPositions) {
  Fixture f;
  auto const r = makeLcmsIsotopeCluster<LcmsInputClusterTable>(f.cluster, f.input, f.table, f.params);
  EXPECT_EQ(r.hash(0), 0u);
  EXPECT_NE(r.hash(0x1), 0u);
  // A selected field without a value adds nothing, so the hash equals that of the empty mask.
  EXPECT_EQ(r.hash(0x10), 0u);   // no mobility
  EXPECT_EQ(r.hash(0x400), 0u);  // no area
  EXPECT_NE(r.hash(0x1000), r.hash(0x2000));

  DeisotopedClusterMap<LcmsInputClusterTable> a, b;
  a.m_clusters.push_back(makeLcmsIsotopeCluster<LcmsInputClusterTable>(f.cluster, f.input, f.table, f.params));
  a.m_clusters.push_back(makeLcmsIsotopeCluster<LcmsInputClusterTable>(f.cluster, f.input, f.table, f.params));
  b.m_clusters.push_back(makeLcmsIsotopeCluster<LcmsInputClusterTable>(f.cluster, f.input, f.table, f.params));
  // The charge is the one difference between the two maps (3 against -2). Mask 0 therefore cannot
  // tell them apart, while bit 0x1 can.
  b.m_clusters.front().m_charge = 3;
  b.m_clusters.push_back(makeLcmsIsotopeCluster<LcmsInputClusterTable>(f.cluster, f.input, f.table, f.params));
  EXPECT_EQ(a.hash(0), b.hash(0));  // flags 0: only the number of clusters counts
  EXPECT_NE(a.hash(0x1), b.hash(0x1));
  a.m_assignments = {{7, {0, 1}}, {9, {1}}};
  b.m_assignments = {{7, {1, 0}}, {9, {1}}};
  // The first clusters still differ in charge, but this mask does not select it. The positions of
  // key 7 are listed as 0, 1 and as 1, 0 and count as the same set.
  EXPECT_EQ(a.hash(0x80000), b.hash(0x80000));
  // Now key 9 points at another position, a change of content rather than of order, which the hash
  // must show.
  b.m_assignments[9] = {0};
  EXPECT_NE(a.hash(0x80000), b.hash(0x80000));
  a.m_componentTable = f.table;
  // The same map is hashed under two masks, so the difference comes from the table selected by
  // 0x20000.
  EXPECT_NE(a.hash(0x20000), a.hash(0));
  // A null table is accepted and hashes to 0.
  EXPECT_EQ(componentTableHash(boost::shared_ptr<LcmsComponentTable>()), 0u);
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
