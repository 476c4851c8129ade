// The release of an LC-MS component table: its last owner frees the rows' peak lists on the
// task pool and drops the table; while another owner holds the table, it stays as it was.
#include <cluster-deisotoping/node/deferred_release.hpp>
#include <cluster-deisotoping/result/component_table_release.hpp>
#include <cluster-deisotoping/result/deisotoped_cluster_map.hpp>

#include <boost/make_shared.hpp>
#include <boost/weak_ptr.hpp>
#include <gtest/gtest.h>

#include <oneapi/tbb/global_control.h>
#include <oneapi/tbb/task_arena.h>

#include <memory>

#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

namespace tags = qarn::algorithm::tags;

/// Rows across several tasks of the release, each with a peak list of its own size.
boost::shared_ptr<LcmsComponentTable> makeTable(std::size_t rows) {
  auto table = boost::make_shared<LcmsComponentTable>();
  table->rows().resize(rows);
  for (std::size_t i = 0; i < rows; ++i) {
    std::size_t const n = 1 + i % 5;
    table->rows()[i].get<tags::ID>() = i;
    table->rows()[i].get<tags::Peaklist>() = LcmsPeakList(std::vector<float>(n, 60.0f), std::vector<double>(n, 500.0 + i),
                                                          std::vector<float>(n, 1.0f));
  }
  return table;
}

TEST(ComponentTableRelease, ALastOwnerDropsTheTableAnotherOwnerKeepsItWhole) {
  for (int threads : {1, 8}) {
    SCOPED_TRACE(threads);
    tbb::global_control const parallelism(tbb::global_control::max_allowed_parallelism, threads);
    boost::shared_ptr<LcmsComponentTable> table = makeTable(20000);
    boost::shared_ptr<LcmsComponentTable> kept = table;
    releaseComponentTable(table);
    EXPECT_EQ(table, nullptr);
    ASSERT_EQ(kept.use_count(), 1);
    ASSERT_EQ(kept->size(), 20000u);
    for (std::size_t i = 0; i < kept->size(); i += 997) {
      LcmsPeakList const& peaks = kept->rows()[i].get<tags::Peaklist>();
      ASSERT_EQ(peaks.size(), 1 + i % 5) << i;
      EXPECT_EQ(peaks.getColumn<tags::MZ>().front(), 500.0 + static_cast<double>(i)) << i;
    }
    releaseComponentTable(kept);
    EXPECT_EQ(kept, nullptr);
    boost::shared_ptr<LcmsComponentTable> none;
    releaseComponentTable(none);
    EXPECT_EQ(none, nullptr);
  }
}

TEST(ComponentTableRelease, AResultGoesAfterItsClustersAndLeavesATableOthersHold) {
  boost::shared_ptr<LcmsComponentTable> const shared = makeTable(100);
  {
    DeisotopedClusterMap<LcmsInputClusterTable> result;
    result.m_componentTable = shared;
    DeisotopedClusterMap<LcmsInputClusterTable> moved = std::move(result);
    EXPECT_EQ(shared.use_count(), 2);
  }
  EXPECT_EQ(shared.use_count(), 1);
  EXPECT_EQ(shared->rows()[7].get<tags::Peaklist>().size(), 3u);
}

TEST(ComponentTableRelease, AResultWithAReleaseHandsItsLastTableOverAndTheReleaseFreesIt) {
  for (int threads : {1, 8}) {
    SCOPED_TRACE(threads);
    tbb::task_arena(threads).execute([&] {
      auto later = std::make_shared<DeferredRelease>();
      std::weak_ptr<DeferredRelease> const watch = later;
      boost::weak_ptr<LcmsComponentTable> table;
      {
        DeisotopedClusterMap<LcmsInputClusterTable> result;
        result.m_componentTable = makeTable(20000);
        table = result.m_componentTable;
        result.m_release = later;
      }
      later->wait();
      EXPECT_TRUE(table.expired());
      // A table another owner holds is left as it was, with or without a release.
      boost::shared_ptr<LcmsComponentTable> kept = makeTable(50);
      {
        DeisotopedClusterMap<LcmsInputClusterTable> result;
        result.m_componentTable = kept;
        result.m_release = later;
      }
      later->wait();
      ASSERT_EQ(kept.use_count(), 1);
      EXPECT_EQ(kept->rows()[49].get<tags::Peaklist>().size(), 5u);
      // The result's own handle on the release is gone with it.
      later.reset();
      EXPECT_TRUE(watch.expired());
    });
  }
}

TEST(ComponentTableRelease, TheReleasesOwnerWaitsForATableHandedOver) {
  // The release's owner goes first: its destruction waits for the table.
  boost::weak_ptr<LcmsComponentTable> table;
  tbb::task_arena(8).execute([&] {
    auto later = std::make_shared<DeferredRelease>();
    boost::shared_ptr<LcmsComponentTable> last = makeTable(20000);
    table = last;
    releaseComponentTableLater(last, later.get());
    EXPECT_EQ(last, nullptr);
    later.reset();
    EXPECT_TRUE(table.expired());
  });
  boost::shared_ptr<LcmsComponentTable> none;
  releaseComponentTableLater(none, nullptr);
  EXPECT_EQ(none, nullptr);
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
