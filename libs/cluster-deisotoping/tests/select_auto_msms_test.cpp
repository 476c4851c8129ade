// The auto-MS/MS selection among the isotope clusters in a precursor's isolation window: the
// short cuts, the combined mobilogram with candidates sharing mobility, the two end rules of the
// summing ranges, retention times on cell edges, members outside the window, null members, the
// errors and the borrowed mobilogram buffer.
#include <cluster-deisotoping/auto_msms/select_auto_msms.hpp>
#include <cluster-deisotoping/memory/custom_pool.hpp>
#include <cluster-deisotoping/raster/raster_cluster.hpp>

#include "input_test_support.hpp"
#include "parameter_test_support.hpp"
#include "raster_cluster_test_support.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

using Indices = std::vector<std::uint64_t>;
using Level = qarn::logging::Level;
using test::messageOf;

/// Mobility cell k is (0.5 + 0.25 k, 0.75 + 0.25 k]; retention-time cells 0 and 1 are (0.5, 1.5]
/// and (1.5, 2.5].
struct Selection : test::RasterClusterFixture {
  std::deque<RasterCluster> members;
  std::shared_ptr<CustomPool> allocator = std::make_shared<CustomPool>();
  test::RecordingLogger log{Level::TRACE};

  /// A member over retention-time cells 0..1 and mobility cells from `mobOffset`, at m/z `mz`:
  /// row 0 holds the apex (65535, so that codes are intensities), row 1 `values`.
  RasterCluster const* member(std::uint64_t mobOffset, std::vector<float> values, double mz, bool pool = true) {
    test::ClusterSpec spec;
    std::vector<float> apexRow(values.size(), 0.0f);
    apexRow[0] = 65535;
    spec.intensity = {apexRow, values};
    spec.mzOffset = test::Rows(2, std::vector<float>(values.size(), static_cast<float>(mz - 500.0)));
    spec.mobOffset = mobOffset;
    members.push_back(pool ? pooled(spec) : cluster(spec));
    return &members.back();
  }

  static IsotopeClusterForAutoMsms candidate(std::uint64_t id, float lower, float upper,
                                             std::vector<RasterCluster const*> clusters) {
    IsotopeClusterForAutoMsms c;
    c.m_clusters = std::move(clusters);
    c.m_mobInterval = ClosedInterval<float>(lower, upper);
    c.m_id = id;
    return c;
  }

  Indices select(std::vector<IsotopeClusterForAutoMsms> const& candidates, float rt = 2.0f, float minFraction = 0.6f,
                 ClosedInterval<double> window = {499.0, 502.0}, bool traced = false) {
    return selectAutoMsms(candidates, window, rt, minFraction, allocator, log.logger, traced);
  }

  /// The messages of the log lines, without time, thread, level and logger name.
  std::vector<std::string> messages() const {
    std::string const name = "test.deisotoping.input: ";
    std::vector<std::string> out;
    for (std::string line : log.lines()) {
      line = line.substr(line.find(name) + name.size());
      if (!line.empty() && line.back() == '\n') line.pop_back();
      out.push_back(line);
    }
    return out;
  }

  bool buffersBack() const {
    for (CustomPool::Chunk const& chunk : allocator->chunks())
      if (!chunk.available) return false;
    return true;
  }
};

/// A: a major member over cells 4..8 at m/z 500; B: a minor member over cells 5..7 at 500.5; C: a
/// member over cells 20..22 at 501 whose signal lies in the cell of its candidate's upper bound
/// only; D: A's member again with an interval beyond every member's cells.
std::vector<IsotopeClusterForAutoMsms> sharedMobility(Selection& s) {
  RasterCluster const* a = s.member(4, {100, 1000, 5000, 1000, 100}, 500.0);
  RasterCluster const* b = s.member(5, {50, 500, 50}, 500.5);
  RasterCluster const* c = s.member(20, {0, 0, 3000}, 501.0);
  return {Selection::candidate(1, 1.6f, 2.7f, {a}), Selection::candidate(2, 1.8f, 2.4f, {b}),
          Selection::candidate(3, 5.6f, 6.1f, {c}), Selection::candidate(4, 0.6f, 9.0f, {a})};
}

TEST(SelectAutoMsms, ShortCutsReadNoMember) {
  Selection s;
  // Float images would fail if they were read; these members are also outside window and time.
  RasterCluster const* unread = s.member(4, {1, 2}, 900.0, false);
  EXPECT_EQ(s.select({}), Indices{});
  EXPECT_EQ(s.select({Selection::candidate(5, 1.0f, 2.0f, {unread})}), Indices{0});
  EXPECT_EQ(s.select({Selection::candidate(5, 1.0f, 2.0f, {unread}), Selection::candidate(6, 2.1f, 3.0f, {unread})}),
            (Indices{0, 1}));
  EXPECT_EQ(s.select({Selection::candidate(5, 2.1f, 3.0f, {unread}), Selection::candidate(6, 1.0f, 2.0f, {unread})},
                     2.0f, 0.6f, {499.0, 502.0}, true),
            (Indices{0, 1}));
  EXPECT_EQ(s.messages(), (std::vector<std::string>{"   => assign 5", "   => assign 6"}));
  EXPECT_TRUE(s.allocator->chunks().empty()) << "nothing borrowed";
}

TEST(SelectAutoMsms, TwoCandidatesTouchingAtOneBoundGoThroughTheFullDecision) {
  Selection s;
  RasterCluster const* big = s.member(2, {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000}, 500.0);  // cells 2..10
  RasterCluster const* small = s.member(6, {10, 10, 10, 10}, 500.5);                                    // cells 6..9
  EXPECT_EQ(s.select({Selection::candidate(1, 1.0f, 2.0f, {big}), Selection::candidate(2, 2.0f, 3.0f, {small})}),
            Indices{0});
}

TEST(SelectAutoMsms, TheCombinedMobilogramKeepsTheLargestMemberPerCellAndTheEndRulesDiffer) {
  Selection s;
  std::vector<IsotopeClusterForAutoMsms> const candidates = sharedMobility(s);
  EXPECT_EQ(s.select(candidates, 2.0f, 0.6f, {499.0, 502.0}, true), (Indices{0, 2, 3}));
  // A: its member sum includes cell 8, which holds A's upper bound (7200); the mobilogram's sum
  // stops before it (7100). B: its minor member against A's major one in cells 5 and 6. C: a
  // positive intensity over a sum of 0. D: clipped to the member's cells and to the mobilogram.
  EXPECT_EQ(s.messages(), (std::vector<std::string>{"   associated with this precursor (cluster|intensity|sum-intensity):",
                                                     "   1 | 7200 | 7100 => assign", "   2 | 600 | 6000",
                                                     "   3 | 3000 | 0 => assign", "   4 | 7200 | 10200 => assign"}));
  EXPECT_TRUE(s.buffersBack());
  EXPECT_EQ(s.allocator->chunks().size(), 1u);
  EXPECT_EQ(s.allocator->chunks()[0].size, 19u * sizeof(float)) << "cells 4 to 22";
}

TEST(SelectAutoMsms, ARetentionTimeSelectsTheRowWhoseCellHoldsItOpenBelow) {
  Selection s;
  std::vector<IsotopeClusterForAutoMsms> const candidates = sharedMobility(s);
  EXPECT_EQ(s.select(candidates, 2.5f), (Indices{0, 2, 3})) << "the upper edge of the members' last cell";
  EXPECT_EQ(s.select(candidates, 0.5f), Indices{}) << "the lower edge of their first cell: no row, nothing at all";
  // Row 0 holds only the apexes at cells 4 (A, D), 5 (B) and 20 (C): A's and D's sums hold B's.
  EXPECT_EQ(s.select(candidates, 1.5f), (Indices{1, 2})) << "the upper edge of the members' first cell";
}

TEST(SelectAutoMsms, MembersOutsideTheIsolationWindowContributeNothing) {
  Selection s;
  std::vector<IsotopeClusterForAutoMsms> const candidates = sharedMobility(s);
  ClosedInterval<double> const onlyA(499.0, 500.2);
  EXPECT_EQ(s.select(candidates, 2.0f, 0.6f, onlyA), (Indices{0, 3}));
  // B has intensity 0 over A's cells: selected only when nothing is asked of it; C has 0 over 0.
  EXPECT_EQ(s.select(candidates, 2.0f, 0.0f, onlyA), (Indices{0, 1, 3}));
}

TEST(SelectAutoMsms, NullMembersAreSkipped) {
  Selection s;
  RasterCluster const* a = s.member(4, {100, 1000, 5000, 1000, 100}, 500.0);
  RasterCluster const* b = s.member(5, {50, 500, 50}, 500.5);
  EXPECT_EQ(s.select({Selection::candidate(1, 1.6f, 2.7f, {nullptr, a}), Selection::candidate(2, 1.8f, 2.4f, {b}),
                      Selection::candidate(3, 1.6f, 2.7f, {nullptr, nullptr})}),
            Indices{0});
  EXPECT_EQ(s.select({Selection::candidate(1, 1.6f, 2.7f, {a}), Selection::candidate(2, 1.8f, 2.4f, {nullptr})},
                     2.0f, 0.6f, {499.0, 502.0}),
            Indices{0})
      << "the grid comes from a raster member, not from the last candidate's null one";
  EXPECT_EQ(s.select({Selection::candidate(1, 1.6f, 2.7f, {nullptr}), Selection::candidate(2, 1.8f, 2.4f, {nullptr}),
                      Selection::candidate(3, 5.0f, 6.0f, {})}),
            Indices{})
      << "no raster member anywhere";
  EXPECT_TRUE(s.buffersBack());
}

TEST(SelectAutoMsms, LogicErrorsLeaveTheBorrowedBufferReturned) {
  Selection s;
  RasterCluster const* a = s.member(4, {100, 1000, 5000, 1000, 100}, 500.0);
  RasterCluster const* floating = s.member(4, {1, 2, 3}, 500.0, false);
  IsotopeClusterForAutoMsms const other = Selection::candidate(9, 5.0f, 6.0f, {});
  struct Case {
    std::vector<IsotopeClusterForAutoMsms> candidates;
    std::string message;
  };
  std::vector<Case> const cases = {
      {{Selection::candidate(1, 1.6f, 2.7f, {a, floating}), other, other}, "wrong image type in getIntensIntType"},
      {{Selection::candidate(1, 2.4f, 1.8f, {a}), other, other}, "bad mobility index"},
      {{Selection::candidate(1, 1.6f, 2.7f, {a}), Selection::candidate(2, 2.4f, 1.8f, {}), other},
       "bad mobility index [2]"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(messageOf<std::logic_error>([&] { s.select(c.candidates); }), c.message);
    EXPECT_FALSE(s.allocator->chunks().empty());
    EXPECT_TRUE(s.buffersBack());
  }
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
