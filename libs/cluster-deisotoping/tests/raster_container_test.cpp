// The raster container: clusters stored in its pool with their images, removed one by one,
// destroyed with it, and ordered by apex intensity and sequence number together with the raw-peak
// records of the flat store.
#include <cluster-deisotoping/raster/raster_container.hpp>
#include <cluster-deisotoping/store/flat_cluster_container.hpp>

#include <opencv2/core.hpp>

#include "parameter_test_support.hpp"
#include "raster_cluster_test_support.hpp"

#include <tbb/task_arena.h>
#include <tbb/task_group.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace qarn::algorithm::cluster_deisotoping {
namespace {

using test::ClusterSpec;
using test::messageOf;
using test::RasterClusterFixture;

// One row of two pixels with the apex in the second: single(5, 10) has the pixels 2.5 and 5 and
// the sequence number 10.
ClusterSpec single(float apex, std::uint64_t sequence) {
  ClusterSpec spec;
  spec.intensity = {{apex / 2, apex}};
  spec.sequenceNumber = sequence;
  return spec;
}

/// A flat store with one record per number, whose single peak has that number as intensity.
std::shared_ptr<FlatClusterContainer> flatOf(std::vector<float> const& numbers) {
  auto flat = std::make_shared<FlatClusterContainer>();
  for (float n : numbers) {
    StoreTable peaks;
    peaks.push_back(StoreTable::row_type(1.0f, 1.0f, 500.0, n));
    flat->append(peaks);
  }
  return flat;
}

// Reads only the first peak of each record, which is enough for stores made by `flatOf`. The
// result shows the order the records are in now.
std::vector<float> numbersOf(FlatClusterContainer const& flat) {
  std::vector<float> numbers;
  for (std::size_t i = 0; i < flat.size(); ++i) {
    PackedRange<float> rt, mob, intensity;
    PackedRange<double> mz;
    flat.getRanges(i, rt, mob, mz, intensity);
    numbers.push_back(intensity[0]);
  }
  return numbers;
}

// Dereferences every slot, so the container must hold no cleared slot (a null pointer) when this
// is called.
std::vector<std::uint64_t> sequenceOf(RasterContainer const& container) {
  std::vector<std::uint64_t> order;
  for (RasterCluster const* c : container.clusters()) order.push_back(c->sequenceNumber());
  return order;
}

// Sums the live counts over the pool's blocks. A stored cluster accounts for three: the object
// itself, its intensity image and its m/z image. The expected counts in the tests are built from
// that.
std::uint64_t liveAllocations(MemoryPool const& pool) {
  std::uint64_t live = 0;
  for (MemoryPool::BlockInfo const& block : pool.blocks()) live += block.liveCount;
  return live;
}

// A block covers the half-open range from data to data + capacity, so a pointer just past its end
// does not count as inside.
bool insidePool(MemoryPool const& pool, void const* p) {
  for (MemoryPool::BlockInfo const& block : pool.blocks())
    if (p >= static_cast<void const*>(block.data) && p < static_cast<void const*>(block.data + block.capacity))
      return true;
  return false;
}

TEST(RasterContainer, SortOrdersByApexThenSequenceNumberAndTheFlatRecordsAlongWithTheClusters) {
  RasterClusterFixture f;
  RasterContainer container;
  container.store(f.cluster(single(5, 10)));
  container.store(f.cluster(single(7, 20)));
  container.store(f.cluster(single(5, 30)));
  // The flat numbers equal the sequence numbers of the clusters at the same index, so the same
  // expected list checks both orders after sorting.
  auto const flat = flatOf({10, 20, 30});

  container.sort(flat);
  // The highest apex comes first: 7 (sequence 20). The two clusters of apex 5 tie, and the lower
  // sequence number, 10, goes before 30.
  EXPECT_EQ(sequenceOf(container), (std::vector<std::uint64_t>{20, 10, 30}));
  EXPECT_EQ(numbersOf(*flat), (std::vector<float>{20, 10, 30})) << "record k keeps the peaks of cluster k";

  RasterContainer alone;
  alone.store(f.cluster(single(1, 3)));
  alone.store(f.cluster(single(2, 4)));
  alone.sort(nullptr);
  EXPECT_EQ(sequenceOf(alone), (std::vector<std::uint64_t>{4, 3})) << "without flat store";

  RasterContainer empty;
  auto const none = std::make_shared<FlatClusterContainer>();
  EXPECT_NO_THROW(empty.sort(none));
  EXPECT_EQ(empty.size(), 0u);
  EXPECT_EQ(none->size(), 0u);
}

TEST(RasterContainer, AFlatStoreOfAnotherSizeIsRefusedAfterTheClustersAreOrdered) {
  RasterClusterFixture f;
  RasterContainer container;
  container.store(f.cluster(single(5, 10)));
  container.store(f.cluster(single(7, 20)));
  container.store(f.cluster(single(6, 30)));
  auto const flat = flatOf({10, 20});
  EXPECT_EQ(messageOf<std::logic_error>([&] { container.sort(flat); }), "in reSort: sizes don't match");
  // The apexes 7, 6, 5 belong to the sequence numbers 20, 30, 10. The clusters are therefore
  // already reordered when the exception leaves `sort`, while the flat records keep their old
  // order.
  EXPECT_EQ(sequenceOf(container), (std::vector<std::uint64_t>{20, 30, 10}));
  EXPECT_EQ(numbersOf(*flat), (std::vector<float>{10, 20}));

  // Index 1 refers to the sorted order, so this clears the cluster with sequence number 30. The
  // slot stays behind as null, and sorting refuses it even without a flat store.
  container.remove(1);
  EXPECT_EQ(messageOf<std::logic_error>([&] { container.sort(nullptr); }), "in RasterContainer::sort: empty slot");
}

TEST(RasterContainer, StoredClustersLiveWithTheirImagesInThePoolUntilRemovedOrDestroyed) {
  RasterClusterFixture f;
  // The test holds its own reference to the pool, so the live counts can still be read after the
  // container is gone.
  auto const pool = std::make_shared<MemoryPool>(true);
  {
    RasterContainer container(pool);
    RasterCluster* const whole = container.store(f.cluster(single(8, 1)));
    EXPECT_TRUE(insidePool(*pool, whole));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(whole) % alignof(RasterCluster), 0u);
    EXPECT_TRUE(insidePool(*pool, whole->intensImg().buffer()));
    EXPECT_TRUE(insidePool(*pool, whole->mzImg().buffer()));
    EXPECT_EQ(whole->intensImg().mat.type(), CV_16U);
    EXPECT_EQ(whole->getApexIntensity(), 8.0f);

    // A piece constructed straight in the pool.
    OcvMat labels(1, 2, CV_32S, f.work, 1.0);
    StoreTable peaks;
    peaks.push_back(StoreTable::row_type(1.0f, 1.0f, 500.0, 3.0f));
    // The source is never stored and its images come from the working pool, so it adds nothing to
    // the live allocations counted below.
    RasterCluster const source = f.cluster(single(4, 2));
    RasterCluster* const piece = container.emplace(source, labels, f.work, 1, cv::Rect(0, 0, 2, 1), 0.0f, peaks, 9);
    EXPECT_TRUE(insidePool(*pool, piece));
    EXPECT_EQ(piece->intensImg().mat.type(), CV_16U);
    EXPECT_EQ(container.clusters(), (std::vector<RasterCluster*>{whole, piece}));
    EXPECT_EQ(liveAllocations(*pool), 6u) << "two objects with two images each";

    container.remove(0);
    // Removal nulls the slot without closing the gap, so the piece keeps index 1 and index 2 is
    // the first bad one.
    EXPECT_EQ(container[0], nullptr);
    // An explicit `remove` gives back the object's memory as well as its two images: 6 - 3 = 3.
    EXPECT_EQ(liveAllocations(*pool), 3u);
    EXPECT_NO_THROW(container.remove(0)) << "a cleared slot stays as it is";
    EXPECT_EQ(messageOf<std::logic_error>([&] { container.remove(2); }), "in RasterContainer: bad index");
  }
  // The destructors gave the images back; the object's memory goes with the pool.
  EXPECT_EQ(liveAllocations(*pool), 1u);
}

TEST(RasterContainer, ARangeIsRemovedAsEachOfItsClustersAcrossItsBatchesOfSixtyFour) {
  RasterClusterFixture f;
  auto const pool = std::make_shared<MemoryPool>(true);
  RasterContainer container(pool);
  for (std::uint64_t i = 0; i < 200; ++i) container.store(f.cluster(single(8, i)));
  container.remove(70);
  // The end, 201, is one past the allowed 200. The bounds are checked before anything is
  // destroyed, so the 199 clusters left after removing slot 70 keep their three allocations each.
  EXPECT_EQ(messageOf<std::logic_error>([&] { container.remove(150, 201); }), "in RasterContainer: bad index");
  EXPECT_EQ(liveAllocations(*pool), 3u * 199u) << "a refused range removes nothing";
  // Across two batch borders, with a cleared slot inside; an empty range removes nothing.
  container.remove(10, 150);
  container.remove(5, 5);
  for (std::size_t i = 0; i < 200; ++i)
    EXPECT_EQ(container[i] == nullptr, i >= 10 && i < 150) << "slot " << i;
  // Slots 10 to 149 are gone, 140 in all with slot 70 among them, which leaves 60 clusters.
  EXPECT_EQ(liveAllocations(*pool), 3u * 60u);
  container.remove(0, 200);
  EXPECT_EQ(liveAllocations(*pool), 0u) << "the objects go too; their blocks with the last one";
}

TEST(RasterContainer, ALargeContainerDestroysEveryClusterOnAnyThreadCountAlsoInACancelledGroup) {
  // Large enough to be destroyed on the pool; a loop bound to a cancelled group would skip most
  // clusters, and their images would stay live in the pool.
  RasterClusterFixture f;
  constexpr std::size_t kClusters = 6000;
  for (int threads : {1, 8}) {
    for (bool cancelled : {false, true}) {
      auto const pool = std::make_shared<MemoryPool>(true);
      auto container = std::make_unique<RasterContainer>(pool);
      for (std::size_t i = 0; i < kClusters; ++i) container->store(f.cluster(single(8, i)));
      ASSERT_EQ(liveAllocations(*pool), 3 * kClusters);
      // The arena caps the threads that can join in, so the same destruction runs once with a
      // single thread and once with up to eight.
      tbb::task_arena(threads).execute([&] {
        tbb::task_group group;
        group.run_and_wait([&] {
          if (cancelled) group.cancel();
          // The container is destroyed inside the group's task, after the cancellation, so
          // parallel work started by the destructor could inherit the cancelled context.
          container.reset();
        });
      });
      // Of the 18000 allocations only the 6000 objects' memory still counts; both images of every
      // cluster must have been returned.
      EXPECT_EQ(liveAllocations(*pool), kClusters) << threads << " threads, cancelled " << cancelled;
    }
  }
}

TEST(RasterContainer, KeepOnlyListsTheKeptClustersInPlaceAndDestroysTheOthersOnAnyThreadCount) {
  // Small (destroyed on the calling thread) and large (on the pool, also from a cancelled group);
  // a cleared slot goes whatever its mark.
  RasterClusterFixture f;
  for (std::size_t const n : {std::size_t{10}, std::size_t{6000}}) {
    for (int threads : {1, 8}) {
      for (bool cancelled : {false, true}) {
        auto const pool = std::make_shared<MemoryPool>(true);
        RasterContainer container(pool);
        for (std::uint64_t i = 0; i < n; ++i) container.store(f.cluster(single(8, i)));
        // Slot 1 is cleared although its mark below will be true (1 % 3 is 1), which tests that a
        // null slot is dropped regardless of its mark.
        container.remove(1);
        std::vector<bool> keep(n);
        std::vector<std::uint64_t> expected;
        // The addresses are noted before the call, so the comparison afterwards shows that kept
        // clusters were neither moved nor copied.
        std::vector<RasterCluster const*> kept;
        for (std::size_t i = 0; i < n; ++i) {
          // Every third cluster goes. With n = 10 the marks drop 2, 5 and 8, slot 1 is empty, and
          // 0, 3, 4, 6, 7 and 9 remain.
          keep[i] = i % 3 != 2;
          if (keep[i] && i != 1) {
            expected.push_back(i);
            kept.push_back(container[i]);
          }
        }
        EXPECT_EQ(messageOf<std::logic_error>([&] { container.keepOnly(std::vector<bool>(n + 1, true)); }),
                  "in RasterContainer::keepOnly: sizes don't match");
        ASSERT_EQ(container.size(), n) << "a refused call changes nothing";
        tbb::task_arena(threads).execute([&] {
          tbb::task_group group;
          group.run_and_wait([&] {
            if (cancelled) group.cancel();
            container.keepOnly(keep);
          });
        });
        std::string const where =
            std::to_string(n) + " clusters, " + std::to_string(threads) + " threads, cancelled " + std::to_string(cancelled);
        EXPECT_EQ(sequenceOf(container), expected) << where;
        EXPECT_EQ(std::vector<RasterCluster const*>(container.clusters().begin(), container.clusters().end()), kept)
            << where << ": the kept clusters are the same objects";
        // Unlike the container's destructor, `keepOnly` also gives back the memory of the dropped
        // objects: six kept clusters leave exactly 18 allocations.
        EXPECT_EQ(liveAllocations(*pool), 3u * expected.size()) << where;
      }
    }
  }
}

TEST(RasterContainer, AFailedStoreLeavesNothingBehind) {
  RasterClusterFixture f;
  auto const pool = std::make_shared<MemoryPool>(true);
  RasterContainer container(pool);
  OcvMat labels(1, 2, CV_32S, f.work, 1.0);
  RasterCluster const source = f.cluster(single(4, 2));
  // The empty StoreTable makes the cluster's constructor throw inside `emplace`. By then the
  // container must neither list a slot nor hold on to pool memory for the object or its images.
  EXPECT_EQ(messageOf<std::logic_error>([&] {
              container.emplace(source, labels, f.work, 1, cv::Rect(0, 0, 2, 1), 0.0f, StoreTable(), 9);
            }),
            "in RasterCluster::ctor: no peaks");
  EXPECT_EQ(container.size(), 0u);
  EXPECT_EQ(liveAllocations(*pool), 0u);
}


TEST(RasterContainer, APlacedClusterIsListedOnlyByAppendAndOtherwiseGivenBack) {
  RasterClusterFixture f;
  auto const pool = std::make_shared<MemoryPool>(true);
  RasterContainer container(pool);
  RasterContainer other;
  {
    // The handle owns the cluster until `append` takes it: object and images already occupy the
    // pool, but the container's size stays 0.
    RasterContainer::PlacedCluster placed = container.place(f.cluster(single(8, 1)));
    ASSERT_TRUE(placed);
    EXPECT_TRUE(insidePool(*pool, placed.get()));
    EXPECT_EQ(placed.get()->intensImg().mat.type(), CV_16U) << "the images are in the pool already";
    EXPECT_EQ(liveAllocations(*pool), 3u);
    EXPECT_EQ(container.size(), 0u);
    // std::move is only a cast, so a call that throws before taking the handle over leaves it
    // full. `other` refuses because the cluster was placed by a different container.
    EXPECT_EQ(messageOf<std::logic_error>([&] { other.append(std::move(placed)); }),
              "in RasterContainer::append: no cluster of this container");
    EXPECT_TRUE(placed) << "a refused append leaves the cluster with its owner";
  }
  EXPECT_EQ(liveAllocations(*pool), 0u) << "dropped unlisted: destroyed and given back";

  // This one is appended to the container that placed it. Success empties the handle, and
  // appending the empty handle again meets the same refusal as a foreign cluster.
  RasterContainer::PlacedCluster placed = container.place(f.cluster(single(4, 2)));
  RasterCluster* const listed = container.append(std::move(placed));
  EXPECT_FALSE(placed);
  EXPECT_EQ(container.clusters(), std::vector<RasterCluster*>{listed});
  EXPECT_EQ(messageOf<std::logic_error>([&] { container.append(std::move(placed)); }),
            "in RasterContainer::append: no cluster of this container");
}

}  // namespace
}  // namespace qarn::algorithm::cluster_deisotoping
