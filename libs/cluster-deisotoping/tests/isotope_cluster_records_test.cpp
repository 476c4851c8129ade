// The records made from an isotope cluster and the input data: plot records of its members, the
// chromatogram of its monoisotopic member, the fine-structure peaks around its isotope positions
// and the record of the auto-MS/MS selection, over raster clusters and over string clusters.
#include <cluster-deisotoping/input/input_data.hpp>
#include <cluster-deisotoping/isotope_cluster_base.hpp>
#include <cluster-deisotoping/parameters/deisotoping_parameters.hpp>

#include "input_test_support.hpp"
#include "parameter_test_support.hpp"
#include "raster_cluster_test_support.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

using test::ClusterSpec;
using test::messageOf;
using test::RasterClusterFixture;

/// An isotope cluster whose members a test sets.
class TestIsotopeCluster : public IsotopeClusterBase {
public:
  void print(std::shared_ptr<InputDataBase const> const&, std::ostream&, int) override {}
  PeakCluster const* getMaxIsotope(std::shared_ptr<InputDataBase const> const&) const override { return nullptr; }
  // Returns a copy of the list, so a test can reassign members between two record calls and the
  // next call sees the new list.
  std::vector<SimpleIsotope> getIsotopes() override { return members; }
  bool betterThan(IsotopeClusterBase const&, DeisotopingParameters const&, std::ostream*, int) override { return false; }
  void computeOverlap(IsotopeClusterBase const&, double&, double&) override {}

  // Each entry is an index into the input's clusters, a flag and the member's own intensity. The
  // index is not checked here, so a test can name a cluster that does not exist.
  std::vector<SimpleIsotope> members;
};

/// One point query as the input received it.
struct PointQuery {
  Point2D point;
  float tolerance;
  ClosedInterval<double> mz;
  // Compares the interval bounds as exact doubles, so an expected query has to be computed with
  // the same arithmetic as the tested code, not typed in as rounded decimals.
  bool operator==(PointQuery const&) const = default;
};

/// Input data over given clusters whose point query answers from a list of peaks (every peak
/// whose m/z lies in the interval, in list order) and records the queries.
class FakeInput : public InputDataBase {
public:
  struct Peak {
    std::uint64_t cluster;
    double mz;
    float intensity;
  };

  std::size_t size() const override { return clusters.size(); }
  std::vector<std::uint64_t> getIntersecting(Box3D const&) const override { return {}; }
  std::vector<std::pair<std::uint64_t, Point2D2>> getIntersecting(Point2D const& point, float tolerance,
                                                                  ClosedInterval<double> const& mz) const override {
    // Recorded before the peaks are filtered, so a query that finds nothing still shows up in the
    // list.
    queries.push_back({point, tolerance, mz});
    std::vector<std::pair<std::uint64_t, Point2D2>> found;
    // Only m/z decides here; the point and the tolerance are recorded but do not filter. A peak
    // inside two overlapping windows is therefore returned by both queries.
    for (Peak const& p : peaks)
      if (mz.contains(p.mz)) found.push_back({p.cluster, Point2D2{p.mz, p.intensity}});
    return found;
  }
  std::vector<std::uint64_t> getWithin(Box3D const&) const override { return {}; }
  void buildBoxTree(qarn::mavo::IAlgorithmCallback const*) override {}
  void buildPointTree(qarn::mavo::IAlgorithmCallback const*) override {}
  Box3D getWindow(PrecursorInfo const&, float) const override { return {}; }
  bool hasMobility() const override { return true; }

  std::vector<Peak> peaks;
  // Mutable because the point query that appends to it is const in the interface. It grows until a
  // test clears it.
  mutable std::vector<PointQuery> queries;
};

// Builds a raster with one m/z offset for all of its points. The intensity rows must not be empty,
// because the width of the offset grid is taken from the first row.
ClusterSpec at(std::uint64_t rtOffset, std::uint64_t mobOffset, float mzOffset, test::Rows intensity) {
  ClusterSpec spec;
  spec.intensity = std::move(intensity);
  // Reads the shape from spec.intensity, since the parameter has already been moved from.
  spec.mzOffset = test::Rows(spec.intensity.size(), std::vector<float>(spec.intensity.front().size(), mzOffset));
  spec.rtOffset = rtOffset;
  spec.mobOffset = mobOffset;
  return spec;
}

/// Three raster clusters at m/z 500, 500.5 and 501 in an input.
struct RecordsFixture : RasterClusterFixture {
  // Owns the rasters that the input refers to by pointer. Growing this vector later could move
  // them and leave the input with dangling pointers.
  std::vector<RasterCluster> owned;
  std::shared_ptr<FakeInput> input = std::make_shared<FakeInput>();
  TestIsotopeCluster cluster;

  RecordsFixture() {
    owned.push_back(pooled(at(0, 0, 0.0f, {{10, 20}, {40, 30}})));      // rows 0..1: rt (0.5, 2.5]
    owned.push_back(pooled(at(2, 1, 0.5f, {{5}, {15}, {10}})));         // rows 2..4: rt (2.5, 5.5]
    owned.push_back(pooled(at(1, 0, 1.0f, {{1, 2, 3}})));               // row 1: rt (1.5, 2.5]
    // The addresses are taken only after the last push_back, when the vector no longer
    // reallocates.
    for (RasterCluster& c : owned) input->clusters.push_back(&c);
    cluster.m_charge = 2;
    cluster.m_monoMz = 500.0;
    // Differs from the compound retention time below, so a test can tell which of the two a record
    // has taken.
    cluster.m_patternFitRt = 2.5f;
    cluster.m_compoundRt = 3.0f;
    cluster.m_error = 0.25f;
    cluster.m_rtInterval = ClosedInterval<float>(1.5f, 4.5f);
    cluster.m_mobility = 0.9f;
    cluster.m_mobInterval = ClosedInterval<float>(0.6f, 1.2f);
    cluster.m_id = 42;
  }
  std::shared_ptr<InputDataBase const> in() const { return input; }
};

TEST(IsotopeClusterRecords, ThePlotRecordCopiesTheClusterAndEachMemberInMemberOrder) {
  RecordsFixture f;
  // Members out of input order, with flags at positions 1 and 2, separate a position in the member
  // list from a cluster index: the last flagged member is at position 2 but refers to cluster 1.
  f.cluster.members = {{2, false, 10.0f}, {0, true, 20.0f}, {1, true, 30.0f}};
  IsotopeClusterToPlot const plot = f.cluster.makeIsotopeClusterToPlot(f.in());
  EXPECT_EQ(plot.m_rtInterval, ClosedInterval<double>(1.5, 4.5));
  // The outer record carries the compound retention time 3.0, while the connected clusters inside
  // it carry the pattern-fit time 2.5.
  EXPECT_EQ(plot.m_rt, 3.0);
  EXPECT_EQ(plot.m_mz, 500.0);
  EXPECT_EQ(plot.m_error, 0.25);
  EXPECT_EQ(plot.m_id, 42u);
  EXPECT_EQ(plot.m_connected.m_charge, 2);
  EXPECT_EQ(plot.m_connected.m_rt, 2.5) << "the pattern-fit retention time";
  EXPECT_EQ(plot.m_connected.m_flaggedIndex, 2u) << "the last of the flagged members";
  ASSERT_EQ(plot.m_connected.m_clusters.size(), 3u);
  ClusterToPlot const& first = plot.m_connected.m_clusters[0];
  EXPECT_EQ(first.m_rtInterval, ClosedInterval<double>(1.5, 2.5));
  // Cluster 2 has the same m/z offset at all its points, so its interval shrinks to a single
  // value.
  EXPECT_EQ(first.m_mzInterval, ClosedInterval<double>(501.0, 501.0));
  EXPECT_EQ(first.m_mzCentroid, 501.0);
  // The intensity comes from the member entry (10), not from the raster, whose points are 1, 2 and
  // 3.
  EXPECT_EQ(first.m_intensity, 10.0);
  EXPECT_EQ(first.m_clusterId, 2u);
  EXPECT_FALSE(first.m_marked);
  EXPECT_EQ(plot.m_connected.m_clusters[1].m_rtInterval, ClosedInterval<double>(0.5, 2.5));
  EXPECT_EQ(plot.m_connected.m_clusters[2].m_mzCentroid, 500.5);
  EXPECT_EQ(plot.m_connected.m_clusters[2].m_clusterId, 1u);

  f.cluster.members = {{0, false, 1.0f}, {1, false, 1.0f}};
  // An index of 0 stands for no flagged member as well as for a flagged first member; the flagged
  // index alone cannot tell the two apart.
  EXPECT_EQ(f.cluster.makeIsotopeClusterToPlot(f.in()).m_connected.m_flaggedIndex, 0u) << "none flagged";
  f.cluster.members = {};
  ConnectedClustersToPlot const none = f.cluster.makeIsotopeClusterToPlot(f.in()).m_connected;
  EXPECT_TRUE(none.m_clusters.empty());
  EXPECT_EQ(none.m_flaggedIndex, 0u);

  // The free function takes members, retention time and charge directly, without an isotope
  // cluster, and keeps the sign of the charge.
  ConnectedClustersToPlot const hypothesis = makeConnectedClustersToPlot(f.in(), {{1, true, 7.0f}}, 4.0, -3);
  EXPECT_EQ(hypothesis.m_charge, -3);
  EXPECT_EQ(hypothesis.m_rt, 4.0);
  EXPECT_EQ(hypothesis.m_clusters.at(0).m_intensity, 7.0);
  // Index 3 is one past the last of the three input clusters, the smallest index that must be
  // refused.
  EXPECT_EQ(messageOf<std::logic_error>([&] { makeConnectedClustersToPlot(f.in(), {{3, false, 1.0f}}, 4.0, 1); }),
            "in makeConnectedClustersToPlot: no such cluster");
}

TEST(IsotopeClusterRecords, TheMonoisotopicPeaksAreTheChromatogramOfTheMonoisotopicMember) {
  RecordsFixture f;
  EXPECT_EQ(f.cluster.getMonoisotopicPeaks(f.in()).size(), 0u) << "no monoisotopic member";
  // The member list is still empty here: the component is an index straight into the input's
  // clusters and is not looked up among the members.
  f.cluster.m_monoisotopicComponent = 1;
  MonoisotopicPeakTable const peaks = f.cluster.getMonoisotopicPeaks(f.in());
  // Cluster 1 covers rows 2 to 4, and row i lies at retention time i + 1, which gives 3, 4 and 5.
  EXPECT_EQ(peaks.getColumn<tags::RT>(), (std::vector<float>{3, 4, 5}));
  // Codes 21845, 65535, 43690 of the scale 15 / 65535.
  auto const& intensity = peaks.getColumn<tags::Intensity>();
  ASSERT_EQ(intensity.size(), 3u);
  EXPECT_FLOAT_EQ(intensity[0], 5.0f);
  EXPECT_FLOAT_EQ(intensity[1], 15.0f);
  EXPECT_FLOAT_EQ(intensity[2], 10.0f);
  // A component that is set but out of range is an error, unlike an unset one, which gives an
  // empty table.
  f.cluster.m_monoisotopicComponent = 9;
  EXPECT_EQ(messageOf<std::logic_error>([&] { f.cluster.getMonoisotopicPeaks(f.in()); }),
            "in getMonoisotopicPeaks: no such cluster");
}

TEST(IsotopeClusterRecords, FineStructurePeaksAreQueriedAtEveryIsotopePositionAndRepeatedWhereWindowsOverlap) {
  RecordsFixture f;
  f.cluster.m_charge = -2;  // the spacing of charge 2
  // The windows are 499.7 to 500.3, about 500.201 to 500.801 and about 500.703 to 501.303, so
  // 500.26 falls into the first two. The peak at 501.6 lies in none of them but would fall into
  // the window of a fourth position (about 501.204 to 501.804), so it would reveal one query too
  // many.
  f.input->peaks = {{0, 499.9, 1.0f}, {1, 500.26, 2.0f}, {2, 501.0, 3.0f}, {0, 501.6, 4.0f}};
  DeisotopingParameters params;
  params.maxIsotopes = 3;
  params.fineStructureMassTolerance = 0.3;  // more than half the spacing: windows overlap
  params.mobilityTolerance_ = 0.05f;

  FineStructurePeakTable const peaks = f.cluster.getFinestructurePeaks(f.in(), params);
  // Kept as the same expression for all bounds, because the queries are compared exactly. The
  // query point is the compound retention time 3.0 and the mobility 0.9.
  double const step = 1.0025 / 2;
  std::vector<PointQuery> expected;
  for (int i = 0; i < 3; ++i)
    expected.push_back({Point2D{3.0f, 0.9f}, 0.05f, {500.0 + i * step - 0.3, 500.0 + i * step + 0.3}});
  EXPECT_EQ(f.input->queries, expected) << "positions 0, 1 and 2 only";
  // The peaks are appended window by window and duplicates are kept, so 500.26 appears twice, and
  // its intensity 2 as well.
  EXPECT_EQ(peaks.getColumn<tags::MZ>(), (std::vector<double>{499.9, 500.26, 500.26, 501.0}));
  EXPECT_EQ(peaks.getColumn<tags::Intensity>(), (std::vector<float>{1, 2, 2, 3}));

  // The input keeps collecting queries, so the earlier three must go before the check that zero
  // isotopes ask nothing.
  f.input->queries.clear();
  params.maxIsotopes = 0;
  EXPECT_EQ(f.cluster.getFinestructurePeaks(f.in(), params).size(), 0u);
  EXPECT_TRUE(f.input->queries.empty());
}

TEST(IsotopeClusterRecords, IonMobilityInputRefusesFineStructureWithoutMobility) {
  ClusterProcessingParams strings;
  strings.timsRasterClusters = false;
  TimsInputClusterTable const table =
      test::timsTable({{{9, 0.9f, 500.0, 5}, {10, 0.9f, 500.0, 10}, {11, 0.9f, 500.0, 5}}});
  test::RecordingLogger quiet(qarn::logging::Level::INFO);
  auto input = std::make_shared<InputData<Cluster4D>>(&table, nullptr, strings, false, nullptr, quiet.logger);
  // This input is queried by point further down, so its tree is built first; the string input of
  // the auto-MS/MS test is not queried and goes without.
  input->buildBoxTree(nullptr);
  TestIsotopeCluster cluster;
  cluster.m_charge = 1;
  cluster.m_monoMz = 500.0;
  cluster.m_compoundRt = 10.0f;
  cluster.m_mobility = 0.9f;
  DeisotopingParameters params;
  params.maxIsotopes = 2;
  FineStructurePeakTable const found = cluster.getFinestructurePeaks(input, params);
  EXPECT_EQ(found.getColumn<tags::MZ>(), (std::vector<double>{500.0}));
  // The string cluster answers with one peak of its highest intensity, 10, not with the sum 20 of
  // its three points. The second isotope position, near 501.0025, finds nothing.
  EXPECT_EQ(found.getColumn<tags::Intensity>(), (std::vector<float>{10.0f}));

  // Only the mobility is removed, so the failure below comes from the input's own point query, as
  // its text says, and passes through getFinestructurePeaks unchanged.
  cluster.m_mobility.reset();
  EXPECT_EQ(messageOf<std::logic_error>([&] { cluster.getFinestructurePeaks(input, params); }),
            "in InputData<Cluster4D>::getIntersecting: mobility not set");
}

TEST(IsotopeClusterRecords, TheAutoMsmsRecordPointsAtRasterMembersAndNeedsAMobilityInterval) {
  RecordsFixture f;
  f.cluster.members = {{2, false, 1.0f}, {0, true, 1.0f}};
  IsotopeClusterForAutoMsms const record = f.cluster.makeClusterForAutoMsms(f.in());
  // The record holds the addresses of the input's own rasters in member order. It does not own
  // them and must not outlive them.
  EXPECT_EQ(record.m_clusters, (std::vector<RasterCluster const*>{&f.owned[2], &f.owned[0]}));
  EXPECT_EQ(record.m_mobInterval, ClosedInterval<float>(0.6f, 1.2f));
  EXPECT_EQ(record.m_id, 42u);

  f.cluster.members = {};
  EXPECT_TRUE(f.cluster.makeClusterForAutoMsms(f.in()).m_clusters.empty());

  f.cluster.members = {{0, true, 1.0f}};
  // One member is present again, so the missing interval is the only reason left to fail.
  f.cluster.m_mobInterval.reset();
  EXPECT_EQ(messageOf<std::logic_error>([&] { f.cluster.makeClusterForAutoMsms(f.in()); }),
            "in makeClusterForSelectAutoMsms: no mobility interval");

  // String clusters are no raster clusters: every member is null.
  ClusterProcessingParams strings;
  strings.timsRasterClusters = false;
  TimsInputClusterTable const table = test::timsTable(
      {{{9, 0.9f, 500.0, 5}, {10, 0.9f, 500.0, 10}}, {{9, 0.8f, 501.0, 5}, {10, 0.8f, 501.0, 10}}});
  test::RecordingLogger quiet(qarn::logging::Level::INFO);
  auto const input = std::make_shared<InputData<Cluster4D> const>(&table, nullptr, strings, false, nullptr, quiet.logger);
  TestIsotopeCluster overStrings;
  overStrings.members = {{0, true, 1.0f}, {1, false, 1.0f}};
  // Set because the record is refused without it, before the null members could be looked at.
  overStrings.m_mobInterval = ClosedInterval<float>(0.7f, 1.0f);
  // A member that is no raster keeps its place as a null pointer, so the list stays as long as the
  // member list and positions still match.
  EXPECT_EQ(overStrings.makeClusterForAutoMsms(input).m_clusters,
            (std::vector<RasterCluster const*>{nullptr, nullptr}));
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
