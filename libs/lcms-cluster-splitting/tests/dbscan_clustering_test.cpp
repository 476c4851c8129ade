// DBSCAN with box neighbourhoods on point tables: noise, groups and their numbering, border
// points, the weight test of seeds against the count test of expansion, the normalised mode and
// the parameter check.
#include <lcms-cluster-splitting/dbscan_clustering.hpp>

#include <datastructures/attribute.hpp>
#include <datastructures/table_c.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm::dbscan {
namespace {

using Points = TableC<AttributeList<Attribute<tags::MZ, double>, Attribute<tags::Mobility, float>,
                                    Attribute<tags::RT, float>, Attribute<tags::Intensity, float>>>;

struct P {
  float rt;
  float mobility = 1.0f;
  double mz = 500.0;
  float intensity = 1.0f;
};

Points pointsOf(std::vector<P> const& ps) {
  std::vector<double> mz;
  std::vector<float> mobility, rt, intensity;
  for (P const& p : ps) {
    mz.push_back(p.mz);
    mobility.push_back(p.mobility);
    rt.push_back(p.rt);
    intensity.push_back(p.intensity);
  }
  return Points(std::move(mz), std::move(mobility), std::move(rt), std::move(intensity));
}

struct Settings {
  double minSize = 3;
  double rtEps = 1.0;
  double mobEps = 0.1;
  double mzEps = 0.01;
  double eps = 0;
  bool useIntensities = false;
};

std::vector<int> labelsOf(std::vector<P> const& ps, Settings const& s) {
  Points table = pointsOf(ps);
  DbscanClustering<Points> dbscan;
  dbscan.setParameters(s.eps, s.eps != 0 ? s.eps : s.mzEps, s.eps != 0 ? s.eps : s.mobEps, s.eps != 0 ? s.eps : s.rtEps,
                       s.minSize);
  dbscan.fit(table, s.eps != 0, s.useIntensities);
  return dbscan.getLabels();
}

TEST(DbscanClustering, GroupsNoiseAndBorders) {
  struct Case {
    char const* what;
    std::vector<P> points;
    Settings settings;
    std::vector<int> expected;
  };
  // Two groups of four along RT (0 .. 1.5 and 3.5 .. 5) joined by a border point at 2.5 that
  // has only three neighbours: with minSize 4 it is no core point.
  std::vector<P> const groupA = {{0.0f}, {0.5f}, {1.0f}, {1.5f}};
  std::vector<P> const groupB = {{3.5f}, {4.0f}, {4.5f}, {5.0f}};
  auto concat = [](std::vector<std::vector<P>> parts) {
    std::vector<P> all;
    for (auto const& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  Settings four;
  four.minSize = 4;
  Settings one;
  one.minSize = 1;
  Case const cases[] = {
      {"no points", {}, {}, {}},
      {"isolated points are noise", {{0.0f}, {5.0f}, {10.0f}}, {}, {-1, -1, -1}},
      {"three within the box form a group; the box is closed", {{0.0f}, {1.0f}, {2.0f}, {7.0f}}, {}, {0, 0, 0, -1}},
      {"the box is a box: m/z and mobility limit it too",
       {{0.0f}, {0.5f}, {1.0f, 1.0f, 500.02}, {1.0f, 1.2f, 500.0}},
       {},
       {-1, -1, -1, -1}},
      {"minSize 1: every isolated point is a group of its own, numbered in row order",
       {{5.0f}, {0.0f}, {10.0f}},
       one,
       {0, 1, 2}},
      {"the border point joins the first group reached: A", concat({groupA, {{2.5f}}, groupB}), four,
       {0, 0, 0, 0, 0, 1, 1, 1, 1}},
      {"a noise seed joins the group found first: B, whose seed comes first",
       concat({{{2.5f}}, groupB, groupA}),
       four,
       {0, 0, 0, 0, 0, 1, 1, 1, 1}},
  };
  for (auto const& c : cases) EXPECT_EQ(labelsOf(c.points, c.settings), c.expected) << c.what;
}

TEST(DbscanClustering, SeedsAreWeighedButExpansionCounts) {
  Settings weighed;
  weighed.useIntensities = true;
  // A bright seed at 0 starts a group; dim points at 1, 1.5 and 2 each have at least three
  // neighbours and so extend it to the dim point at 3, which no weighed test would reach.
  std::vector<P> const chain = {{0.0f, 1.0f, 500.0, 10.0f},
                                {1.0f, 1.0f, 500.0, 0.1f},
                                {1.5f, 1.0f, 500.0, 0.1f},
                                {2.0f, 1.0f, 500.0, 0.1f},
                                {3.0f, 1.0f, 500.0, 0.1f}};
  EXPECT_EQ(labelsOf(chain, weighed), (std::vector<int>{0, 0, 0, 0, 0}));
  // A dense group of dim points never passes the weighed seed test; counted, it does.
  std::vector<P> const dim = {{0.0f, 1.0f, 500.0, 0.5f}, {0.2f, 1.0f, 500.0, 0.5f}, {0.4f, 1.0f, 500.0, 0.5f},
                              {0.6f, 1.0f, 500.0, 0.5f}};
  EXPECT_EQ(labelsOf(dim, weighed), (std::vector<int>{-1, -1, -1, -1}));
  EXPECT_EQ(labelsOf(dim, Settings{}), (std::vector<int>{0, 0, 0, 0}));
  // A single bright peak is a group of its own.
  EXPECT_EQ(labelsOf({{0.0f, 1.0f, 500.0, 5.0f}, {9.0f}}, weighed), (std::vector<int>{0, -1}));
}

TEST(DbscanClustering, NormalisedModeStandardisesTheColumnsInPlace) {
  // One frame (RT all 7), one mobility: both columns become 0; m/z becomes about -1 and +1.
  Points table = pointsOf({{7.0f, 1.0f, 100.0}, {7.0f, 1.0f, 100.01}, {7.0f, 1.0f, 200.0}, {7.0f, 1.0f, 200.01}});
  DbscanClustering<Points> dbscan;
  dbscan.setParameters(0.5, 0.5, 0.5, 0.5, 2);
  dbscan.fit(table, true, false);
  EXPECT_EQ(dbscan.getLabels(), (std::vector<int>{0, 0, 1, 1}));
  EXPECT_THAT(table.getColumn<tags::RT>(), ::testing::Each(0.0f));
  EXPECT_THAT(table.getColumn<tags::Mobility>(), ::testing::Each(0.0f));
  auto const& mz = table.getColumn<tags::MZ>();
  double const mean = 150.005;
  double const sd = std::sqrt((2 * 50.005 * 50.005 + 2 * 49.995 * 49.995) / 4);
  EXPECT_NEAR(mz[0], (100.0 - mean) / sd, 1e-12);
  EXPECT_NEAR(mz[3], (200.01 - mean) / sd, 1e-12);
  // The same points in raw units with the same half-width are one group.
  Points raw = pointsOf({{7.0f, 1.0f, 100.0}, {7.0f, 1.0f, 100.01}, {7.0f, 1.0f, 100.4}, {7.0f, 1.0f, 100.8}});
  DbscanClustering<Points> plain;
  plain.setParameters(0, 0.5, 0.5, 0.5, 2);
  plain.fit(raw, false, false);
  EXPECT_EQ(plain.getLabels(), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(raw.getColumn<tags::MZ>()[2], 100.4);
}

TEST(DbscanClustering, ParametersMustAllowANeighbourhood) {
  struct Case {
    double eps;
    double mzEps;
    double minSize;
    bool fails;
  };
  for (Case const c : {Case{0, 0, 3, true}, Case{0, 0.01, 0, true}, Case{0.5, 0, 3, false}, Case{0, 0.01, 3, false}}) {
    Points table = pointsOf({{0.0f}});
    DbscanClustering<Points> dbscan;
    dbscan.setParameters(c.eps, c.mzEps, 3.0, 2.0, c.minSize);
    if (c.fails) {
      try {
        dbscan.fit(table, false, false);
        ADD_FAILURE() << "accepted eps " << c.eps << ", mzEps " << c.mzEps << ", minSize " << c.minSize;
      } catch (std::runtime_error const& e) {
        EXPECT_STREQ(e.what(), "DbscanClustering::fit(): Parameters not set");
      }
    } else {
      EXPECT_NO_THROW(dbscan.fit(table, false, false));
    }
  }
  // A fresh object has all half-widths 0.
  Points table = pointsOf({{0.0f}});
  EXPECT_THROW(DbscanClustering<Points>().fit(table, false, false), std::runtime_error);
}

}  // namespace
}  // namespace qarn::algorithm::dbscan
